#include "platform/posix/terminal_input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tamarind::platform::posix {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kBackspace = '\x08';
constexpr char kDelete = '\x7f';
constexpr char kEndOfInput = '\x04';  // Ctrl-D
constexpr char kKillLine = '\x15';    // Ctrl-U
// How long the bytes of an arrow or function key may take to follow their Esc. They are
// sent together, so a lone Esc is told by nothing following it within this time.
constexpr int kKeySequenceMs = 50;

// Non-canonical input without echo for the life of the object, on the terminal `fd`; the
// signals of Ctrl-C and Ctrl-Z stay.
class KeyByKey {
 public:
  explicit KeyByKey(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_iflag &= static_cast<tcflag_t>(~ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~KeyByKey() {
    if (active_) tcsetattr(fd_, TCSANOW, &saved_);
  }
  KeyByKey(const KeyByKey&) = delete;
  KeyByKey& operator=(const KeyByKey&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// One byte, or -1 at the end of the input (or on an error other than an interruption).
int ReadByte(int fd) {
  for (;;) {
    unsigned char byte = 0;
    ssize_t got = read(fd, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

bool ByteFollows(int fd, int ms) {
  pollfd waiting = {fd, POLLIN, 0};
  return poll(&waiting, 1, ms) > 0 && (waiting.revents & POLLIN) != 0;
}

// The rest of an escape sequence (CSI "[" or SS3 "O" and what follows up to its final byte).
void SkipSequence(int fd, int introducer) {
  if (introducer != '[' && introducer != 'O') return;
  while (ByteFollows(fd, kKeySequenceMs)) {
    int byte = ReadByte(fd);
    if (byte < 0 || (byte >= 0x40 && byte <= 0x7e)) return;
  }
}

// Takes back the last character of `line`, a whole UTF-8 sequence.
void TakeBackCharacter(std::string* line) {
  while (!line->empty()) {
    unsigned char last = static_cast<unsigned char>(line->back());
    line->pop_back();
    if ((last & 0xC0) != 0x80) return;
  }
}

Answer ReadKeys(int fd, FILE* out, std::string* line) {
  KeyByKey mode(fd);
  for (;;) {
    int byte = ReadByte(fd);
    if (byte < 0) return Answer::kEnd;
    char c = static_cast<char>(byte);
    if (c == '\r' || c == '\n') {
      std::fputs("\n", out);
      std::fflush(out);
      return Answer::kLine;
    }
    if (c == kEscape) {
      if (!ByteFollows(fd, kKeySequenceMs)) {
        std::fputs("\n", out);
        std::fflush(out);
        return Answer::kEscape;
      }
      SkipSequence(fd, ReadByte(fd));
      continue;
    }
    if (c == kEndOfInput) {
      if (!line->empty()) continue;
      std::fputs("\n", out);
      std::fflush(out);
      return Answer::kEnd;
    }
    if (c == kBackspace || c == kDelete) {
      if (line->empty()) continue;
      TakeBackCharacter(line);
      std::fputs("\b \b", out);
    } else if (c == kKillLine) {
      for (size_t i = 0; i < line->size(); ++i) {
        if ((static_cast<unsigned char>((*line)[i]) & 0xC0) != 0x80) std::fputs("\b \b", out);
      }
      line->clear();
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      *line += c;
      std::fputc(c, out);
    }
    std::fflush(out);
  }
}

}  // namespace

Answer ReadAnswer(FILE* in, FILE* out, std::string* line) {
  line->clear();
  std::fflush(out);
  int fd = fileno(in);
  if (fd >= 0 && isatty(fd)) return ReadKeys(fd, out, line);
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t length = getline(&buffer, &capacity, in);
  if (length >= 0) line->assign(buffer, static_cast<size_t>(length));
  std::free(buffer);
  if (length < 0) return Answer::kEnd;
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  if (!line->empty() && (*line)[0] == kEscape) return Answer::kEscape;
  return Answer::kLine;
}

int TerminalWidth(FILE* out) {
  winsize size{};
  int fd = fileno(out);
  if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

std::string Wrap(const std::string& text, int width) {
  size_t room = width > 10 ? static_cast<size_t>(width - 1) : 9;
  std::string wrapped;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string paragraph =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string current;
    size_t columns = 0;
    size_t at = 0;
    while (at < paragraph.size()) {
      size_t wordEnd = paragraph.find(' ', at);
      if (wordEnd == std::string::npos) wordEnd = paragraph.size();
      std::string word = paragraph.substr(at, wordEnd - at);
      size_t wordColumns = 0;
      for (char c : word) wordColumns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
      if (!current.empty() && columns + 1 + wordColumns > room) {
        wrapped += current + "\n";
        current.clear();
        columns = 0;
      }
      if (!current.empty()) {
        current += ' ';
        ++columns;
      }
      current += word;
      columns += wordColumns;
      at = wordEnd + 1;
    }
    wrapped += current + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return wrapped;
}

}  // namespace tamarind::platform::posix
