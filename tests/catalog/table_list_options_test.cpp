// The options dialog of the table name list, driven through the dialog runtime: what it
// shows, what OK copies back, and that Cancel (or a dialog that cannot be shown) leaves the
// host's record as it was, byte for byte.
#include "catalog/table_list_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/posix/automation.h"
#include "resources/resource_instance.h"
#include "support/plugin_scope.h"
#include "support/ui_script_lines.h"

namespace tamarind {
namespace {

using platform::posix::DialogSession;

constexpr int kBoxes[] = {kTablesBox, kViewsBox, kSystemTablesBox, kSynonymsBox, kProceduresBox};

// A host record with every byte marked, then the given flags and patterns.
TableListOptions MakeRecord(const int16_t (&flags)[5], const char* tablePattern,
                            const char* ownerPattern) {
  TableListOptions options;
  std::memset(&options, 0xA5, sizeof options);
  options.listTables = flags[0];
  options.listViews = flags[1];
  options.listSystemTables = flags[2];
  options.listSynonyms = flags[3];
  options.listProcedures = flags[4];
  std::strcpy(options.tableNamePattern, tablePattern);
  std::strcpy(options.ownerPattern, ownerPattern);
  options.showOptionsDialog = 1;
  options.hostWord272 = 0x0272;
  options.hostWord274 = 0x0274;
  return options;
}

bool SameBytes(const TableListOptions& a, const TableListOptions& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class TableListOptionsTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::posix::ResetUserInterface(); }

  testing::BuiltInPluginScope plugin_;
};

TEST_F(TableListOptionsTest, ShowsTheRecordAndOkCopiesTheChoicesBack) {
  TableListOptions options = MakeRecord({1, 0, 7, 0, -1}, "CUST%", "DBO");
  bool shown = false;
  platform::posix::SetDialogDriver([&](DialogSession& session) {
    shown = true;
    EXPECT_STREQ(session.TemplateName(), "FETCH_OPTIONS_DLG");
    // The procedure leaves the focus to the system: the first control that takes it.
    EXPECT_EQ(session.FocusedId(), kTablesBox);
    // Any nonzero flag ticks its box.
    bool expected[] = {true, false, true, false, true};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(session.IsChecked(kBoxes[i]), expected[i]) << i;
    EXPECT_EQ(session.Text(kOwnerPatternEdit), "DBO");
    EXPECT_EQ(session.Text(kTableNamePatternEdit), "CUST%");
    // Every box the other way round, and new patterns.
    for (int i = 0; i < 5; ++i) session.Check(kBoxes[i], !expected[i]);
    session.Type(kOwnerPatternEdit, "SA");
    session.Type(kTableNamePatternEdit, "Order_Lines");
    session.Click(1);
    EXPECT_FALSE(session.IsOpen());
  });
  TableListOptions expected = options;
  expected.listTables = 0;
  expected.listViews = 1;
  expected.listSystemTables = 0;
  expected.listSynonyms = 1;
  expected.listProcedures = 0;
  // Only the texts and their terminators are written; the bytes after them keep theirs.
  std::memcpy(expected.ownerPattern, "SA", 3);
  std::memcpy(expected.tableNamePattern, "Order_Lines", 12);

  EXPECT_EQ(ShowTableListOptions(&options), 0);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(SameBytes(options, expected));
  EXPECT_EQ(options.unused10, expected.unused10);
  EXPECT_EQ(options.showOptionsDialog, 1);
  EXPECT_EQ(options.hostWord272, 0x0272);
  EXPECT_EQ(options.hostWord274, 0x0274);
}

TEST_F(TableListOptionsTest, OkWithoutChangesNormalisesTheFlags) {
  TableListOptions options = MakeRecord({5, 0, 0, -2, 0}, "", "");
  platform::posix::SetDialogDriver([](DialogSession& session) { session.Click(1); });
  EXPECT_EQ(ShowTableListOptions(&options), 0);
  EXPECT_EQ(options.listTables, 1);
  EXPECT_EQ(options.listSynonyms, 1);
  EXPECT_EQ(options.listViews, 0);
  EXPECT_STREQ(options.ownerPattern, "");
  EXPECT_STREQ(options.tableNamePattern, "");
}

TEST_F(TableListOptionsTest, CancelLeavesTheRecordAsItWas) {
  struct Case {
    const char* label;
    platform::posix::DialogDriver driver;
  } const cases[] = {
      {"Cancel",
       [](DialogSession& session) {
         for (int box : kBoxes) session.Check(box, true);
         session.Type(kOwnerPatternEdit, "X%");
         session.Click(2);
       }},
      // A dialog the user closes without a choice is cancelled by the runtime.
      {"closed", [](DialogSession& session) { session.Type(kTableNamePatternEdit, "Y"); }},
  };
  for (const Case& c : cases) {
    TableListOptions options = MakeRecord({0, 1, 0, 1, 0}, "T%", "O%");
    TableListOptions before = options;
    platform::posix::SetDialogDriver(c.driver);
    EXPECT_EQ(ShowTableListOptions(&options), 6) << c.label;
    EXPECT_TRUE(SameBytes(options, before)) << c.label;
  }
}

TEST_F(TableListOptionsTest, DialogThatCannotBeShownCountsAsCancelled) {
  // A resource instance without the template: DialogBoxParamA answers -1.
  Resources().resourceInstance = nullptr;
  bool shown = false;
  platform::posix::SetDialogDriver([&](DialogSession&) { shown = true; });
  TableListOptions options = MakeRecord({1, 1, 1, 1, 1}, "T%", "O%");
  TableListOptions before = options;
  EXPECT_EQ(ShowTableListOptions(&options), 6);
  EXPECT_FALSE(shown);
  EXPECT_TRUE(SameBytes(options, before));
}

TEST_F(TableListOptionsTest, PatternsKeepAtMost127Characters) {
  TableListOptions options = MakeRecord({1, 0, 0, 0, 0}, "", "");
  // A host pattern without a terminator is shown with 128 characters at most.
  std::memset(options.tableNamePattern, 'H', sizeof options.tableNamePattern);
  std::string shownTableText;
  platform::posix::SetDialogDriver([&](DialogSession& session) {
    shownTableText = session.Text(kTableNamePatternEdit);
    session.Type(kOwnerPatternEdit, std::string(200, 'O'));
    session.Click(1);
  });
  EXPECT_EQ(ShowTableListOptions(&options), 0);
  EXPECT_EQ(shownTableText, std::string(128, 'H'));
  EXPECT_EQ(std::string(options.ownerPattern), std::string(127, 'O'));
  EXPECT_EQ(std::string(options.tableNamePattern), std::string(127, 'H'));
}

TEST_F(TableListOptionsTest, PatternCutEndsOnAWholeCharacter) {
  // 100 times "ä" is 200 bytes; 127 bytes would end in the first byte of the 64th, which no
  // name holds: the pattern keeps 63 whole characters.
  std::string umlauts;
  for (int i = 0; i < 100; ++i) umlauts += "\xC3\xA4";
  TableListOptions options = MakeRecord({1, 0, 0, 0, 0}, "", "");
  platform::posix::SetDialogDriver([&](DialogSession& session) {
    session.Type(kTableNamePatternEdit, umlauts);
    session.Type(kOwnerPatternEdit, "x" + umlauts);  // here 127 bytes end on a whole one
    session.Click(1);
  });
  EXPECT_EQ(ShowTableListOptions(&options), 0);
  EXPECT_EQ(std::string(options.tableNamePattern), umlauts.substr(0, 126));
  EXPECT_EQ(std::string(options.ownerPattern), "x" + umlauts.substr(0, 126));
}

TEST_F(TableListOptionsTest, ScriptedUser) {
  platform::posix::SetUiScript(
      testing::ui::Dialog("FETCH_OPTIONS_DLG") + testing::ui::Uncheck(kTablesBox) +
      testing::ui::Check(kProceduresBox) + testing::ui::Type(kTableNamePatternEdit, "Cust%") +
      testing::ui::Click(IDOK));
  TableListOptions options = MakeRecord({1, 0, 0, 0, 0}, "", "DBO");
  EXPECT_EQ(ShowTableListOptions(&options), 0);
  EXPECT_EQ(options.listTables, 0);
  EXPECT_EQ(options.listProcedures, 1);
  EXPECT_STREQ(options.tableNamePattern, "Cust%");
  EXPECT_STREQ(options.ownerPattern, "DBO");
}

}  // namespace
}  // namespace tamarind
