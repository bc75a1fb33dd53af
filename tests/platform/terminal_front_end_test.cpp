// The terminal front-end: a dialog asked control by control, the summary and OK, Esc, and the
// actions of the ':' lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/posix/automation.h"
#include "platform/ui_test_dialog.h"

namespace tamarind::testing {
namespace {

namespace posix = platform::posix;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using TerminalFrontEndTest = UiTest;

void FillRows(HWND dialog) {
  int stops[] = {40};  // ten characters
  platform::SendDlgItemMessageA(dialog, kRowList, LB_SETTABSTOPS, 1,
                                reinterpret_cast<LPARAM>(stops));
  for (const char* row : {"@id\t42", "@name\tDave"}) {
    platform::SendDlgItemMessageA(dialog, kRowList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  }
}

// TEST_DLG asked in tab order: Alpha (Beta is disabled), the Name edit, then the rows of the
// list, whose values go through the edit before it (Note); then the summary and OK.
TEST_F(TerminalFrontEndTest, AsksEachControlInTabOrderWithItsValueAsTheDefault) {
  probe_.onInit = FillRows;
  FakeTerminal terminal("y\n\n7\n\n\n");
  EXPECT_EQ(Show("TEST_DLG"), IDOK);
  std::string output = terminal.Output();
  EXPECT_THAT(output, HasSubstr("== Test Dialog ==\nEnter keeps the value in [brackets]"));
  EXPECT_THAT(output, HasSubstr("Alpha? [y/N] Name [] 1 @id [42] 2 @name [Dave] "));
  EXPECT_THAT(output, HasSubstr("Alpha yes, Name \"\".\n  1 @id = 42\n  2 @name = Dave\n"
                                "OK? [Y/n/e] "));
  EXPECT_THAT(output, Not(HasSubstr("Beta")));
  EXPECT_THAT(probe_.log,
              ElementsAre("init default=10 param=0", "10 clicked checked=1", "30 selchange sel=0",
                          "21 setfocus", "21 change text=7 focus=21", "30 selchange sel=1",
                          "21 killfocus", "1 clicked from=1"));
}

TEST_F(TerminalFrontEndTest, AnswersThatAreNoValueAreAskedAgain) {
  struct Case {
    const char* input;
    INT_PTR ended;
    const char* shown;  // in the output
  } cases[] = {
      {"maybe\nn\n\n\n", IDOK, "Alpha? [y/N] Answer y or n.\nAlpha? [y/N] "},
      {"\n \nx\n\n", IDOK, "OK? [Y/n/e] Answer y (OK), n (Cancel) or e (edit again).\n"},
      {"\nJo\ne\nyes\n\n\n", IDOK, "Alpha yes, Name \"Jo\"."},  // e: everything again
      {"\n\nn\n", IDCANCEL, "OK? [Y/n/e] "},                    // n: Cancel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    probe_.log.clear();
    FakeTerminal terminal(c.input);
    EXPECT_EQ(Show("TEST_DLG"), c.ended);
    EXPECT_THAT(terminal.Output(), HasSubstr(c.shown));
  }
}

// Esc at any question is Cancel, and so is the end of the input.
TEST_F(TerminalFrontEndTest, EscapeOrTheEndOfTheInputCancels) {
  for (const char* input : {"\x1b\n", "y\n\x1b\n", "y\n\n\x1b\n", ""}) {
    SCOPED_TRACE(input);
    probe_.log.clear();
    FakeTerminal terminal(input);
    EXPECT_EQ(Show("TEST_DLG"), IDCANCEL);
    EXPECT_EQ(probe_.log.back(), "2 clicked from=2");
  }
}

// A line starting with ':' is an action of the script language; rows count from 1 as shown.
TEST_F(TerminalFrontEndTest, ColonLinesAreActions) {
  probe_.onInit = FillRows;
  FakeTerminal terminal(":show\n:select 30 2\n:frobnicate\n:check 11\n:click 1\n");
  EXPECT_EQ(Show("TEST_DLG"), IDOK);
  std::string output = terminal.Output();
  EXPECT_THAT(output, HasSubstr("      1  @id       42\n"));  // the TAB reaches the stop
  EXPECT_THAT(output, HasSubstr("[1 OK]  [2 Cancel]"));
  EXPECT_THAT(output, HasSubstr("unknown action 'frobnicate'. :check ID"));
  EXPECT_THAT(output,
              HasSubstr("\"Test Dialog\": check \"Beta\": the control is disabled; ignored"));
  EXPECT_THAT(probe_.log,
              ElementsAre("init default=10 param=0", "30 selchange sel=1", "1 clicked from=1"));
}

TEST_F(TerminalFrontEndTest, MessageBoxOfTheDialogAsksOnTheSameTerminal) {
  FakeTerminal terminal(":click 40\nno\n:click 1\n");
  EXPECT_EQ(Show("TEST_DLG"), IDOK);
  EXPECT_THAT(terminal.Output(), HasSubstr("-- Test --\nGo on?\n[Y/n] "));
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "40 clicked from=40",
                                      "box answer=7", "1 clicked from=1"));
}

TEST_F(TerminalFrontEndTest, DriverComesBeforeTheTerminal) {
  FakeTerminal terminal("click 1\n");
  EXPECT_EQ(ShowWith("TEST_DLG", [](posix::DialogSession&) {}), IDCANCEL);
  EXPECT_THAT(terminal.Output(), Not(HasSubstr("Test Dialog")));
}

}  // namespace
}  // namespace tamarind::testing
