// Checks what windres made of src/resources/tamarind_odbc.rc, as Windows loads it: every
// string of the string table through LoadStringA, and both dialog templates through
// FindResource/LoadResource, parsed from their DLGTEMPLATE bytes and compared with
// dialogs.inc field by field (styles, ids, classes, texts, positions, sizes, font).
//
//   resource_test.exe PLUGIN_DLL LANGUAGE_MODULE_DLL
//
// The expected values are compiled in from the same .inc files; what is checked is the
// resource compiler's reading of them (escapes, style arithmetic, control classes), which the
// Linux build never sees.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "test_report.h"

namespace {

using tamarind::wintest::TestCase;

struct ExpectedString {
  UINT id;
  const char* text;
};

constexpr ExpectedString kStrings[] = {
#define TAMARIND_STRING(id, text) {id, text},
#include "resources/strings.inc"
#undef TAMARIND_STRING
};

struct ExpectedControl {
  const char* text;
  int id;
  const char* className;
  DWORD style;
  int x, y, cx, cy;
};

struct ExpectedDialog {
  const char* name;
  DWORD style;
  int x, y, cx, cy;
  const char* caption;
  int fontSize;
  const char* fontName;
  std::vector<ExpectedControl> controls;
};

std::vector<ExpectedDialog> ExpectedDialogs() {
  std::vector<ExpectedDialog> dialogs;
#define TAMARIND_DIALOG(name, x, y, cx, cy, style, caption, fontSize, fontName) \
  dialogs.push_back(                                                            \
      {#name, static_cast<DWORD>(style), x, y, cx, cy, caption, fontSize, fontName, {}});
#define TAMARIND_CONTROL(text, id, className, style, x, y, cx, cy) \
  dialogs.back().controls.push_back(                              \
      {text, id, className, static_cast<DWORD>(style), x, y, cx, cy});
#define TAMARIND_DIALOG_END()
#include "resources/dialogs.inc"
#undef TAMARIND_DIALOG
#undef TAMARIND_CONTROL
#undef TAMARIND_DIALOG_END
  return dialogs;
}

// Reads the parts of a DLGTEMPLATE (the form the DIALOG statement makes) in order.
class TemplateReader {
 public:
  explicit TemplateReader(const void* data) : at_(static_cast<const uint8_t*>(data)) {}

  DWORD Dword() {
    DWORD value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  int Word() {
    int16_t value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  // A zero-terminated UTF-16 text, as ANSI text.
  std::string Text() {
    std::wstring wide;
    for (WORD c = static_cast<WORD>(Word()); c != 0; c = static_cast<WORD>(Word())) {
      wide.push_back(static_cast<wchar_t>(c));
    }
    if (wide.empty()) return "";
    char ansi[1024];
    int length = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()),
                                     ansi, sizeof ansi, nullptr, nullptr);
    return std::string(ansi, length > 0 ? length : 0);
  }
  // A text or an ordinal (0xFFFF and a number): the ordinal comes back as "#number".
  std::string TextOrOrdinal() {
    WORD first;
    std::memcpy(&first, at_, sizeof first);
    if (first != 0xFFFF) return Text();
    at_ += 2;
    return "#" + std::to_string(static_cast<WORD>(Word()));
  }
  void AlignToDword(const void* base) {
    size_t offset = at_ - static_cast<const uint8_t*>(base);
    at_ += (4 - offset % 4) % 4;
  }
  void Skip(size_t bytes) { at_ += bytes; }

 private:
  const uint8_t* at_;
};

// The predefined control classes are stored as ordinals.
std::string ClassName(const std::string& stored) {
  if (stored == "#128") return "BUTTON";
  if (stored == "#129") return "EDIT";
  if (stored == "#130") return "STATIC";
  if (stored == "#131") return "LISTBOX";
  if (stored == "#132") return "SCROLLBAR";
  if (stored == "#133") return "COMBOBOX";
  return stored;
}

// Class names compare without regard to case, as Windows compares them (all ASCII here).
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void CheckStrings(HMODULE module, const std::string& label) {
  TestCase test("string table of " + label);
  char buffer[2048];
  for (const ExpectedString& expected : kStrings) {
    std::string what = "string " + std::to_string(expected.id);
    int length = LoadStringA(module, expected.id, buffer, sizeof buffer);
    test.ExpectEqual(length, static_cast<int>(std::strlen(expected.text)), what + " length");
    test.ExpectEqual(std::string(buffer, length > 0 ? length : 0), std::string(expected.text),
                     what);
  }
  // Ids between the table's strings and past its end are absent.
  for (UINT missing : {99u, 108u, 116u, 208u, 412u, 512u}) {
    test.ExpectEqual(LoadStringA(module, missing, buffer, sizeof buffer), 0,
                     "string " + std::to_string(missing) + " is absent");
  }
  // A short buffer gets the start of the text, terminated.
  int cut = LoadStringA(module, 111, buffer, 5);
  test.ExpectEqual(cut, 4, "string 111 cut to a 5-byte buffer");
  test.ExpectEqual(std::string(buffer), std::string("ODBC"), "string 111 cut");
}

void CheckDialog(HMODULE module, const ExpectedDialog& expected, const std::string& label) {
  TestCase test(std::string("dialog template ") + expected.name + " of " + label);
  HRSRC found = FindResourceA(module, expected.name, MAKEINTRESOURCEA(5) /* RT_DIALOG */);
  if (!test.Expect(found != nullptr, "FindResource found no template")) return;
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (!test.Expect(data != nullptr, "LoadResource/LockResource failed")) return;

  TemplateReader reader(data);
  DWORD style = reader.Dword();
  // A FONT statement sets DS_SETFONT and a CAPTION statement WS_CAPTION.
  test.ExpectEqual(style, expected.style | DS_SETFONT | WS_CAPTION, "dialog style");
  test.ExpectEqual(reader.Dword(), 0ul, "extended style");
  int count = reader.Word();
  test.ExpectEqual(count, static_cast<int>(expected.controls.size()), "control count");
  test.ExpectEqual(reader.Word(), expected.x, "x");
  test.ExpectEqual(reader.Word(), expected.y, "y");
  test.ExpectEqual(reader.Word(), expected.cx, "cx");
  test.ExpectEqual(reader.Word(), expected.cy, "cy");
  test.ExpectEqual(reader.TextOrOrdinal(), std::string(), "menu");
  test.ExpectEqual(reader.TextOrOrdinal(), std::string(), "window class");
  test.ExpectEqual(reader.Text(), std::string(expected.caption), "caption");
  if ((style & DS_SETFONT) != 0) {
    test.ExpectEqual(reader.Word(), expected.fontSize, "font size");
    test.ExpectEqual(reader.Text(), std::string(expected.fontName), "font name");
  }
  if (count != static_cast<int>(expected.controls.size())) return;

  for (const ExpectedControl& control : expected.controls) {
    reader.AlignToDword(data);
    std::string what = std::string("control \"") + control.text + "\" (" +
                       std::to_string(control.id) + ") ";
    test.ExpectEqual(reader.Dword(), control.style | WS_CHILD | WS_VISIBLE, what + "style");
    test.ExpectEqual(reader.Dword(), 0ul, what + "extended style");
    test.ExpectEqual(reader.Word(), control.x, what + "x");
    test.ExpectEqual(reader.Word(), control.y, what + "y");
    test.ExpectEqual(reader.Word(), control.cx, what + "cx");
    test.ExpectEqual(reader.Word(), control.cy, what + "cy");
    // The id is a WORD: -1 is stored as 0xFFFF.
    test.ExpectEqual(reader.Word() & 0xFFFF, control.id & 0xFFFF, what + "id");
    test.ExpectEqual(Upper(ClassName(reader.TextOrOrdinal())), Upper(control.className),
                     what + "class");
    test.ExpectEqual(reader.TextOrOrdinal(), std::string(control.text), what + "text");
    int extra = reader.Word() & 0xFFFF;
    test.ExpectEqual(extra, 0, what + "creation data");
    reader.Skip(extra);
  }
}

void CheckLanguageModuleVersion(const char* path) {
  TestCase test(std::string("GetResDllVersion of ") + path);
  HMODULE module = LoadLibraryA(path);
  if (!test.Expect(module != nullptr, "the module does not load")) return;
  typedef DWORD(WINAPI * VersionFn)();
  auto version = reinterpret_cast<VersionFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "GetResDllVersion")));
  if (test.Expect(version != nullptr, "no export GetResDllVersion")) {
    test.ExpectEqual(version(), 0x03000000ul, "version");
  }
  FreeLibrary(module);
}

void CheckModule(const char* path) {
  HMODULE module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  {
    TestCase test(std::string("resources of ") + path + " load");
    if (!test.Expect(module != nullptr, "LoadLibraryEx as data file failed")) return;
  }
  CheckStrings(module, path);
  for (const ExpectedDialog& dialog : ExpectedDialogs()) CheckDialog(module, dialog, path);
  FreeLibrary(module);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: resource_test.exe PLUGIN_DLL LANGUAGE_MODULE_DLL\n");
    return 2;
  }
  CheckModule(argv[1]);
  CheckModule(argv[2]);
  CheckLanguageModuleVersion(argv[2]);
  return tamarind::wintest::ExitStatus();
}
