// The UI script: its lines, and how dialogs and message boxes consume them.
#include "platform/posix/ui_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/posix/automation.h"
#include "platform/posix/terminal_front_end.h"
#include "platform/ui_test_dialog.h"
#include "support/temp_dir.h"
#include "support/ui_script_lines.h"

namespace tamarind::testing {
namespace {

namespace posix = platform::posix;
using posix::UiParse;
using posix::UiScriptLine;
using posix::UiVerb;
using ::testing::ElementsAre;

// Each row lists all the fields a parsed line should have; a field its verb has no use for is
// expected as 0 or empty. The rows also fix what the parser tolerates: verbs and answers in any
// mix of case, a tab as separator, blanks around the line and a trailing carriage return. A type
// line differs in that its trailing blanks belong to the text.
TEST(UiScriptLineTest, ActionsAreRead) {
  struct Case {
    const char* line;
    UiVerb verb;
    int id;
    int row;
    int answer;
    const char* text;
  } cases[] = {
      {"dialog FETCH_OPTIONS_DLG", UiVerb::kDialog, 0, 0, 0, "FETCH_OPTIONS_DLG"},
      {"  check 4200", UiVerb::kCheck, 4200, 0, 0, ""},
      {"UNCHECK 4201  ", UiVerb::kUncheck, 4201, 0, 0, ""},
      {"focus\t103", UiVerb::kFocus, 103, 0, 0, ""},
      {"select 105 2", UiVerb::kSelect, 105, 2, 0, ""},
      {"click 1", UiVerb::kClick, 1, 0, 0, ""},
      {"answer Yes", UiVerb::kAnswer, 0, 0, IDYES, ""},
      {"answer no", UiVerb::kAnswer, 0, 0, IDNO, ""},
      {"answer OK", UiVerb::kAnswer, 0, 0, IDOK, ""},
      {"answer cancel\r", UiVerb::kAnswer, 0, 0, IDCANCEL, ""},
      // The text is the rest of the line after the one blank that ends the id.
      {"type 4101 CUST%", UiVerb::kType, 4101, 0, 0, "CUST%"},
      {"type 4101 two  words ", UiVerb::kType, 4101, 0, 0, "two  words "},
      {"type 4101  leading", UiVerb::kType, 4101, 0, 0, " leading"},
      {"type 4101", UiVerb::kType, 4101, 0, 0, ""},
      {"type 4101 ", UiVerb::kType, 4101, 0, 0, ""},
      {"type 4101 # not a comment", UiVerb::kType, 4101, 0, 0, "# not a comment"},
      {"type 103 windows\r", UiVerb::kType, 103, 0, 0, "windows"},
  };
  for (const Case& c : cases) {
    // A fresh action for each row keeps values of the previous row from passing as parsed ones.
    // ASSERT_EQ then ends the test at a line that does not parse, since its fields would mean
    // nothing.
    UiScriptLine action;
    ASSERT_EQ(posix::ParseUiScriptLine(c.line, &action, nullptr), UiParse::kAction) << c.line;
    EXPECT_EQ(action.verb, c.verb) << c.line;
    EXPECT_EQ(action.id, c.id) << c.line;
    EXPECT_EQ(action.row, c.row) << c.line;
    EXPECT_EQ(action.answer, c.answer) << c.line;
    EXPECT_EQ(action.text, c.text) << c.line;
  }
}

// Both loops pass a null action, as neither result has one to deliver. A null error is accepted
// too, which the first loop relies on.
TEST(UiScriptLineTest, CommentsBlankAndMalformedLines) {
  for (const char* line : {"", "   ", "\t", "# a comment", "  #indented", "\r"}) {
    EXPECT_EQ(posix::ParseUiScriptLine(line, nullptr, nullptr), UiParse::kNothing) << line;
  }
  // The reasons differ: an unknown verb, a missing or non-numeric operand, digits followed by
  // letters (12abc is not read as 12), one operand too many, and 99999999999, which is above
  // 2147483647 and does not fit a 32-bit int.
  for (const char* line : {"clik 1", "check", "check x1", "check 12abc", "select 105",
                           "select 105 x", "answer maybe", "answer", "click 1 2", "dialog",
                           "dialog A B", "check 99999999999", "type", "type abc text"}) {
    // Declared inside the loop, so that a message left by an earlier line cannot satisfy the check
    // for this one.
    std::string error;
    EXPECT_EQ(posix::ParseUiScriptLine(line, nullptr, &error), UiParse::kMalformed) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

using UiScriptTest = UiTest;

// Typing first moves the focus to the edit, so the change is logged with focus=20. The focus
// action then takes it from 20 before giving it to 21, and clicking OK takes it from 21 before the
// click arrives.
TEST_F(UiScriptTest, ScriptActsAsTheUser) {
  posix::SetUiScript("# options for the test dialog\n" + ui::Dialog("TEST_DLG") + "\n" +
                     ui::Check(kAlphaBox) + ui::Type(kNameEdit, "two words") +
                     ui::Focus(kNoteEdit) + ui::Click(IDOK));
  EXPECT_EQ(Show("TEST_DLG"), IDOK);
  EXPECT_THAT(probe_.log,
              ElementsAre("init default=10 param=0", "10 clicked checked=1", "20 setfocus",
                          "20 change text=two words focus=20", "20 killfocus", "21 setfocus",
                          "21 killfocus", "1 clicked from=1"));
  // The closing click is consumed as well; a line left here would be met by the next dialog or
  // message box.
  EXPECT_FALSE(posix::PeekUiScriptLine().has_value());
}

// Row 1 ends as selection index 1, the second row r1. Row 7 does not exist among three rows, and
// Alpha is already unchecked, so neither action sends a notification and the script goes on to OK.
TEST_F(UiScriptTest, ListBoxRowsAreSelected) {
  // The hook runs during WM_INITDIALOG, so the rows are there before the first script action looks
  // for them.
  probe_.onInit = [](HWND dialog) {
    for (const char* row : {"r0", "r1", "r2"}) {
      platform::SendDlgItemMessageA(dialog, kRowList, LB_ADDSTRING, 0,
                                    reinterpret_cast<LPARAM>(row));
    }
  };
  posix::SetUiScript(ui::Dialog("TEST_DLG") + ui::Select(kRowList, 1) + ui::Select(kRowList, 7) +
                     ui::Uncheck(kAlphaBox) + ui::Click(IDOK));
  EXPECT_EQ(Show("TEST_DLG"), IDOK);
  EXPECT_THAT(probe_.log,
              ElementsAre("init default=10 param=0", "30 selchange sel=1", "1 clicked from=1"));
}

// The cancellation reaches the procedure as a click on Cancel. Because the dialog line is not
// consumed, the second call finds it and its click still in order and ends with IDOK.
TEST_F(UiScriptTest, MismatchingDialogLineCancelsAndStaysUnread) {
  posix::SetUiScript(ui::Dialog("inner_dlg") + ui::Click(IDOK));
  EXPECT_EQ(Show("TEST_DLG"), IDCANCEL);
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "2 clicked from=2"));
  // The line waits for the dialog it names (compared without regard to case).
  EXPECT_EQ(platform::DialogBoxParamA(Instance(), "INNER_DLG", nullptr, InnerDialogProc, 0), IDOK);
}

TEST_F(UiScriptTest, ActionLineWithoutItsDialogLineCancels) {
  posix::SetUiScript(ui::Click(IDOK));
  EXPECT_EQ(Show("TEST_DLG"), IDCANCEL);
  // The next check dereferences the optional, so an empty script has to stop the test here.
  ASSERT_TRUE(posix::PeekUiScriptLine().has_value());
  EXPECT_EQ(posix::PeekUiScriptLine()->verb, UiVerb::kClick);
}

// Cancelling takes the place of waiting for a user who is not there; a run with too short a script
// ends instead of hanging.
TEST_F(UiScriptTest, DialogStillOpenWhenItsActionsRunOutIsCancelled) {
  posix::SetUiScript(ui::Dialog("TEST_DLG") + ui::Check(kAlphaBox));
  EXPECT_EQ(Show("TEST_DLG"), IDCANCEL);
  EXPECT_THAT(probe_.log,
              ElementsAre("init default=10 param=0", "10 clicked checked=1", "2 clicked from=2"));
  // The script is used up, but still in force: the next dialog is cancelled too.
  probe_.log.clear();
  EXPECT_EQ(Show("TEST_DLG"), IDCANCEL);
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "2 clicked from=2"));
}

// TEST_DLG may not run past a dialog line to the click behind it: that click belongs to INNER_DLG,
// which is opened only afterwards and finds both lines unread. Both procedures write to the same
// probe, so one log shows the whole order.
TEST_F(UiScriptTest, NextDialogLineEndsTheActionsOfTheCurrentDialog) {
  posix::SetUiScript(ui::Dialog("TEST_DLG") + ui::Check(kAlphaBox) + ui::Dialog("INNER_DLG") +
                     ui::Click(IDOK));
  EXPECT_EQ(Show("TEST_DLG"), IDCANCEL);
  EXPECT_EQ(platform::DialogBoxParamA(Instance(), "INNER_DLG", nullptr, InnerDialogProc, 0), IDOK);
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "10 clicked checked=1",
                                      "2 clicked from=2", "inner init", "inner 1"));
}

// The first box returns 7 (IDNO). The second gets an answer it has no button for and returns 6
// (IDYES), its first button, yet the answer line is used up.
TEST_F(UiScriptTest, AnswerLinesServeTheMessageBoxesOfTheDialog) {
  posix::SetUiScript(
      ui::Dialog("TEST_DLG") + ui::Click(kBoxButton) + "# the procedure asks\n" + ui::Answer("no") +
      ui::Click(kBoxButton) + ui::Answer("cancel") +  // not a button of MB_YESNO: the first button
      ui::Click(kBoxButton) +  // no answer line: the first button, the next line stays
      ui::Answer("yes") +      // no box is open: skipped
      ui::Click(IDOK));
  EXPECT_EQ(Show("TEST_DLG"), IDOK);
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "40 clicked from=40",
                                      "box answer=7", "40 clicked from=40", "box answer=6",
                                      "40 clicked from=40", "box answer=6", "1 clicked from=1"));
  // The size is asserted before element 0 is read.
  ASSERT_EQ(posix::MessageBoxHistory().size(), 3u);
  EXPECT_EQ(posix::MessageBoxHistory()[0].text, "Go on?");
}

TEST_F(UiScriptTest, NestedDialogTakesItsOwnLines) {
  // The hook is called for Cancel too, so without the test for Alpha the final cancellation would
  // open a second inner dialog. The inner call returns only when that dialog has ended, which
  // holds up the outer check action until then.
  probe_.onClick = [this](HWND dialog, int id) {
    if (id != kAlphaBox) return;
    probe_.log.push_back("inner result=" +
                         std::to_string(platform::DialogBoxParamA(Instance(), "INNER_DLG", dialog,
                                                                  InnerDialogProc, 0)));
  };
  posix::SetUiScript(ui::Dialog("TEST_DLG") + ui::Check(kAlphaBox) + ui::Dialog("INNER_DLG") +
                     ui::Click(IDOK) + ui::Type(kNameEdit, "x"));
  // The inner dialog reads its own dialog line and actions; the outer one then goes on with
  // the lines after them.
  EXPECT_EQ(Show("TEST_DLG"), IDCANCEL);
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "10 clicked checked=1",
                                      "inner init", "inner 1", "inner result=1", "20 setfocus",
                                      "20 change text=x focus=20", "2 clicked from=2"));
}

// One line has an unknown verb and the other a known verb without its row; after both, the dialog
// still carries out the check and the click.
TEST_F(UiScriptTest, MalformedLinesAreSkipped) {
  posix::SetUiScript(ui::Dialog("TEST_DLG") + "bogus line\nselect 30\n" + ui::Check(kAlphaBox) +
                     ui::Click(IDOK));
  EXPECT_EQ(Show("TEST_DLG"), IDOK);
  EXPECT_THAT(probe_.log,
              ElementsAre("init default=10 param=0", "10 clicked checked=1", "1 clicked from=1"));
}

// Beta exists but is disabled, and no control has the id 999. Neither action reaches the
// procedure, and neither cancels the dialog.
TEST_F(UiScriptTest, DisabledControlsIgnoreTheScript) {
  posix::SetUiScript(ui::Dialog("TEST_DLG") + ui::Check(kBetaBox) + ui::Click(999) +
                     ui::Click(IDOK));
  EXPECT_EQ(Show("TEST_DLG"), IDOK);
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "1 clicked from=1"));
}

TEST_F(UiScriptTest, ScriptFileIsReadOnceFromTheEnvironment) {
  TempDir dir;
  std::string path = dir.Write("ui.txt", "answer no\r\nanswer cancel\r\n");
  ScopedEnv script("TAMARIND_UI_SCRIPT", path);
  // The variable is set before the reset, so that the script is looked up afresh with the new path
  // in place.
  posix::ResetUserInterface();
  EXPECT_EQ(platform::MessageBoxA(nullptr, "a", "b", MB_YESNO), IDNO);
  dir.Write("ui.txt", "answer ok\n");  // already read: no effect
  // This box tells the two contents apart: the old second line gives IDCANCEL, while a reread file
  // would offer OK, which is no button here. The third box finds no line and takes its first
  // button.
  EXPECT_EQ(platform::MessageBoxA(nullptr, "a", "b", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(platform::MessageBoxA(nullptr, "a", "b", MB_OKCANCEL), IDOK);  // the end
}

TEST_F(UiScriptTest, ScriptInForceKeepsTheTerminalOut) {
  TempDir dir;
  // The waiting input would give other results: its n would make the message box return IDNO
  // instead of the expected IDYES.
  FILE* in = std::fopen(dir.Write("in.txt", "n\nclick 1\n").c_str(), "r");
  FILE* out = std::fopen(dir.File("out.txt").c_str(), "w");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  {
    // An unreadable script file still means an unattended run.
    ScopedEnv script("TAMARIND_UI_SCRIPT", dir.File("missing.txt"));
    posix::ResetUserInterface();
    posix::OverrideTerminal(posix::TerminalStreams{in, out});
    EXPECT_TRUE(posix::UiScriptActive());
    EXPECT_EQ(platform::MessageBoxA(nullptr, "a", "b", MB_YESNO), IDYES);
    EXPECT_EQ(Show("TEST_DLG"), IDCANCEL);
    // SetUiScript("") ends scripting; the file is not looked at again.
    posix::SetUiScript("");
    EXPECT_FALSE(posix::UiScriptActive());
  }
  // Closing the output flushes what stdio still buffers, so the empty file read below proves that
  // neither the box nor the dialog wrote to the terminal.
  std::fclose(in);
  std::fclose(out);
  posix::OverrideTerminal(posix::TerminalStreams{});
  EXPECT_EQ(ReadFile(dir.File("out.txt")), "");
}

TEST_F(UiScriptTest, ResetForgetsTheScript) {
  posix::SetUiScript("answer no\n");
  posix::ResetUserInterface();
  // Set again after the reset, in the same order as in SetUp, so that the box cannot wait on the
  // test runner's own input. With the script forgotten it returns its first button, Yes, and not
  // the scripted No.
  posix::OverrideTerminal(posix::TerminalStreams{});
  EXPECT_FALSE(posix::UiScriptActive());
  EXPECT_EQ(platform::MessageBoxA(nullptr, "a", "b", MB_YESNO), IDYES);
}

}  // namespace
}  // namespace tamarind::testing
