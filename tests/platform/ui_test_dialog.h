// The fixture of the user-interface tests: a resource table with small test dialogs and a
// Win32-style dialog procedure that writes down every message it is sent, so that a test
// can check what reached the procedure and in which order.
#ifndef TAMARIND_TESTS_PLATFORM_UI_TEST_DIALOG_H_
#define TAMARIND_TESTS_PLATFORM_UI_TEST_DIALOG_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/automation.h"

namespace tamarind::testing {

// TEST_DLG control ids.
enum : int {
  kAlphaBox = 10,   // auto check box
  kBetaBox = 11,    // auto check box, disabled in the template
  kNameEdit = 20,   // edit, empty
  kNoteEdit = 21,   // edit, "start"
  kRowList = 30,    // list box: LBS_NOTIFY | LBS_USETABSTOPS
  kPlainList = 31,  // list box without notifications or tab stops
  kBoxButton = 40,  // push button; the procedure asks a yes/no message box
};

// What the recording procedure was told and how it behaves. Log lines:
//   "init default=ID param=N"              WM_INITDIALOG (ID 0 for no control)
//   "ID setfocus" / "ID killfocus"         EN_SETFOCUS / EN_KILLFOCUS
//   "ID change text=T focus=F"             EN_CHANGE with the edit's text and GetFocus's id
//   "ID clicked checked=C"                 BN_CLICKED of a check box with its state
//   "ID clicked from=F"                    BN_CLICKED of another button; F the lParam's id
//   "ID selchange sel=S"                   LBN_SELCHANGE with the selection
//   "box answer=N"                         the answer of the message box of kBoxButton
//   "inner init" / "inner ID"              INNER_DLG's procedure
struct Probe {
  std::vector<std::string> log;
  INT_PTR initResult = 1;                  // what WM_INITDIALOG answers
  std::function<void(HWND)> onInit;        // extra work at the end of WM_INITDIALOG
  std::function<void(HWND, int)> onClick;  // extra work for a clicked button
  bool endOnCancel = true;                 // IDCANCEL ends the dialog with IDCANCEL
  INT_PTR okResult = IDOK;
};

// TEST_DLG, INNER_DLG (OK and Cancel) and STUBBORN_DLG (an edit and OK, no Cancel; its
// procedure ignores IDCANCEL).
extern const resources::ResourceTable kTestResources;

INT_PTR TAMARIND_WINAPI RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam);
INT_PTR TAMARIND_WINAPI InnerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The id of one of the dialog's controls, 0 for null, -99 for a handle that is none of them.
int IdOfControl(HWND dialog, HWND control);

// A terminal made of two temporary files, in force for the object's life: `input` is what the
// user types.
class FakeTerminal {
 public:
  explicit FakeTerminal(const std::string& input);
  ~FakeTerminal();
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  std::string Output();  // everything written to the terminal so far

 private:
  FILE* in_;
  FILE* out_;
};

// Each test starts from a fresh user interface without a terminal (whatever the test runner's
// stdin and stdout are) and with the probe in place; at its end no window record is left.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  HINSTANCE Instance() const;
  // DialogBoxParamA on the test table with the recording procedure.
  INT_PTR Show(const char* name, LPARAM param = 0);
  // The same with `driver` as the user.
  INT_PTR ShowWith(const char* name, platform::posix::DialogDriver driver, LPARAM param = 0);

  Probe probe_;
};

}  // namespace tamarind::testing

#endif  // TAMARIND_TESTS_PLATFORM_UI_TEST_DIALOG_H_
