// Lines of a UI script (TAMARIND_UI_SCRIPT, platform/posix/ui_script.h) for tests, each naming
// its control by the constant the code uses, so that a script reads as what the user does and
// follows the dialogs when an id changes.
#ifndef TAMARIND_TESTS_SUPPORT_UI_SCRIPT_LINES_H_
#define TAMARIND_TESTS_SUPPORT_UI_SCRIPT_LINES_H_

#include <string>

namespace tamarind::testing::ui {

inline std::string Line(const char* verb, int id) {
  return std::string(verb) + " " + std::to_string(id) + "\n";
}

inline std::string Dialog(const std::string& templateName) {
  return "dialog " + templateName + "\n";
}
inline std::string Check(int id) { return Line("check", id); }
inline std::string Uncheck(int id) { return Line("uncheck", id); }
inline std::string Focus(int id) { return Line("focus", id); }
inline std::string Click(int id) { return Line("click", id); }
// TEXT is the rest of the line, blanks included.
inline std::string Type(int id, const std::string& text) {
  return "type " + std::to_string(id) + " " + text + "\n";
}
inline std::string Select(int id, int row) {
  return "select " + std::to_string(id) + " " + std::to_string(row) + "\n";
}
inline std::string Answer(const std::string& word) { return "answer " + word + "\n"; }

}  // namespace tamarind::testing::ui

#endif  // TAMARIND_TESTS_SUPPORT_UI_SCRIPT_LINES_H_
