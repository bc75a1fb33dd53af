// The terminal front-end: what a person at a terminal sees of a dialog, and the actions typed.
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

TEST_F(TerminalFrontEndTest, ShowsTheControlsAndTakesTypedActions) {
  probe_.onInit = FillRows;
  FakeTerminal terminal("check 10\ntype 20 two words\nselect 30 1\nclick 1\n");
  EXPECT_EQ(Show("TEST_DLG"), IDOK);
  std::string output = terminal.Output();
  EXPECT_THAT(output, HasSubstr("== Test Dialog =="));
  EXPECT_THAT(output, HasSubstr(" * [ ] 10 Alpha\n"));  // * marks the focus
  EXPECT_THAT(output, HasSubstr("   [ ] 11 Beta (disabled)\n"));
  EXPECT_THAT(output, HasSubstr("     Name:\n"));
  EXPECT_THAT(output, HasSubstr("   21: \"start\"\n"));
  EXPECT_THAT(output, HasSubstr("        0  @id       42\n"));  // the TAB reaches the stop
  EXPECT_THAT(output, HasSubstr("[1 OK]  [2 Cancel]"));
  // After the actions:
  EXPECT_THAT(output, HasSubstr("   [x] 10 Alpha\n"));
  EXPECT_THAT(output, HasSubstr(" * 20: \"two words\"\n"));
  EXPECT_THAT(output, HasSubstr("      > 1  @name     Dave\n"));
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "10 clicked checked=1",
                                      "20 setfocus", "20 change text=two words focus=20",
                                      "30 selchange sel=1", "20 killfocus", "1 clicked from=1"));
}

TEST_F(TerminalFrontEndTest, EndOfInputCancels) {
  FakeTerminal terminal("");
  EXPECT_EQ(Show("TEST_DLG"), IDCANCEL);
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "2 clicked from=2"));
}

TEST_F(TerminalFrontEndTest, WrongLinesAreExplainedAndIgnoredActionsSaidSo) {
  FakeTerminal terminal("frobnicate\nanswer yes\ncheck 11\n\nclick 1\n");
  EXPECT_EQ(Show("TEST_DLG"), IDOK);
  std::string output = terminal.Output();
  EXPECT_THAT(output, HasSubstr("unknown action 'frobnicate'.\nActions: check ID"));
  EXPECT_THAT(output, HasSubstr("\"Test Dialog\": check \"Beta\": the control is disabled; ignored"));
  EXPECT_THAT(probe_.log, ElementsAre("init default=10 param=0", "1 clicked from=1"));
}

TEST_F(TerminalFrontEndTest, MessageBoxOfTheDialogAsksOnTheSameTerminal) {
  FakeTerminal terminal("click 40\nno\nclick 1\n");
  EXPECT_EQ(Show("TEST_DLG"), IDOK);
  EXPECT_THAT(terminal.Output(), HasSubstr("-- Test --\nGo on?\n[yes/no]"));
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
