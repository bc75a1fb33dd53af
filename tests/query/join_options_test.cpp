// The join option list: as many options as string 102 says (within what the string ids can
// hold), each with its code and description from the resource instance; released element
// by element.
#include "query/join_options.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/automation.h"
#include "resources/resource_instance.h"
#include "platform/posix/resource_table.h"
#include "support/memory.h"
#include "support/plugin_scope.h"

namespace tamarind {
namespace {

// Four slots more than the largest count, so the slot just past the last option can still be read
// at any count.
constexpr uint16_t kArraySize = kMaxJoinOptions + 4;

class JoinOptionsTest : public ::testing::Test {
 protected:
  // The slots must start as null because TearDown hands the whole array to the free function,
  // including slots that a test never filled. The block count is taken after plugin_ is
  // constructed, so whatever that member holds is part of the baseline.
  void SetUp() override {
    live_ = allocation::LiveBlocks();
    for (JoinOptionEntry*& entry : entries_) entry = nullptr;
  }
  // Frees all slots rather than a test's own count, so a test stopped early by an ASSERT still
  // releases its entries. Failure injection is switched off here for the same reason, and the
  // block count is compared only after the release.
  void TearDown() override {
    FreeJoinOptionInfo(entries_, kArraySize);
    allocation::FailNth(0);
    EXPECT_EQ(allocation::LiveBlocks(), live_);
  }

  // Strings come from a module with `table` as its resources.
  void UseResources(const resources::ResourceTable* table) {
    // Static, so the address stays valid after this function returns.
    static const int anchor = 0;
    Resources().resourceInstance = platform::posix::ModuleOfAddress(&anchor, table);
  }

  testing::BuiltInPluginScope plugin_;
  JoinOptionEntry* entries_[kArraySize];
  int64_t live_ = 0;
};

TEST_F(JoinOptionsTest, BuiltInListOffersEightJoinTypes) {
  // Code 6 is missing, so position and code drift apart: position 3 holds code 7, not 6.
  const struct {
    int16_t code;
    const char* description;
  } expected[] = {
      {3, "=         Equal Join"},       {4, "=(+), *=  Left Outer Join"},
      {5, "(+)=, =*  Right Outer Join"}, {7, ">         Greater Join"},
      {8, "<         Less Join"},        {9, ">=       Greater Or Equal"},
      {10, "<=       Less Or Equal"},    {11, "<>        Not Equal Join"},
  };
  uint16_t count = 0;
  EXPECT_EQ(SQLFetchJoinOptionInfo(entries_, 0, &count, 0), 0);
  ASSERT_EQ(count, 8);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(entries_[i], nullptr);
    EXPECT_EQ(entries_[i]->joinType, expected[i].code);
    EXPECT_STREQ(entries_[i]->description, expected[i].description);
  }
  EXPECT_EQ(entries_[8], nullptr);  // nothing past the count

  EXPECT_EQ(SQLFreeJoinOptionInfo(entries_, count, 0), 0);
  for (JoinOptionEntry* entry : entries_) EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(allocation::LiveBlocks(), live_);
  // The first call left null in each slot, so the same count must now be accepted without freeing
  // anything twice.
  EXPECT_EQ(SQLFreeJoinOptionInfo(entries_, count, 0), 0);  // a second time
}

// A language module decides how many options there are; its count is kept within what
// strings 200 to 399 can describe.
TEST_F(JoinOptionsTest, ResourceModuleChoosesTheCount) {
  struct Case {
    const char* countText;
    uint16_t count;
  };
  // Codes start at string 200 and descriptions at 300, which leaves room for 100 options. "-3"
  // must give 0: squeezed into 16 unsigned bits it would be 65533 and end up at the maximum
  // instead.
  const Case cases[] = {{"5", 5},
                        {"0", 0},
                        {"-3", 0},
                        {"nothing", 0},
                        {"250", kMaxJoinOptions},
                        {"70000", kMaxJoinOptions}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.countText);
    // Six options are described, one more than the "5" case asks for. Its last entry takes strings
    // 204 and 304, and 205 and 305 must stay unused.
    const resources::StringResource strings[] = {{102, c.countText},
                                                 {200, "3"},
                                                 {201, "4"},
                                                 {202, "5"},
                                                 {203, "7"},
                                                 {204, "11"},
                                                 {205, "9"},
                                                 {300, "= Gleichheit"},
                                                 {301, "=(+) Links"},
                                                 {302, "(+)= Rechts"},
                                                 {303, "> Groesser"},
                                                 {304, "<> Ungleich"},
                                                 {305, ">= nicht offen"}};
    const resources::ResourceTable table = {strings, sizeof strings / sizeof strings[0], nullptr,
                                            0};
    UseResources(&table);
    // A value that no case expects, so a count of 0 has to be written by the fetch.
    uint16_t count = 0xBEEF;
    FetchJoinOptionInfo(entries_, &count);
    ASSERT_EQ(count, c.count);
    if (count == 5) {
      EXPECT_EQ(entries_[4]->joinType, 11);
      EXPECT_STREQ(entries_[4]->description, "<> Ungleich");
      EXPECT_EQ(entries_[5], nullptr);
    }
    for (uint16_t i = 0; i < count; ++i) ASSERT_NE(entries_[i], nullptr) << i;
    if (count == kMaxJoinOptions) {  // options without strings: code 0, no description
      // Position 99 is the last one and would use strings 299 and 399, which the table lacks.
      EXPECT_EQ(entries_[99]->joinType, 0);
      EXPECT_STREQ(entries_[99]->description, "");
    }
    FreeJoinOptionInfo(entries_, count);
    EXPECT_EQ(allocation::LiveBlocks(), live_);
  }
}

TEST_F(JoinOptionsTest, DescriptionIsCutToItsField) {
  const std::string longText(400, 'x');
  const resources::StringResource strings[] = {{102, "1"}, {200, "3"}, {300, longText.c_str()}};
  const resources::ResourceTable table = {strings, 3, nullptr, 0};
  UseResources(&table);
  uint16_t count = 0;
  FetchJoinOptionInfo(entries_, &count);
  ASSERT_EQ(count, 1);
  // Building the string reads up to the terminator, so this also checks that the cut text is
  // terminated.
  EXPECT_EQ(std::string(entries_[0]->description), longText.substr(0, 254));
}

TEST_F(JoinOptionsTest, EntryThatCannotBeAllocatedStaysNullAndCounts) {
  // First, middle and last of the eight entries. This relies on the fetch making one allocation
  // per entry and no others, so that allocation n belongs to position n - 1.
  for (uint64_t n : {1, 3, 8}) {
    SCOPED_TRACE(n);
    allocation::FailNth(n);
    uint16_t count = 0;
    EXPECT_EQ(SQLFetchJoinOptionInfo(entries_, 0, &count, 0), 0);
    // Disarmed straight after the fetch, so that the failure cannot strike later steps.
    allocation::FailNth(0);
    ASSERT_EQ(count, 8);
    for (uint16_t i = 0; i < 8; ++i) {
      // With n = 3 only position 2 may be null.
      EXPECT_EQ(entries_[i] == nullptr, i == n - 1) << i;
    }
    if (n == 3) {
      EXPECT_EQ(entries_[3]->joinType, 7);  // the loop went on
    }
    // The release has to step over the hole and still free the entries after it; with n = 1 the
    // hole is the very first slot.
    EXPECT_EQ(SQLFreeJoinOptionInfo(entries_, count, 0), 0);
    EXPECT_EQ(allocation::LiveBlocks(), live_);
  }
}

}  // namespace
}  // namespace tamarind
