#include "platform/posix/terminal_front_end.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/posix/ui_script.h"

namespace tamarind::platform::posix {
namespace {

constexpr uint32_t kButtonTypeMask = 0xF;
constexpr uint32_t kCheckBoxType = 0x2;
// List-box tab stops are dialog units: four make one average character. Without tab stops
// of its own a list box has one every 32 units.
constexpr int kUnitsPerCharacter = 4;
constexpr int kDefaultTabStop = 32;

constexpr char kHelp[] =
    "Actions: check ID, uncheck ID, focus ID, type ID TEXT, select ID ROW, click ID (1 is OK,"
    " 2 is Cancel). An empty line shows the dialog again; the end of the input cancels it.\n";

std::optional<TerminalStreams>& Override() {
  static std::optional<TerminalStreams> streams;
  return streams;
}

// One line without its line end; false at the end of the input.
bool ReadLine(FILE* in, std::string* line) {
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t length = getline(&buffer, &capacity, in);
  if (length >= 0) {
    line->assign(buffer, static_cast<size_t>(length));
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  }
  std::free(buffer);
  return length >= 0;
}

// A label as the user sees it: "&&" shows '&', a single '&' only marks the access key.
std::string Label(const std::string& text) {
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

// A list-box row with its TABs turned into blanks up to the next tab stop.
std::string ExpandTabs(const std::string& row, const std::vector<int>& stops) {
  std::string shown;
  for (char c : row) {
    if (c != '\t') {
      shown += c;
      continue;
    }
    size_t column = shown.size();
    size_t next = column + 1;
    if (stops.size() <= 1) {
      int step = std::max(1, (stops.empty() ? kDefaultTabStop : stops[0]) / kUnitsPerCharacter);
      next = (column / step + 1) * step;
    } else {
      for (int stop : stops) {
        size_t at = static_cast<size_t>(std::max(0, stop / kUnitsPerCharacter));
        if (at > column) {
          next = at;
          break;
        }
      }
    }
    shown.append(next - column, ' ');
  }
  return shown;
}

std::string WindowText(HWND window) {
  char buffer[256] = "";
  SendMessageA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

bool IsClass(const char* className, const char* name) {
  return className != nullptr && strcasecmp(className, name) == 0;
}

void ShowDialog(const DialogSession& session, FILE* out) {
  const resources::DialogTemplate& source = session.Template();
  std::fprintf(out, "\n== %s ==\n", WindowText(session.Window()).c_str());
  std::string buttons;
  for (size_t i = 0; i < source.controlCount; ++i) {
    const resources::DialogControl& control = source.controls[i];
    int id = control.id;
    const char* focus = session.FocusedId() == id && id != -1 ? "*" : " ";
    const char* disabled = session.IsEnabled(id) ? "" : " (disabled)";
    uint32_t buttonType = control.style & kButtonTypeMask;
    if (IsClass(control.className, "STATIC")) {
      if (control.text != nullptr && *control.text != '\0') {
        std::fprintf(out, "     %s\n", Label(control.text).c_str());
      }
    } else if (IsClass(control.className, "EDIT")) {
      std::fprintf(out, " %s %d: \"%s\"%s\n", focus, id, session.Text(id).c_str(), disabled);
    } else if (IsClass(control.className, "LISTBOX")) {
      std::fprintf(out, " %s %d:%s\n", focus, id, disabled);
      std::vector<std::string> rows = session.Rows(id);
      std::vector<int> stops = session.TabStops(id);
      for (size_t row = 0; row < rows.size(); ++row) {
        bool selected = session.Selection(id) == static_cast<int>(row);
        std::fprintf(out, "      %c %zu  %s\n", selected ? '>' : ' ', row,
                     ExpandTabs(rows[row], stops).c_str());
      }
    } else if (!IsClass(control.className, "BUTTON")) {
      std::fprintf(out, " %s %d: %s\n", focus, id, session.Text(id).c_str());
    } else if (buttonType == BS_GROUPBOX) {
      if (!session.Text(id).empty()) {
        std::fprintf(out, "   -- %s --\n", Label(session.Text(id)).c_str());
      }
    } else if (buttonType == BS_AUTOCHECKBOX || buttonType == kCheckBoxType) {
      std::fprintf(out, " %s [%c] %d %s%s\n", focus, session.IsChecked(id) ? 'x' : ' ', id,
                   Label(session.Text(id)).c_str(), disabled);
    } else {
      buttons += std::string(" ") + focus + "[" + std::to_string(id) + " " +
                 Label(session.Text(id)) + disabled + "]";
    }
  }
  if (!buttons.empty()) std::fprintf(out, "  %s\n", buttons.c_str());
}

const char* ButtonName(int button) {
  switch (button) {
    case IDOK:
      return "ok";
    case IDCANCEL:
      return "cancel";
    case IDYES:
      return "yes";
    case IDNO:
      return "no";
    default:
      return "?";
  }
}

}  // namespace

TerminalStreams CurrentTerminal() {
  if (Override()) return *Override();
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return TerminalStreams{stdin, stdout};
  return TerminalStreams{};
}

void OverrideTerminal(std::optional<TerminalStreams> streams) { Override() = streams; }

void RunDialogOnTerminal(DialogSession& session, const TerminalStreams& terminal) {
  std::fputs(kHelp, terminal.out);
  ShowDialog(session, terminal.out);
  std::string line;
  while (session.IsOpen()) {
    std::fputs("> ", terminal.out);
    std::fflush(terminal.out);
    if (!ReadLine(terminal.in, &line)) {
      std::fputs("\n", terminal.out);
      return;
    }
    UiScriptLine action;
    std::string error;
    switch (ParseUiScriptLine(line, &action, &error)) {
      case UiParse::kNothing:
        ShowDialog(session, terminal.out);
        continue;
      case UiParse::kMalformed:
        std::fprintf(terminal.out, "%s.\n%s", error.c_str(), kHelp);
        continue;
      case UiParse::kAction:
        break;
    }
    if (action.verb == UiVerb::kDialog || action.verb == UiVerb::kAnswer) {
      std::fputs(kHelp, terminal.out);
      continue;
    }
    PerformUiAction(session, action);
    if (session.IsOpen()) ShowDialog(session, terminal.out);
  }
}

int AskOnTerminal(const MessageBoxCall& call, const std::vector<int>& buttons,
                  const TerminalStreams& terminal) {
  std::string choices;
  for (int button : buttons) {
    if (!choices.empty()) choices += '/';
    choices += ButtonName(button);
  }
  std::fprintf(terminal.out, "\n-- %s --\n%s\n", call.caption.c_str(), call.text.c_str());
  std::string line;
  for (;;) {
    std::fprintf(terminal.out, "[%s] (Enter: %s) ? ", choices.c_str(), ButtonName(buttons[0]));
    std::fflush(terminal.out);
    if (!ReadLine(terminal.in, &line)) {
      std::fputs("\n", terminal.out);
      bool cancellable = std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end();
      return cancellable ? IDCANCEL : buttons[0];
    }
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return buttons[0];
    std::string word = line.substr(start, line.find_last_not_of(" \t") + 1 - start);
    // A whole name or its first letter; the four names start with different letters.
    for (int button : buttons) {
      const char* name = ButtonName(button);
      if (strcasecmp(word.c_str(), name) == 0 ||
          (word.size() == 1 && (word[0] | 0x20) == name[0])) {
        return button;
      }
    }
    std::fprintf(terminal.out, "Answer %s.\n", choices.c_str());
  }
}

}  // namespace tamarind::platform::posix
