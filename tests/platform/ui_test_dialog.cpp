/*
 * Runs small dialogs from constant templates and turns the messages their procedures receive into
 * lines of text that tests compare. UiTest points a file-wide pointer at its own probe in SetUp;
 * the procedures log through it and call its hooks, and TearDown clears it again. Show opens a
 * dialog by name on the test table, while ShowWith first installs a driver to act as the user.
 * FakeTerminal instead supplies typed input from one temporary file and collects the output in
 * another, so it must exist before the dialog is shown.
 */
#include "platform/ui_test_dialog.h"

#include <iterator>
#include <optional>
#include <stdexcept>

#include "platform/posix/dialog_runtime.h"
#include "platform/posix/terminal_front_end.h"

namespace tamarind::testing {
namespace {

namespace posix = platform::posix;

// The array order is the tab order that tests and terminal questions follow, so moving an entry
// changes expected logs. The Note edit stands directly before the row list because the list's
// values are entered through it.
constexpr resources::DialogControl kTestControls[] = {
    {"&Alpha", kAlphaBox, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 8, 40, 10},
    {"&Beta", kBetaBox, "Button", BS_AUTOCHECKBOX | WS_TABSTOP | WS_DISABLED, 8, 20, 40, 10},
    {"&Name:", -1, "Static", SS_LEFT, 60, 8, 30, 8},
    {"", kNameEdit, "Edit", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 90, 8, 60, 12},
    {"start", kNoteEdit, "Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, 90, 22, 60, 12},
    {"", kRowList, "Listbox", LBS_NOTIFY | LBS_USETABSTOPS | LBS_HASSTRINGS | WS_TABSTOP, 8, 40,
     140, 40},
    {"", kPlainList, "Listbox", LBS_HASSTRINGS, 150, 40, 40, 40},
    {"&Ask", kBoxButton, "Button", BS_PUSHBUTTON | WS_TABSTOP, 8, 84, 40, 14},
    {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 84, 40, 14},
    {"Cancel", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 150, 84, 40, 14},
};

constexpr resources::DialogControl kInnerControls[] = {
    {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, 40, 14},
    {"Cancel", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 60, 10, 40, 14},
};

// There is no IDCANCEL control, so the lookup in RecordingDialogProc yields null and a cancel
// command leaves this dialog open.
constexpr resources::DialogControl kStubbornControls[] = {
    {"", kNameEdit, "Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, 10, 10, 60, 12},
    {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 30, 40, 14},
};

constexpr uint32_t kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

constexpr resources::DialogTemplate kTestDialogs[] = {
    {"TEST_DLG", kDialogStyle, 10, 10, 200, 100, "Test Dialog", 8, "Helv", kTestControls,
     std::size(kTestControls)},
    {"INNER_DLG", kDialogStyle, 20, 20, 110, 30, "Inner", 8, "Helv", kInnerControls,
     std::size(kInnerControls)},
    {"STUBBORN_DLG", kDialogStyle, 20, 20, 80, 50, "Stubborn", 8, "Helv", kStubbornControls,
     std::size(kStubbornControls)},
};

// Not owned: it is the probe_ of the running test, and null outside a test. Dialog procedures are
// plain functions without a context argument, so they reach the probe through it.
Probe* g_probe = nullptr;

void Log(const std::string& line) {
  if (g_probe != nullptr) g_probe->log.push_back(line);
}

// The check boxes of the test dialogs and of FETCH_OPTIONS_DLG.
bool IsCheckBox(int id) {
  // The enumerators are converted to int because a braced list in a range-for needs a single
  // element type. A check box missing here would be logged with "from=" instead of its state.
  for (int box : {int{kAlphaBox}, int{kBetaBox}, 4200, 4201, 4202, 4303, 4304}) {
    if (id == box) return true;
  }
  return false;
}

// Searches backwards from handle to id by asking the dialog for each known id and comparing
// handles. The id is written only on a match, so the caller's default survives a failure. A null
// control must not come in: it would equal the null returned for an id the dialog lacks.
bool FindIdIn(const resources::DialogTemplate* dialogs, size_t count, HWND dialog, HWND control,
              int* id) {
  for (size_t d = 0; d < count; ++d) {
    for (size_t i = 0; i < dialogs[d].controlCount; ++i) {
      int candidate = dialogs[d].controls[i].id;
      // Labels use -1, which identifies no particular control.
      if (candidate != -1 && platform::GetDlgItem(dialog, candidate) == control) {
        *id = candidate;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

const resources::ResourceTable kTestResources = {nullptr, 0, kTestDialogs, std::size(kTestDialogs)};

int IdOfControl(HWND dialog, HWND control) {
  if (control == nullptr) return 0;
  int id = -99;
  // The test templates are tried first, then the built-in ones, so the recording procedure also
  // serves dialogs such as FETCH_OPTIONS_DLG.
  if (!FindIdIn(kTestDialogs, std::size(kTestDialogs), dialog, control, &id)) {
    FindIdIn(resources::kBuiltinResources.dialogs, resources::kBuiltinResources.dialogCount, dialog,
             control, &id);
  }
  return id;
}

// Each handled message is logged before any hook or EndDialog runs, so the log keeps the order of
// arrival even when a hook opens another dialog.
INT_PTR TAMARIND_WINAPI RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  using namespace platform;
  switch (message) {
    case WM_INITDIALOG:
      Log("init default=" + std::to_string(IdOfControl(dialog, reinterpret_cast<HWND>(wParam))) +
          " param=" + std::to_string(lParam));
      if (g_probe != nullptr && g_probe->onInit) g_probe->onInit(dialog);
      return g_probe != nullptr ? g_probe->initResult : 1;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      std::string prefix = std::to_string(id) + " ";
      // The low word is the control id and the high word the notification code: 0x03000014 is
      // EN_CHANGE (0x0300) from control 20.
      switch (HIWORD(wParam)) {
        case EN_SETFOCUS:
          Log(prefix + "setfocus");
          return 1;
        case EN_KILLFOCUS:
          Log(prefix + "killfocus");
          return 1;
        case EN_CHANGE: {
          // Holds 63 characters and the terminator; longer text is logged cut off.
          char text[64];
          GetDlgItemTextA(dialog, id, text, sizeof text);
          Log(prefix + "change text=" + text +
              " focus=" + std::to_string(IdOfControl(dialog, GetFocus())));
          return 1;
        }
        case LBN_SELCHANGE:
          Log(prefix + "selchange sel=" +
              std::to_string(SendDlgItemMessageA(dialog, id, LB_GETCURSEL, 0, 0)));
          return 1;
        case BN_CLICKED:
          // Leaves only the inner switch; clicks go on to the code below, while the other
          // notifications have already returned.
          break;
        default:
          return 0;
      }
      if (IsCheckBox(id)) {
        Log(prefix + "clicked checked=" + std::to_string(IsDlgButtonChecked(dialog, id)));
      } else {
        Log(prefix +
            "clicked from=" + std::to_string(IdOfControl(dialog, reinterpret_cast<HWND>(lParam))));
      }
      // Runs before the built-in reactions and for OK and Cancel too, so a hook still finds the
      // dialog open.
      if (g_probe != nullptr && g_probe->onClick) g_probe->onClick(dialog, id);
      if (id == kBoxButton) {
        int answer = MessageBoxA(GetActiveWindow(), "Go on?", "Test", MB_YESNO | MB_ICONQUESTION);
        Log("box answer=" + std::to_string(answer));
      } else if (id == IDOK) {
        EndDialog(dialog, g_probe != nullptr ? g_probe->okResult : IDOK);
      } else if (id == IDCANCEL && (g_probe == nullptr || g_probe->endOnCancel) &&
                 platform::GetDlgItem(dialog, IDCANCEL) != nullptr) {
        EndDialog(dialog, IDCANCEL);
      }
      return 1;
    }
    default:
      return 0;
  }
}

// Does not look at the notification code, and ends with the clicked id as the result: OK gives 1.
INT_PTR TAMARIND_WINAPI InnerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  using namespace platform;
  if (message == WM_INITDIALOG) {
    Log("inner init");
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  int id = LOWORD(wParam);
  Log("inner " + std::to_string(id));
  if (id == IDOK || id == IDCANCEL) EndDialog(dialog, id);
  return 1;
}

FakeTerminal::FakeTerminal(const std::string& input) : in_(std::tmpfile()), out_(std::tmpfile()) {
  if (in_ == nullptr || out_ == nullptr) throw std::runtime_error("no temporary file");
  std::fputs(input.c_str(), in_);
  // Moves back to the start, where reading begins; a stream also needs repositioning between
  // writing and reading.
  std::rewind(in_);
  posix::OverrideTerminal(posix::TerminalStreams{in_, out_});
}

FakeTerminal::~FakeTerminal() {
  // The terminal is withdrawn before its files are closed, so nothing keeps using a closed stream.
  posix::OverrideTerminal(posix::TerminalStreams{});
  std::fclose(in_);
  std::fclose(out_);
}

std::string FakeTerminal::Output() {
  std::fflush(out_);
  std::rewind(out_);
  std::string text;
  // An int, so that EOF stays distinct from the byte 0xFF. Reading to the end also leaves the
  // position where later output is appended.
  for (int c; (c = std::fgetc(out_)) != EOF;) text += static_cast<char>(c);
  return text;
}

void UiTest::SetUp() {
  posix::ResetUserInterface();
  posix::OverrideTerminal(posix::TerminalStreams{});
  g_probe = &probe_;
}

void UiTest::TearDown() {
  // Cleared first, as probe_ dies with the test. The window count is taken after the reset and
  // shows any window left behind.
  g_probe = nullptr;
  posix::ResetUserInterface();
  EXPECT_EQ(posix::LiveWindowCount(), 0u);
}

HINSTANCE UiTest::Instance() const {
  return posix::ModuleOfAddress(reinterpret_cast<const void*>(&RecordingDialogProc),
                                &kTestResources);
}

INT_PTR UiTest::Show(const char* name, LPARAM param) {
  return platform::DialogBoxParamA(Instance(), name, nullptr, RecordingDialogProc, param);
}

INT_PTR UiTest::ShowWith(const char* name, posix::DialogDriver driver, LPARAM param) {
  // Must be in place before Show, which returns only when the dialog has ended.
  posix::SetDialogDriver(std::move(driver));
  return Show(name, param);
}

}  // namespace tamarind::testing
