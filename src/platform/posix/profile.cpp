// Profile (INI) files with Windows' reading rules. Every call reads the file afresh, as
// Windows does for files that are not mapped to the registry: a change by the user (or a
// test) is seen on the next call.
//
// Rules, as Windows applies them:
//   - "[name]" starts a section; keys are "key = value" lines; lines whose first non-blank
//     character is ';' are comments; lines before the first section, section lines without
//     a ']' and key lines without '=' are ignored;
//   - section and key names compare without regard to ASCII case and without their
//     surrounding blanks (the names asked for are trimmed the same way);
//   - the value loses its surrounding blanks and then one pair of matching enclosing quotes
//     ('...' or "...");
//   - when the file, the section or the key is missing, the default is used, with its
//     trailing blanks removed (a null default counts as "");
//   - when a section name appears more than once, the first of its lines that has the key
//     gives the value.
// Only the key lookup is offered. The listing forms of Windows (a null section lists the
// section names, a null key the keys) are not needed by the plug-in: they give an empty
// list here (an empty string followed by a second terminator when there is room) and 0.
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/platform.h"
#include "support/bounded_text.h"

namespace tamarind::platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

void Trim(const char*& begin, const char*& end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
}

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(const char* begin, const char* end, const std::string& wanted) {
  if (static_cast<size_t>(end - begin) != wanted.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (FoldAscii(begin[i]) != FoldAscii(wanted[i])) return false;
  }
  return true;
}

std::string TrimmedName(const char* name) {
  const char* begin = name;
  const char* end = name + std::strlen(name);
  Trim(begin, end);
  return std::string(begin, end);
}

const char* NonEmptyEnv(const char* name) {
  const char* value = getenv(name);
  return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

// The "Windows directory" of the stand-in: $TAMARIND_WINDIR, else $XDG_CONFIG_HOME/tamarind,
// else ~/.config/tamarind. Empty when no home directory can be found.
std::string WindowsDirectory() {
  if (const char* windir = NonEmptyEnv("TAMARIND_WINDIR")) return windir;
  if (const char* config = NonEmptyEnv("XDG_CONFIG_HOME")) return std::string(config) + "/tamarind";
  const char* home = NonEmptyEnv("HOME");
  if (home == nullptr) {
    const passwd* user = getpwuid(getuid());
    if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] != '\0') home = user->pw_dir;
  }
  if (home == nullptr) return std::string();
  return std::string(home) + "/.config/tamarind";
}

std::string ProfilePath(const char* fileName) {
  if (std::strchr(fileName, '/') != nullptr) return fileName;
  std::string directory = WindowsDirectory();
  if (directory.empty()) return std::string();
  if (directory.back() != '/') directory += '/';
  return directory + fileName;
}

// Reads one line (without its '\n') into `line`; false at the end of the file.
bool ReadLine(std::FILE* file, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') return true;
    line += static_cast<char>(c);
  }
  return !line.empty();
}

// Finds `key` in `section` of the file; on success `value` holds the raw value (trimmed,
// quotes still on).
bool LookUp(const std::string& path, const std::string& section, const std::string& key,
            std::string& value) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return false;
  bool inSection = false;
  bool found = false;
  bool firstLine = true;
  std::string line;
  while (!found && ReadLine(file, line)) {
    const char* begin = line.data();
    const char* end = begin + line.size();
    if (firstLine && line.compare(0, 3, "\xEF\xBB\xBF") == 0) begin += 3;  // UTF-8 mark
    firstLine = false;
    Trim(begin, end);
    if (begin == end || *begin == ';') continue;
    if (*begin == '[') {
      const char* close = static_cast<const char*>(std::memchr(begin, ']', end - begin));
      if (close == nullptr) continue;
      const char* nameBegin = begin + 1;
      const char* nameEnd = close;
      Trim(nameBegin, nameEnd);
      inSection = SameName(nameBegin, nameEnd, section);
      continue;
    }
    if (!inSection) continue;
    const char* equals = static_cast<const char*>(std::memchr(begin, '=', end - begin));
    if (equals == nullptr) continue;
    const char* keyBegin = begin;
    const char* keyEnd = equals;
    Trim(keyBegin, keyEnd);
    if (!SameName(keyBegin, keyEnd, key)) continue;
    const char* valueBegin = equals + 1;
    const char* valueEnd = end;
    Trim(valueBegin, valueEnd);
    value.assign(valueBegin, valueEnd);
    found = true;
  }
  std::fclose(file);
  return found;
}

DWORD CopyResult(const char* text, size_t length, LPSTR buffer, DWORD size) {
  return static_cast<DWORD>(CopyBoundedText(buffer, size, text, length));
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
  if (buffer == nullptr || size == 0) return 0;
  if (section == nullptr || key == nullptr) {
    buffer[0] = '\0';
    if (size >= 2) buffer[1] = '\0';
    return 0;
  }
  try {
    std::string value;
    if (fileName != nullptr && fileName[0] != '\0') {
      std::string path = ProfilePath(fileName);
      if (!path.empty() && LookUp(path, TrimmedName(section), TrimmedName(key), value)) {
        const char* begin = value.data();
        size_t length = value.size();
        if (length >= 2 && (begin[0] == '"' || begin[0] == '\'') && begin[length - 1] == begin[0]) {
          ++begin;
          length -= 2;
        }
        return CopyResult(begin, length, buffer, size);
      }
    }
  } catch (const std::bad_alloc&) {
    // Memory too short to read the file: answer as for a missing file.
  }
  const char* fallback = defaultValue != nullptr ? defaultValue : "";
  size_t length = std::strlen(fallback);
  while (length > 0 && fallback[length - 1] == ' ') --length;
  return CopyResult(fallback, length, buffer, size);
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, "win.ini");
}

}  // namespace tamarind::platform
