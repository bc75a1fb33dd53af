// The dialog runtime: what reaches a dialog procedure, in which order, and what the control
// messages answer.
#include "platform/posix/dialog_runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/automation.h"
#include "platform/ui_test_dialog.h"

namespace tamarind::testing {
namespace {

namespace posix = platform::posix;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using DialogRuntimeTest = UiTest;

// Addresses the control by id on every call instead of keeping its handle. The zero defaults suit
// messages such as LB_GETCURSEL and WM_GETTEXTLENGTH, which take no parameters.
LRESULT Send(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return platform::SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}

// The text travels as a pointer inside lParam, so it only has to stay alive for the duration of
// this synchronous call. A null text arrives as lParam 0, which is what the list box steps without
// text pass.
LRESULT SendText(HWND dialog, int id, UINT message, WPARAM wParam, const char* text) {
  return Send(dialog, id, message, wParam, reinterpret_cast<LPARAM>(text));
}

// Each row breaks a single argument and keeps the other ones valid, so a -1 can be traced to that
// argument alone.
TEST_F(DialogRuntimeTest, UnknownTemplateModuleOrProcedureAnswersMinusOne) {
  // The address of the fixture's probe is a non-null value that belongs to no module, which
  // separates a wrong handle from a missing one.
  HINSTANCE unknownModule = reinterpret_cast<HINSTANCE>(&probe_);
  struct Case {
    const char* what;
    HINSTANCE instance;
    LPCSTR name;
    DLGPROC procedure;
  } cases[] = {
      {"unknown name", Instance(), "NO_SUCH_DLG", RecordingDialogProc},
      {"integer resource id", Instance(), MAKEINTRESOURCEA(100), RecordingDialogProc},
      {"null name", Instance(), nullptr, RecordingDialogProc},
      {"null module", nullptr, "TEST_DLG", RecordingDialogProc},
      {"foreign module handle", unknownModule, "TEST_DLG", RecordingDialogProc},
      {"no procedure", Instance(), "TEST_DLG", nullptr},
  };
  for (const Case& c : cases) {
    // A dialog that did run could answer 0, as the ended-with-zero tests below show, so failure to
    // start needs a value of its own.
    EXPECT_EQ(platform::DialogBoxParamA(c.instance, c.name, nullptr, c.procedure, 0), -1) << c.what;
  }
  // The empty log proves that the arguments are checked before any message is sent: not even the
  // init message reached the procedure.
  EXPECT_THAT(probe_.log, IsEmpty());
}

// Follows one dialog from creation to the return of the modal call. The callback runs while the
// dialog is open, and the checks after ShowWith see the state once it is gone.
TEST_F(DialogRuntimeTest, InitDialogComesFirstAndTheFirstTabStopGetsTheFocus) {
  HWND shown = nullptr;
  INT_PTR result = ShowWith(
      "test_dlg",  // template names compare without regard to case
      [&](posix::DialogSession& session) {
        shown = session.Window();
        EXPECT_STREQ(session.TemplateName(), "TEST_DLG");
        EXPECT_EQ(platform::GetActiveWindow(), shown);
        EXPECT_EQ(session.FocusedId(), kAlphaBox);
        EXPECT_EQ(platform::GetFocus(), platform::GetDlgItem(shown, kAlphaBox));
        // A disabled control has a record and a handle like the others; being disabled affects
        // user input and the choice of the default focus.
        EXPECT_FALSE(session.IsEnabled(kBetaBox));  // WS_DISABLED in the template
        EXPECT_TRUE(session.IsEnabled(kAlphaBox));
        EXPECT_EQ(session.Text(kNoteEdit), "start");
        EXPECT_EQ(session.Text(kAlphaBox), "&Alpha");
        // A new list box has no selected row, which is LB_ERR and not 0, since 0 is the index of
        // the first row.
        EXPECT_EQ(session.Selection(kRowList), LB_ERR);
        char caption[32];
        // WM_GETTEXT takes the buffer size with the terminator but answers the length without it:
        // "Test Dialog" is 4 + 1 + 6 = 11 characters.
        EXPECT_EQ(platform::SendMessageA(shown, WM_GETTEXT, sizeof caption,
                                         reinterpret_cast<LPARAM>(caption)),
                  11);
        EXPECT_STREQ(caption, "Test Dialog");
        // Every control has its own handle, distinct from the dialog's.
        EXPECT_NE(platform::GetDlgItem(shown, kNameEdit), platform::GetDlgItem(shown, kNoteEdit));
        EXPECT_NE(platform::GetDlgItem(shown, kNameEdit), shown);
        EXPECT_EQ(platform::GetDlgItem(shown, 999), nullptr);
        // The click is delivered synchronously, so the procedure has already ended the dialog when
        // Click returns. That is also why no cancel command follows in the log.
        session.Click(IDOK);
        EXPECT_FALSE(session.IsOpen());
      },
      77);
  EXPECT_EQ(result, IDOK);
  // The log's default= is the control offered for the focus at init (10 is kAlphaBox), and param=
  // is the last argument of ShowWith. No focus entry appears because check boxes do not report
  // focus changes, unlike edits.
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=77", "1 clicked from=1"));
  EXPECT_EQ(platform::GetActiveWindow(), nullptr);
  EXPECT_EQ(platform::GetFocus(), nullptr);
}

// A zero answer to the init message means that the procedure placed the focus itself, so the
// runtime must not move it to the first tab stop afterwards.
TEST_F(DialogRuntimeTest, InitAnsweringZeroKeepsTheFocusTheProcedureSet) {
  probe_.initResult = 0;
  // Starts as a non-null marker, so the null expected below can only have been stored by the init
  // callback.
  HWND activeDuringInit = reinterpret_cast<HWND>(&probe_);
  probe_.onInit = [&](HWND dialog) {
    HWND note = platform::GetDlgItem(dialog, kNoteEdit);
    // SetFocus has to work before the dialog is shown, and its notification reaches the procedure
    // while the init message is still being handled. That puts "21 setfocus" at index 1, right
    // after the init entry.
    platform::SetFocus(note);
    EXPECT_EQ(platform::GetFocus(), note);
    activeDuringInit = platform::GetActiveWindow();  // not on the screen yet
  };
  int focused = -1;
  ShowWith("TEST_DLG", [&](posix::DialogSession& session) { focused = session.FocusedId(); });
  EXPECT_EQ(focused, kNoteEdit);
  EXPECT_EQ(activeDuringInit, nullptr);
  EXPECT_EQ(probe_.log.at(1), "21 setfocus");
}

// The default focus is settled after init returns, not before. Kept from earlier, it would land on
// kAlphaBox, which the callback has just disabled; instead the search passes 10 and the disabled
// kBetaBox and stops at 20.
TEST_F(DialogRuntimeTest, DefaultFocusSkipsAControlDisabledDuringInit) {
  probe_.onInit = [](HWND dialog) {
    platform::EnableWindow(platform::GetDlgItem(dialog, kAlphaBox), 0);
  };
  int focused = -1;
  ShowWith("TEST_DLG", [&](posix::DialogSession& session) { focused = session.FocusedId(); });
  EXPECT_EQ(focused, kNameEdit);  // kBetaBox is disabled in the template
  EXPECT_EQ(probe_.log.at(1), "20 setfocus");
}

// EndDialog during init still supplies the result, but the driver must not be called for a dialog
// that has already ended. The log also shows that no cancel command is sent on the way out.
TEST_F(DialogRuntimeTest, DialogEndedDuringInitIsNeverShown) {
  probe_.onInit = [](HWND dialog) { platform::EndDialog(dialog, 42); };
  bool driven = false;
  EXPECT_EQ(ShowWith("TEST_DLG", [&](posix::DialogSession&) { driven = true; }), 42);
  EXPECT_FALSE(driven);
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0"));
}

// Type replaces the whole text and sends one change notification per call, not one per character.
// "start" followed by an empty Type gives an empty text, and the change is reported even then.
TEST_F(DialogRuntimeTest, TypingFocusesTheEditFirstThenReportsTheChange) {
  ShowWith("TEST_DLG", [](posix::DialogSession& session) {
    session.Type(kNameEdit, "two words");
    session.Type(kNoteEdit, "");
    session.Type(kNoteEdit, "again");  // already focused: no focus notifications
    session.Focus(kAlphaBox);          // only the edit that loses the focus reports it
    EXPECT_EQ(session.Text(kNameEdit), "two words");
    EXPECT_EQ(session.FocusedId(), kAlphaBox);
  });
  // When the focus goes from edit 20 to edit 21, the loss is reported before the gain. The change
  // entry already shows the new text, so the text is stored before the procedure hears of it.
  EXPECT_THAT(
      probe_.log,
      ElementsAre("init default=10 param=0", "20 setfocus", "20 change text=two words focus=20",
                  "20 killfocus", "21 setfocus", "21 change text= focus=21",
                  "21 change text=again focus=21", "21 killfocus", "2 clicked from=2"));
}

// The limit models what a user can key in, so the same edit holds 5 characters after typing
// "abcdefgh" and then 11 after SetDlgItemTextA. A procedure that relies on the limit must not
// assume it for text set by code.
TEST_F(DialogRuntimeTest, EditLimitBoundsTypingButNotProgrammaticText) {
  probe_.onInit = [](HWND dialog) { Send(dialog, kNameEdit, EM_LIMITTEXT, 5); };
  ShowWith("TEST_DLG", [](posix::DialogSession& session) {
    session.Type(kNameEdit, "abcdefgh");
    EXPECT_EQ(session.Text(kNameEdit), "abcde");
    platform::SetDlgItemTextA(session.Window(), kNameEdit, "longer text");
    EXPECT_EQ(session.Text(kNameEdit), "longer text");
    Send(session.Window(), kNameEdit, EM_LIMITTEXT, 0);  // 0 lifts the limit
    // The length is well above any small default limit, so it shows that 0 really removes the
    // bound rather than restoring one.
    session.Type(kNameEdit, std::string(40000, 'x'));
    EXPECT_EQ(session.Text(kNameEdit).size(), 40000u);
  });
  // Index 0 is init and 1 is the focus gain, which leaves 2 for the typed text and 3 for the
  // programmatic one. The cut happens before the notification, so the procedure never sees the
  // surplus characters.
  EXPECT_EQ(probe_.log.at(2), "20 change text=abcde focus=20");
  EXPECT_EQ(probe_.log.at(3), "20 change text=longer text focus=20");
}

// Setting text from code notifies the procedure just as typing does, but leaves the focus where it
// was: the change entries keep saying focus=10. A procedure that sets an edit's text while
// handling that edit's change would therefore be called again.
TEST_F(DialogRuntimeTest, ProgrammaticTextChangesOfEditsSendEnChange) {
  ShowWith("TEST_DLG", [](posix::DialogSession& session) {
    HWND dialog = session.Window();
    EXPECT_EQ(platform::SetDlgItemTextA(dialog, kNoteEdit, "set"), 1);
    EXPECT_EQ(SendText(dialog, kNoteEdit, WM_SETTEXT, 0, "same"), 1);
    EXPECT_EQ(SendText(dialog, kNoteEdit, WM_SETTEXT, 0, "same"), 1);     // unchanged: still sent
    EXPECT_EQ(platform::SetDlgItemTextA(dialog, kNoteEdit, nullptr), 1);  // empty text
    EXPECT_EQ(platform::SetDlgItemTextA(dialog, IDOK, "Go"), 1);  // a button: no notification
    EXPECT_EQ(session.Text(IDOK), "Go");
    // An unknown id answers 0 and sends nothing, in contrast to the 1 answered for a stored text,
    // even an empty one.
    EXPECT_EQ(platform::SetDlgItemTextA(dialog, 999, "x"), 0);
  });
  EXPECT_THAT(probe_.log,
              ElementsAre("init default=10 param=0", "21 change text=set focus=10",
                          "21 change text=same focus=10", "21 change text=same focus=10",
                          "21 change text= focus=10", "2 clicked from=2"));
}

// The size passed in includes the terminator: for the six characters of "abcdef", 7 is just
// enough, 6 leaves room for "abcde", and 1 yields an empty string. The answer is the number of
// characters copied, not the full length.
TEST_F(DialogRuntimeTest, GetDlgItemTextCutsToTheBuffer) {
  ShowWith("TEST_DLG", [](posix::DialogSession& session) {
    HWND dialog = session.Window();
    platform::SetDlgItemTextA(dialog, kNameEdit, "abcdef");
    struct Case {
      int bufferMax;
      UINT length;
      const char* text;
    } cases[] = {{10, 6, "abcdef"}, {7, 6, "abcdef"}, {6, 5, "abcde"}, {1, 0, ""}};
    for (const Case& c : cases) {
      char buffer[16];
      // Filling with a visible character means that no zero byte already in the buffer can stand
      // in for the terminator the call has to write.
      std::fill(std::begin(buffer), std::end(buffer), '#');
      EXPECT_EQ(platform::GetDlgItemTextA(dialog, kNameEdit, buffer, c.bufferMax), c.length);
      EXPECT_STREQ(buffer, c.text) << c.bufferMax;
    }
    // The stale contents show that a failed lookup still writes an empty string, so a caller that
    // ignores the 0 answer does not read old data.
    char buffer[8] = "junk";
    EXPECT_EQ(platform::GetDlgItemTextA(dialog, 999, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(Send(dialog, kNameEdit, WM_GETTEXTLENGTH), 6);
    // With a size of 0 there is no room even for the terminator, so the answer is 0 although the
    // edit holds six characters.
    EXPECT_EQ(Send(dialog, kNameEdit, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
  });
}

// Check is a click made only when the state differs from the wanted one. The calls on kAlphaBox
// therefore give 1, nothing, 0, and the plain Click gives 1 again; each logged value is the state
// after the toggle, as the procedure reads it.
TEST_F(DialogRuntimeTest, CheckBoxesChangeStateBeforeBnClicked) {
  ShowWith("TEST_DLG", [](posix::DialogSession& session) {
    HWND dialog = session.Window();
    session.Check(kAlphaBox, true);
    session.Check(kAlphaBox, true);  // already checked: nothing to click
    session.Check(kAlphaBox, false);
    session.Click(kAlphaBox);  // a click toggles it as well
    EXPECT_TRUE(session.IsChecked(kAlphaBox));
    session.Check(kBetaBox, true);  // disabled: the user cannot click it
    EXPECT_FALSE(session.IsChecked(kBetaBox));
    session.Check(IDOK, true);  // not a check box
    // Programmatic changes do not notify.
    EXPECT_EQ(platform::CheckDlgButton(dialog, kBetaBox, BST_CHECKED), 1);
    EXPECT_EQ(platform::IsDlgButtonChecked(dialog, kBetaBox), 1u);
    EXPECT_EQ(platform::CheckDlgButton(dialog, 999, BST_CHECKED), 0);
    EXPECT_EQ(platform::IsDlgButtonChecked(dialog, 999), 0u);
    platform::CheckDlgButton(dialog, IDOK, BST_CHECKED);  // a push button has no state
    EXPECT_EQ(platform::IsDlgButtonChecked(dialog, IDOK), 0u);
    session.Click(IDOK);
  });
  EXPECT_THAT(probe_.log,
              ElementsAre("init default=10 param=0", "10 clicked checked=1", "10 clicked checked=0",
                          "10 clicked checked=1", "1 clicked from=1"));
}

// The steps share one list box and build on each other, so a step moved or removed changes the
// expectations of those after it.
TEST_F(DialogRuntimeTest, ListBoxMessagesAnswerLikeWindows) {
  ShowWith("TEST_DLG", [](posix::DialogSession& session) {
    HWND dialog = session.Window();
    // The first three fields form the message and answer is its expected result; rows and
    // selection describe the list box after the step, which catches a refused message that still
    // altered something.
    struct Step {
      UINT message;
      int wParam;
      const char* text;
      LRESULT answer;
      std::vector<std::string> rows;
      int selection;
    } steps[] = {
        {LB_ADDSTRING, 0, "b", 0, {"b"}, LB_ERR},
        {LB_ADDSTRING, 0, "a", 1, {"b", "a"}, LB_ERR},  // insertion order, no sorting
        {LB_INSERTSTRING, 0, "c", 0, {"c", "b", "a"}, LB_ERR},
        {LB_INSERTSTRING, -1, "d", 3, {"c", "b", "a", "d"}, LB_ERR},  // -1 appends
        {LB_INSERTSTRING, 5, "x", LB_ERR, {"c", "b", "a", "d"}, LB_ERR},
        {LB_SETCURSEL, 2, nullptr, 2, {"c", "b", "a", "d"}, 2},
        {LB_INSERTSTRING, 1, "e", 1, {"c", "e", "b", "a", "d"}, 3},  // selection moves along
        {LB_DELETESTRING, 0, nullptr, 4, {"e", "b", "a", "d"}, 2},
        {LB_DELETESTRING, 2, nullptr, 3, {"e", "b", "d"}, LB_ERR},  // the selected row
        {LB_DELETESTRING, 3, nullptr, LB_ERR, {"e", "b", "d"}, LB_ERR},
        {LB_DELETESTRING, -1, nullptr, LB_ERR, {"e", "b", "d"}, LB_ERR},
        {LB_SETCURSEL, 1, nullptr, 1, {"e", "b", "d"}, 1},
        {LB_SETCURSEL, 3, nullptr, LB_ERR, {"e", "b", "d"}, LB_ERR},  // out of range clears
        {LB_SETCURSEL, 0, nullptr, 0, {"e", "b", "d"}, 0},
        {LB_SETCURSEL, -1, nullptr, LB_ERR, {"e", "b", "d"}, LB_ERR},  // clears, still LB_ERR
        {LB_GETTEXTLEN, 3, nullptr, LB_ERR, {"e", "b", "d"}, LB_ERR},
        {LB_GETTEXTLEN, -1, nullptr, LB_ERR, {"e", "b", "d"}, LB_ERR},
        {LB_GETCOUNT, 0, nullptr, 3, {"e", "b", "d"}, LB_ERR},
        {LB_RESETCONTENT, 0, nullptr, 0, {}, LB_ERR},
        {LB_GETCURSEL, 0, nullptr, LB_ERR, {}, LB_ERR},
        {LB_GETCOUNT, 0, nullptr, 0, {}, LB_ERR},
    };
    // The selection follows the row and not the index. Row 2 of c, b, a, d is "a"; inserting "e"
    // at 1 moves it to 3, deleting row 0 brings it back to 2, and deleting row 2 removes "a"
    // itself, so the selection is cleared. A delete answers the number of rows left.
    for (const Step& step : steps) {
      SCOPED_TRACE(::testing::Message()
                   << "message 0x" << std::hex << step.message << " " << std::dec << step.wParam);
      // The cast turns -1 into the largest WPARAM value, so the list box has to read the parameter
      // as signed to tell "append" or "clear" from a huge index.
      EXPECT_EQ(
          SendText(dialog, kRowList, step.message, static_cast<WPARAM>(step.wParam), step.text),
          step.answer);
      EXPECT_EQ(session.Rows(kRowList), step.rows);
      EXPECT_EQ(Send(dialog, kRowList, LB_GETCURSEL), step.selection);
    }
  });
  // None of it is a user action: no LBN_SELCHANGE.
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "2 clicked from=2"));
}

TEST_F(DialogRuntimeTest, ListBoxTextAndTabStops) {
  ShowWith("TEST_DLG", [](posix::DialogSession& session) {
    HWND dialog = session.Window();
    SendText(dialog, kRowList, LB_ADDSTRING, 0, "name\tvalue");
    char buffer[32] = "";
    // LB_GETTEXT carries no buffer size, so the caller must provide the length plus a terminator.
    // Here that is 4 + 1 + 5 = 10 characters plus 1, well within 32; the tab is stored as a single
    // character and not expanded.
    EXPECT_EQ(Send(dialog, kRowList, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 10);
    EXPECT_STREQ(buffer, "name\tvalue");
    EXPECT_EQ(Send(dialog, kRowList, LB_GETTEXTLEN, 0), 10);
    EXPECT_EQ(Send(dialog, kRowList, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
    EXPECT_EQ(Send(dialog, kRowList, LB_GETTEXT, 0, 0), LB_ERR);  // no buffer
    int stops[] = {120};
    // wParam is the number of stops and lParam points to that many ints. The session can read them
    // back, which is how a test sees a setting that does not change the text of the rows.
    EXPECT_EQ(Send(dialog, kRowList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops)), 1);
    EXPECT_EQ(session.TabStops(kRowList), std::vector<int>{120});
    // Without LBS_USETABSTOPS a list box refuses tab stops.
    EXPECT_EQ(Send(dialog, kPlainList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops)), 0);
    EXPECT_TRUE(session.TabStops(kPlainList).empty());
  });
}

// The procedure logs the selection it finds while handling the notification. Since that is already
// 2, the list box is updated before the message goes out, as a handler asking for LB_GETCURSEL
// needs.
TEST_F(DialogRuntimeTest, SelectionMovesBeforeLbnSelChange) {
  probe_.onInit = [](HWND dialog) {
    for (const char* row : {"r0", "r1", "r2"}) {
      SendText(dialog, kRowList, LB_ADDSTRING, 0, row);
      SendText(dialog, kPlainList, LB_ADDSTRING, 0, row);
    }
  };
  ShowWith("TEST_DLG", [](posix::DialogSession& session) {
    session.Select(kRowList, 2);
    session.Select(kRowList, 2);  // a click on the selected row notifies again
    session.Select(kRowList, 3);  // no such row: ignored
    session.Select(kRowList, -1);
    EXPECT_EQ(session.Selection(kRowList), 2);
    session.Select(kPlainList, 1);  // without LBS_NOTIFY the dialog is not told
    EXPECT_EQ(session.Selection(kPlainList), 1);
    // Select leaves the focus alone, unlike Type, so picking a row does not cause a focus loss in
    // an edit that had it.
    EXPECT_EQ(session.FocusedId(), kAlphaBox);
  });
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "30 selchange sel=2",
                                      "30 selchange sel=2", "2 clicked from=2"));
}

// User actions on a disabled control are dropped without a message, while messages sent by the
// program still work on it.
TEST_F(DialogRuntimeTest, DisabledControlsIgnoreTheUser) {
  ShowWith("TEST_DLG", [](posix::DialogSession& session) {
    HWND dialog = session.Window();
    HWND ask = platform::GetDlgItem(dialog, kBoxButton);
    // EnableWindow answers whether the window was disabled before the call, not whether the call
    // succeeded, so 0 is the normal answer for a control that was enabled.
    EXPECT_EQ(platform::EnableWindow(ask, 0), 0);  // was enabled
    EXPECT_NE(platform::EnableWindow(ask, 0), 0);  // was disabled
    session.Click(kBoxButton);
    EXPECT_EQ(platform::EnableWindow(ask, 1), 1);
    EXPECT_EQ(platform::EnableWindow(ask, 1), 0);
    EXPECT_TRUE(session.IsEnabled(kBoxButton));

    session.Type(kNameEdit, "x");
    // Disabling the focused edit reports its focus loss and leaves no control focused; the runtime
    // does not pick a successor.
    platform::EnableWindow(platform::GetDlgItem(dialog, kNameEdit), 0);  // loses the focus
    EXPECT_EQ(platform::GetFocus(), nullptr);
    session.Type(kNameEdit, "y");
    session.Focus(kNameEdit);
    EXPECT_EQ(session.Text(kNameEdit), "x");
    platform::EnableWindow(platform::GetDlgItem(dialog, kRowList), 0);
    // The row is added after the list box is disabled and does exist, so the selection stays empty
    // because of the disabled state and not for lack of a row.
    SendText(dialog, kRowList, LB_ADDSTRING, 0, "row");
    session.Select(kRowList, 0);
    EXPECT_EQ(session.Selection(kRowList), LB_ERR);
    EXPECT_EQ(platform::EnableWindow(nullptr, 1), 0);
  });
  EXPECT_THAT(probe_.log,
              ElementsAre("init default=10 param=0", "20 setfocus", "20 change text=x focus=20",
                          "20 killfocus", "2 clicked from=2"));
}

// The focus starts on kAlphaBox, which shows up as the first answer but not in the log. A null
// handle is a valid request to clear the focus: it still tells edit 21 that it lost it, and
// FocusedId then answers 0.
TEST_F(DialogRuntimeTest, SetFocusNotifiesEditsAndAnswersThePreviousFocus) {
  ShowWith("TEST_DLG", [](posix::DialogSession& session) {
    HWND dialog = session.Window();
    HWND name = platform::GetDlgItem(dialog, kNameEdit);
    HWND note = platform::GetDlgItem(dialog, kNoteEdit);
    EXPECT_EQ(platform::SetFocus(name), platform::GetDlgItem(dialog, kAlphaBox));
    EXPECT_EQ(platform::SetFocus(note), name);
    EXPECT_EQ(platform::SetFocus(note), note);  // no change, nothing sent
    EXPECT_EQ(platform::SetFocus(nullptr), note);
    EXPECT_EQ(platform::GetFocus(), nullptr);
    EXPECT_EQ(session.FocusedId(), 0);
  });
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "20 setfocus", "20 killfocus",
                                      "21 setfocus", "21 killfocus", "2 clicked from=2"));
}

// The driver stands in for the user, and the modal call has to return once it is done. A dialog
// still open at that point gets a click on its Cancel button, visible as the command with from=2.
TEST_F(DialogRuntimeTest, DialogLeftOpenIsCancelledLikeEsc) {
  EXPECT_EQ(ShowWith("TEST_DLG", [](posix::DialogSession&) {}), IDCANCEL);
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "2 clicked from=2"));
}

// A procedure may answer the cancel command without ending the dialog. The command is tried once
// and the dialog is then ended with 0, so the modal call cannot hang.
TEST_F(DialogRuntimeTest, ProcedureThatIgnoresCancelIsEndedWithZero) {
  probe_.endOnCancel = false;
  EXPECT_EQ(ShowWith("TEST_DLG", [](posix::DialogSession&) {}), 0);
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "2 clicked from=2"));

  // Without a Cancel button, IDCANCEL comes from no control.
  probe_.log.clear();
  EXPECT_EQ(ShowWith("STUBBORN_DLG", [](posix::DialogSession&) {}), 0);
  // Edit 20 keeps the focus here and logs no loss, because there is no Cancel button to take it;
  // from=0 shows that the command carries no control.
  EXPECT_THAT(probe_.log,
              ElementsAre("init default=20 param=0", "20 setfocus", "2 clicked from=0"));
}

// Neither the driver's click nor the closing cancel gets past the disabled button, so the
// procedure hears nothing and the dialog is ended with 0 instead of IDCANCEL.
TEST_F(DialogRuntimeTest, DisabledCancelButtonSendsNoCancelCommand) {
  probe_.onInit = [](HWND dialog) {
    platform::EnableWindow(platform::GetDlgItem(dialog, IDCANCEL), 0);
  };
  EXPECT_EQ(ShowWith("TEST_DLG", [](posix::DialogSession& session) { session.Click(IDCANCEL); }),
            0);
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0"));
}

TEST_F(DialogRuntimeTest, WmCloseUnhandledBecomesCancel) {
  EXPECT_EQ(ShowWith("TEST_DLG",
                     [](posix::DialogSession& session) {
                       // SendMessageA returns only after the cancel command has been handled, so
                       // the dialog is closed by the next line.
                       platform::SendMessageA(session.Window(), WM_CLOSE, 0, 0);
                       EXPECT_FALSE(session.IsOpen());
                     }),
            IDCANCEL);
}

// The result is whatever the procedure passes to EndDialog and need not be a button id. A control
// handle or null is refused with 0 and must leave the dialog open, or the first Click below would
// do nothing.
TEST_F(DialogRuntimeTest, EndDialogResultIsReturnedAndOnlyDialogsEnd) {
  probe_.okResult = 1234;
  EXPECT_EQ(ShowWith("TEST_DLG",
                     [](posix::DialogSession& session) {
                       HWND dialog = session.Window();
                       EXPECT_EQ(platform::EndDialog(platform::GetDlgItem(dialog, IDOK), 5), 0);
                       EXPECT_EQ(platform::EndDialog(nullptr, 5), 0);
                       EXPECT_TRUE(session.IsOpen());
                       session.Click(IDOK);
                       session.Click(IDOK);  // ended: the user can do nothing more
                     }),
            1234);
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "1 clicked from=1"));
}

// The same driver is called again for the inner dialog while its outer call is still waiting
// inside Check. The inner dialog has to finish completely, including giving the activation back to
// its owner, before the click handler goes on.
TEST_F(DialogRuntimeTest, MessageBoxAndNestedDialogFromAProcedure) {
  HWND outer = nullptr;
  INT_PTR innerResult = 0;
  size_t windowsDuringInner = 0;
  probe_.onClick = [&](HWND dialog, int id) {
    // Without this guard, a click on another control reported here would open the inner dialog as
    // well.
    if (id != kAlphaBox) return;
    innerResult = platform::DialogBoxParamA(Instance(), "INNER_DLG", dialog, InnerDialogProc, 0);
    EXPECT_EQ(platform::GetActiveWindow(), dialog);
  };
  posix::SetMessageBoxResponder([](const posix::MessageBoxCall&) { return IDNO; });
  ShowWith("TEST_DLG", [&](posix::DialogSession& session) {
    // Comparing through std::string compares characters; two plain C strings would be compared by
    // address.
    if (session.TemplateName() == std::string("INNER_DLG")) {
      EXPECT_EQ(platform::GetActiveWindow(), session.Window());
      EXPECT_EQ(platform::GetFocus(), platform::GetDlgItem(session.Window(), IDOK));
      windowsDuringInner = posix::LiveWindowCount();
      session.Click(IDOK);
      return;
    }
    outer = session.Window();
    session.Click(kBoxButton);
    session.Check(kAlphaBox, true);
    session.Click(IDOK);
  });
  EXPECT_EQ(innerResult, IDOK);
  // The outer dialog stays alive beneath the inner one: 11 windows for it and 3 for INNER_DLG,
  // each dialog counted along with its controls.
  EXPECT_EQ(windowsDuringInner, 11u + 3u);  // both dialogs with their controls
  ASSERT_EQ(posix::MessageBoxHistory().size(), 1u);
  EXPECT_EQ(posix::MessageBoxHistory()[0].owner, outer);
  // IDNO is 7, so "box answer=7" shows that the responder's choice reached the procedure. Both
  // inner entries lie between the check box click and the outer OK, which is the nesting order.
  EXPECT_THAT(probe_.log,
              ElementsAre("init default=10 param=0", "40 clicked from=40", "box answer=7",
                          "10 clicked checked=1", "inner init", "inner 1", "1 clicked from=1"));
}

// Handles may outlive their dialog in the caller's variables, so they have to be looked up among
// the live windows before use. The refused calls answer 0 or null, and the unchanged log shows
// that none reached the procedure.
TEST_F(DialogRuntimeTest, HandlesOfAnEndedDialogAreRefused) {
  HWND dialog = nullptr;
  HWND edit = nullptr;
  ShowWith("TEST_DLG", [&](posix::DialogSession& session) {
    dialog = session.Window();
    edit = platform::GetDlgItem(dialog, kNameEdit);
    EXPECT_EQ(posix::LiveWindowCount(), 11u);
  });
  EXPECT_EQ(posix::LiveWindowCount(), 0u);
  char buffer[8] = "";
  EXPECT_EQ(
      platform::SendMessageA(edit, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_EQ(platform::SendMessageA(dialog, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(platform::GetDlgItem(dialog, kNameEdit), nullptr);
  EXPECT_EQ(platform::EndDialog(dialog, 1), 0);
  EXPECT_EQ(platform::SetFocus(edit), nullptr);
  EXPECT_EQ(platform::EnableWindow(edit, 0), 0);
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "2 clicked from=2"));
}

// The exception passes out through the modal call, skipping the normal end of the dialog. The
// window records and the active window must be released on that path too, or they would leak into
// the next dialog.
TEST_F(DialogRuntimeTest, RecordsAreDestroyedWhenADriverThrows) {
  EXPECT_THROW(
      ShowWith("TEST_DLG", [](posix::DialogSession&) { throw std::runtime_error("driver"); }),
      std::runtime_error);
  EXPECT_EQ(posix::LiveWindowCount(), 0u);
  EXPECT_EQ(platform::GetActiveWindow(), nullptr);
}

// The plug-in's own templates build with the controls its dialog procedures use.
TEST_F(DialogRuntimeTest, BuiltinTemplatesBuildTheirControls) {
  // The handle ties an address in this program to the built-in templates, so DialogBoxParamA can
  // find them by name under it; they are not looked up through the fixture's Instance().
  HINSTANCE builtin = posix::ModuleOfAddress(reinterpret_cast<const void*>(&RecordingDialogProc),
                                             &resources::kBuiltinResources);
  // One driver serves both dialogs below and tells them apart by template name. The OK branch must
  // return early, because the rest uses control ids of the other template.
  posix::SetDialogDriver([](posix::DialogSession& session) {
    HWND dialog = session.Window();
    if (session.TemplateName() == std::string("FETCH_OPTIONS_DLG")) {
      EXPECT_EQ(session.FocusedId(), 4200);
      for (int box : {4200, 4201, 4202, 4303, 4304}) session.Check(box, true);
      session.Type(4101, "CUST%");
      session.Type(4100, "DBO");
      session.Click(IDOK);
      return;
    }
    int stops[] = {120};
    // An answer of 1 is also a check of the template: a list box without LBS_USETABSTOPS would
    // refuse with 0.
    EXPECT_EQ(Send(dialog, 105, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops)), 1);
    SendText(dialog, 105, LB_ADDSTRING, 0, "@id\t0");
    SendText(dialog, 105, LB_ADDSTRING, 0, "@name\t");
    EXPECT_NE(platform::GetDlgItem(dialog, 102), nullptr);
    EXPECT_EQ(session.Text(104), "&Update");
    session.Select(105, 1);
    session.Type(103, "Dave");
    // This button does not end the dialog in the recording procedure, so the driver closes it with
    // a separate click on Cancel.
    session.Click(104);
    session.Click(IDCANCEL);
  });
  EXPECT_EQ(
      platform::DialogBoxParamA(builtin, "FETCH_OPTIONS_DLG", nullptr, RecordingDialogProc, 0),
      IDOK);
  EXPECT_THAT(
      probe_.log,
      ElementsAre("init default=4200 param=0", "4200 clicked checked=1", "4201 clicked checked=1",
                  "4202 clicked checked=1", "4303 clicked checked=1", "4304 clicked checked=1",
                  "4101 setfocus", "4101 change text=CUST% focus=4101", "4101 killfocus",
                  "4100 setfocus", "4100 change text=DBO focus=4100",
                  // clicking OK takes the focus from the edit first
                  "4100 killfocus", "1 clicked from=1"));
  probe_.log.clear();
  EXPECT_EQ(platform::DialogBoxParamA(builtin, "SP_INPUTS_DLG", nullptr, RecordingDialogProc, 0),
            IDCANCEL);
  // Edit 103 is the first tab stop and gains the focus at init, so Type adds no second focus
  // entry. Selecting row 1 in between does not take the focus away; the click on button 104 does.
  EXPECT_THAT(probe_.log, ElementsAre("init default=103 param=0", "103 setfocus",
                                      "105 selchange sel=1", "103 change text=Dave focus=103",
                                      "103 killfocus", "104 clicked from=104",
                                      "2 clicked from=2"));
}

}  // namespace
}  // namespace tamarind::testing
