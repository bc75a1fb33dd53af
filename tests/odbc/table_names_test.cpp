// Splitting, quoting and recognising table and procedure names.
#include "odbc/table_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/memory.h"

namespace tamarind {
namespace {

// Expected parts; null stands for an absent part.
struct SplitCase {
  const char* text;
  // Nonzero lets a '.' part the owner from the name. With 0 the '.' stays in the name unless it is
  // also the usable separator: "scott.emp!sales" then gives the name "scott.emp".
  int16_t ownerUsable;
  int16_t qualifierUsable;
  // Matters only together with qualifierUsable: "a.b!c" with this flag set but no usable qualifier
  // still splits just at the '.', into "a" and "b!c".
  int16_t qualifierAtEnd;
  // Stands between the qualifier and the rest. The owner is parted from the name by '.' whatever
  // this holds, and an empty separator means no qualifier can be found.
  const char* separator;
  const char* name;
  const char* owner;
  const char* qualifier;
};

// Shared by the tests of TableNameParts and SplitTableName, so a row added here must hold for
// both. To trace one row, "a.b.c.d" with the qualifier in front loses "d" at the last '.', then
// "a.b.c" is split at its last separator into the qualifier "a.b" and the owner "c".
const SplitCase kSplitCases[] = {
    // Qualifier usable and at the end (a database link after the table name).
    {"scott.emp!sales", 1, 1, 1, "!", "emp", "scott", "sales"},
    {"emp", 1, 1, 1, "!", "emp", nullptr, nullptr},
    {"scott.emp", 1, 1, 1, "!", "emp", "scott", nullptr},
    {"emp!sales", 1, 1, 1, "!", "emp", nullptr, "sales"},
    {"scott.emp@link.world", 1, 1, 1, "@", "emp", "scott", "link.world"},
    {"a!b!c", 1, 1, 1, "!", "a!b", nullptr, "c"},
    {"scott.emp.link", 1, 1, 1, ".", "emp", "scott", "link"},
    {"scott.emp!sales", 0, 1, 1, "!", "scott.emp", nullptr, "sales"},
    {"emp!", 1, 1, 1, "!", "emp", nullptr, ""},
    // Qualifier usable in front, with owners: the name is split off at the last '.' first.
    {"q.o.t", 1, 1, 0, ".", "t", "o", "q"},
    {"o.t", 1, 1, 0, ".", "t", "o", nullptr},
    {"t", 1, 1, 0, ".", "t", nullptr, nullptr},
    {"a.b.c.d", 1, 1, 0, ".", "d", "c", "a.b"},
    {"db!dbo.emp", 1, 1, 0, "!", "emp", "dbo", "db"},
    {"db!emp", 1, 1, 0, "!", "emp", nullptr, "db"},
    {"db@dbo.emp", 1, 1, 0, "@", "emp", "dbo", "db"},
    {"db!.emp", 1, 1, 0, "!", "emp", "", "db"},
    {"!emp", 1, 1, 0, "!", "emp", nullptr, ""},
    // Qualifier usable in front, no owners.
    {"db.emp", 0, 1, 0, ".", "emp", nullptr, "db"},
    {"a.b.c", 0, 1, 0, ".", "c", nullptr, "a.b"},
    {"db!emp", 0, 1, 0, "!", "emp", nullptr, "db"},
    {"x@y@z", 0, 1, 0, "@", "z", nullptr, "x@y"},
    {"db.emp", 0, 1, 0, "", "db.emp", nullptr, nullptr},
    // The search restarts after each match, so a separator's matches never overlap.
    {"a...b", 0, 1, 0, "..", ".b", nullptr, "a"},
    // No qualifiers; qualifierAtEnd alone changes nothing.
    {"a.b.c", 1, 0, 0, ".", "c", "a.b", nullptr},
    {"a.b.c", 0, 0, 0, ".", "a.b.c", nullptr, nullptr},
    {"a.b!c", 1, 0, 1, "!", "b!c", "a", nullptr},
    {"db!emp", 0, 0, 0, "!", "db!emp", nullptr, nullptr},
    {"", 1, 1, 0, ".", "", nullptr, nullptr},
};

// The flags and the separator belong in the label because the text alone does not identify a row:
// "db!emp" occurs three times with different flags and different parts.
std::string Describe(const SplitCase& c) {
  return std::string(c.text) + " owner=" + std::to_string(c.ownerUsable) +
         " qualifier=" + std::to_string(c.qualifierUsable) +
         " atEnd=" + std::to_string(c.qualifierAtEnd) + " separator=" + c.separator;
}

// Keeps an absent part (null) apart from one that was found empty (""), which a comparison of text
// with "" for both would blur. "emp" must give a null qualifier, "emp!" an empty one.
void ExpectPart(const char* actual, const char* expected, const char* what) {
  if (expected == nullptr) {
    EXPECT_EQ(actual, nullptr) << what;
  } else {
    // The ASSERT leaves just this helper, so the caller goes on to check the remaining parts. It
    // also requires the helper to return void.
    ASSERT_NE(actual, nullptr) << what;
    EXPECT_STREQ(actual, expected) << what;
  }
}

class TableNamesTest : public ::testing::Test {
 protected:
  // The armed failure is not part of the fixture object, so it would outlive a test that ends
  // early or does not disarm it, and would strike an allocation of the next test.
  void TearDown() override { allocation::FailNth(0); }
};

TEST_F(TableNamesTest, TableNamePartsSplitsByTheFourCases) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(Describe(c));
    TableNameParts parts(c.text, c.ownerUsable, c.qualifierUsable, c.qualifierAtEnd, c.separator);
    EXPECT_EQ(parts.errorFlag(), 0);
    EXPECT_EQ(parts.isProcedure(), 0);
    ExpectPart(parts.name(), c.name, "name");
    ExpectPart(parts.owner(), c.owner, "owner");
    ExpectPart(parts.qualifier(), c.qualifier, "qualifier");
    // An empty part that was found still counts as present for the catalog calls.
    EXPECT_EQ(parts.ownerLength(), c.owner != nullptr ? SQL_NTS : 0);
    // For "!emp" the qualifier is "" and the length SQL_NTS; for "t" the qualifier is null and the
    // length 0.
    EXPECT_EQ(parts.qualifierLength(), c.qualifier != nullptr ? SQL_NTS : 0);
  }
}

// The caller's buffers cannot express null, so absent and empty parts look the same here: "emp"
// and "emp!" both leave the qualifier "". Code that must tell them apart needs TableNameParts.
TEST_F(TableNamesTest, SplitTableNameGivesTheSamePartsWithEmptyForAbsent) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(Describe(c));
    // The buffers start with text so that a part the function fails to set shows up as "junk"
    // instead of passing as empty.
    char name[kTableNamePartSize] = "junk";
    char owner[kTableNamePartSize] = "junk";
    char qualifier[kTableNamePartSize] = "junk";
    SplitTableName(c.text, name, owner, qualifier, c.ownerUsable, c.qualifierUsable,
                   c.qualifierAtEnd, c.separator);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(owner, c.owner != nullptr ? c.owner : "");
    EXPECT_STREQ(qualifier, c.qualifier != nullptr ? c.qualifier : "");
  }
}

// Null input is not an error: the name becomes an empty string while owner and qualifier remain
// absent, just as for the text "".
TEST_F(TableNamesTest, NullNameAndSeparatorAreTakenAsEmpty) {
  TableNameParts parts(nullptr, 1, 1, 0, nullptr);
  EXPECT_EQ(parts.errorFlag(), 0);
  ExpectPart(parts.name(), "", "name");
  EXPECT_EQ(parts.owner(), nullptr);
  EXPECT_EQ(parts.qualifier(), nullptr);

  // Without a separator the qualifier cannot be split off even though it is usable, so all that
  // precedes the last '.' becomes the owner. With "." as separator, a name of this shape such as
  // "q.o.t" gives the owner "o" and the qualifier "q".
  TableNameParts noSeparator("db.dbo.emp", 1, 1, 0, nullptr);
  ExpectPart(noSeparator.name(), "emp", "name");
  ExpectPart(noSeparator.owner(), "db.dbo", "owner");
  EXPECT_EQ(noSeparator.qualifier(), nullptr);

  char name[kTableNamePartSize] = "junk";
  char owner[kTableNamePartSize] = "junk";
  char qualifier[kTableNamePartSize] = "junk";
  SplitTableName(nullptr, name, owner, qualifier, 1, 1, 0, nullptr);
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(owner, "");
  EXPECT_STREQ(qualifier, "");
}

struct ProcCase {
  const char* text;
  int16_t ownerUsable;
  int16_t qualifierUsable;
  int16_t qualifierAtEnd;
  const char* separator;
  // Expected flag, 1 when the name part had the procedure form and was unwrapped. In that case the
  // name below is the text inside the parentheses.
  int32_t isProcedure;
  const char* name;
  const char* owner;
  const char* qualifier;
};

// The split comes first and only the resulting name part is tested for the procedure form. It
// matches when the text before its first '(' ends in "proc" in any case, so "MyProc(x)" qualifies
// and "Procedure(x)" does not. "db!dbo.Proc(x)" first yields "db", "dbo" and "Proc(x)", and the
// last is then unwrapped to "x".
TEST_F(TableNamesTest, TableNamePartsUnwrapsTheProcedureForm) {
  const ProcCase kCases[] = {
      {"Proc(GetSales)", 1, 0, 0, ".", 1, "GetSales", nullptr, nullptr},
      {"proc(x)", 1, 0, 0, ".", 1, "x", nullptr, nullptr},
      {"pRoC(x)", 1, 0, 0, ".", 1, "x", nullptr, nullptr},
      {"MyProc(x)", 1, 0, 0, ".", 1, "x", nullptr, nullptr},
      {"Sales(x)", 1, 0, 0, ".", 0, "Sales(x)", nullptr, nullptr},
      {"(x)", 1, 0, 0, ".", 0, "(x)", nullptr, nullptr},
      {"Pro(x)", 1, 0, 0, ".", 0, "Pro(x)", nullptr, nullptr},
      {"Procedure(x)", 1, 0, 0, ".", 0, "Procedure(x)", nullptr, nullptr},
      {"dbo.Proc(GetSales)", 1, 0, 0, ".", 1, "GetSales", "dbo", nullptr},
      // The '.' inside the parentheses splits there; "b" is no procedure form.
      {"Proc(a.b)", 1, 0, 0, ".", 0, "b", "Proc(a", nullptr},
      {"Proc(a.b)", 0, 0, 0, ".", 1, "a.b", nullptr, nullptr},
      {"Proc(GetSales", 1, 0, 0, ".", 1, "GetSales", nullptr, nullptr},
      {"Proc(GetSales)x", 1, 0, 0, ".", 1, "GetSales", nullptr, nullptr},
      {"Proc(a)(b)", 1, 0, 0, ".", 1, "a", nullptr, nullptr},
      {"Proc()", 1, 0, 0, ".", 1, "", nullptr, nullptr},
      {"db!dbo.Proc(x)", 1, 1, 0, "!", 1, "x", "dbo", "db"},
      {"db!Proc(x)", 1, 1, 0, "!", 1, "x", nullptr, "db"},
      {"scott.Proc(x)@link", 1, 1, 1, "@", 1, "x", "scott", "link"},
      {"db.Proc(x)", 0, 1, 0, ".", 1, "x", nullptr, "db"},
  };
  for (const ProcCase& c : kCases) {
    // The owner flag is in the label because "Proc(a.b)" appears twice and differs only in that
    // flag.
    SCOPED_TRACE(std::string(c.text) + " owner=" + std::to_string(c.ownerUsable));
    TableNameParts parts(c.text, c.ownerUsable, c.qualifierUsable, c.qualifierAtEnd, c.separator);
    EXPECT_EQ(parts.errorFlag(), 0);
    EXPECT_EQ(parts.isProcedure(), c.isProcedure);
    ExpectPart(parts.name(), c.name, "name");
    ExpectPart(parts.owner(), c.owner, "owner");
    ExpectPart(parts.qualifier(), c.qualifier, "qualifier");
  }
}

TEST_F(TableNamesTest, ProcFormHelpersOnTheirOwn) {
  EXPECT_FALSE(IsProcForm(nullptr));
  EXPECT_FALSE(IsProcForm("Proc"));
  // Neither a closing parenthesis nor a word starting with "proc" is required: the four characters
  // before the '(' decide, ignoring case.
  EXPECT_TRUE(IsProcForm("xPROC(y"));
  EXPECT_FALSE(IsProcForm("Sales(Proc(x))"));  // only the first '(' counts

  EXPECT_EQ(ExtractProcName("Proc(a)b"), "a");
  EXPECT_EQ(ExtractProcName("Proc(a"), "a");
  // The name runs from the first '(' to the first ')' after it, without matching nested pairs, so
  // the inner ')' ends it and "c)" is dropped.
  EXPECT_EQ(ExtractProcName("Proc(a(b)c)"), "a(b");
  // Without a '(' there is nothing to extract, and the result is empty, as it is for null.
  EXPECT_EQ(ExtractProcName("abc"), "");
  EXPECT_EQ(ExtractProcName(nullptr), "");
  const char* text = "Proc(abc)";
  // "Proc(" is five characters, hence the offset. The view is valid only as long as the text it
  // points into, and its end is given by its size, because a ')' and not a terminator follows
  // "abc".
  EXPECT_EQ(ExtractProcName(text).data(), text + 5);  // a view into the text, not a copy
}

// Overlong parts are cut without any error being reported. One byte of each buffer is kept for the
// terminator, so at most kTableNamePartSize - 1 characters survive.
TEST_F(TableNamesTest, SplitTableNameCutsLongPartsToFitItsBuffers) {
  std::string longOwner(300, 'o');
  std::string longName(300, 'n');
  char name[kTableNamePartSize];
  char owner[kTableNamePartSize];
  char qualifier[kTableNamePartSize];
  // The joined string is a temporary that lives until the call returns. That is enough, because
  // the parts are copied into the caller's buffers.
  SplitTableName((longOwner + "." + longName).c_str(), name, owner, qualifier, 1, 0, 0, ".");
  EXPECT_EQ(std::string(name), longName.substr(0, kTableNamePartSize - 1));
  EXPECT_EQ(std::string(owner), longOwner.substr(0, kTableNamePartSize - 1));
  EXPECT_STREQ(qualifier, "");

  // The longest part that fits whole. With all flags 0 the entire text is the name, so a cut one
  // character too early would show here.
  std::string exact(kTableNamePartSize - 1, 'x');
  SplitTableName(exact.c_str(), name, owner, qualifier, 0, 0, 0, "");
  EXPECT_EQ(std::string(name), exact);
}

TEST_F(TableNamesTest, SplitTableNameLeavesAllEmptyWithoutItsWorkingCopy) {
  int64_t live = allocation::LiveBlocks();
  char name[kTableNamePartSize] = "junk";
  char owner[kTableNamePartSize] = "junk";
  char qualifier[kTableNamePartSize] = "junk";
  // The working copy is the first allocation, so this makes it fail. The text has all three parts,
  // which means any splitting that still took place would leave visible text in a buffer.
  allocation::FailNth(1);
  SplitTableName("db!dbo.emp", name, owner, qualifier, 1, 1, 0, "!");
  // Proves that the failure was really met; otherwise the checks below would not be testing the
  // failing path.
  EXPECT_TRUE(allocation::InjectedFailureHappened());
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(owner, "");
  EXPECT_STREQ(qualifier, "");
  EXPECT_EQ(allocation::LiveBlocks(), live);
}

// Every allocation of construction fails in turn: the working copy, each part and the
// unwrapped procedure name.
TEST_F(TableNamesTest, TableNamePartsFailsCleanlyAtEveryAllocation) {
  const char* kText = "db!dbo.Proc(GetSales)";
  int64_t live = allocation::LiveBlocks();
  uint64_t n = 1;
  // The loop has no bound of its own. It ends at the first n that exceeds the number of
  // allocations made by the constructor, since the construction then completes without the
  // injected failure.
  for (;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    allocation::FailNth(n);
    {
      // The inner block ends the object's life before the count after it, so that count also
      // covers the destructor.
      TableNameParts parts(kText, 1, 1, 0, "!");
      if (!allocation::InjectedFailureHappened()) {
        // Here the nth failure is still pending, as the constructor made fewer than n allocations.
        // It is disarmed before anything else can allocate and run into it.
        allocation::FailNth(0);
        EXPECT_EQ(parts.errorFlag(), 0);
        EXPECT_EQ(parts.isProcedure(), 1);
        ExpectPart(parts.name(), "GetSales", "name");
        ExpectPart(parts.owner(), "dbo", "owner");
        ExpectPart(parts.qualifier(), "db", "qualifier");
        // The three blocks are the name, the owner and the qualifier, still held by the live
        // object.
        EXPECT_EQ(allocation::LiveBlocks(), live + 3);  // the working copy is gone
        break;
      }
      // Failure is all or nothing. At n = 4 the qualifier and the owner have already been
      // allocated when the name fails, yet no part may remain, and the procedure flag stays 0
      // although the text has that form.
      EXPECT_EQ(parts.errorFlag(), 1);
      EXPECT_EQ(parts.isProcedure(), 0);
      EXPECT_EQ(parts.name(), nullptr);
      EXPECT_EQ(parts.owner(), nullptr);
      EXPECT_EQ(parts.qualifier(), nullptr);
      EXPECT_EQ(parts.ownerLength(), 0);
      EXPECT_EQ(parts.qualifierLength(), 0);
      // Counted while the object still exists, so the constructor itself must have freed the
      // earlier parts and not left them to the destructor.
      EXPECT_EQ(allocation::LiveBlocks(), live);
    }
    EXPECT_EQ(allocation::LiveBlocks(), live);
  }
  EXPECT_EQ(n, 5u);  // working copy, qualifier, owner, name, then success
  EXPECT_EQ(allocation::LiveBlocks(), live);
}

// Release gives back the memory but not what was learnt about the name: isProcedure() can still be
// asked afterwards, whereas the lengths fall back to 0 along with the parts.
TEST_F(TableNamesTest, ReleaseFreesThePartsAndKeepsTheFlags) {
  int64_t live = allocation::LiveBlocks();
  TableNameParts parts("scott.Proc(x)!link", 1, 1, 1, "!");
  ASSERT_NE(parts.name(), nullptr);
  parts.Release();
  EXPECT_EQ(parts.name(), nullptr);
  EXPECT_EQ(parts.owner(), nullptr);
  EXPECT_EQ(parts.qualifier(), nullptr);
  EXPECT_EQ(parts.ownerLength(), 0);
  EXPECT_EQ(parts.qualifierLength(), 0);
  EXPECT_EQ(parts.isProcedure(), 1);
  EXPECT_EQ(allocation::LiveBlocks(), live);
  parts.Release();  // a second release (and the destructor) find nothing to free
  EXPECT_EQ(allocation::LiveBlocks(), live);
}

struct ComposeCase {
  const char* quote;
  // Null or empty leaves out the qualifier together with its separator; the owner below is
  // likewise left out with its '.'. The name has no such rule: with a quote set, a null name still
  // yields an empty quoted pair.
  const char* qualifier;
  const char* separator;
  int16_t qualifierAtEnd;
  const char* owner;
  const char* name;
  const char* expected;
};

// The separator joins only the qualifier, before or after the rest, while owner and name are
// joined by '.'. Each part is quoted by itself and a quote inside it is doubled as a unit: with
// the quote "ab", the name "xaaby" contains it once, becomes "xaababy" and is then wrapped to
// "abxaababyab".
TEST_F(TableNamesTest, ComposeQuotesAndJoinsInBothOrders) {
  const ComposeCase kCases[] = {
      {"\"", "sales", "!", 1, "scott", "emp", "\"scott\".\"emp\"!\"sales\""},
      {"\"", "sales", "!", 1, "", "emp", "\"emp\"!\"sales\""},
      {"\"", "", "!", 1, "scott", "emp", "\"scott\".\"emp\""},
      {"\"", "", "!", 1, "", "emp", "\"emp\""},
      {"\"", "db", ".", 0, "dbo", "emp", "\"db\".\"dbo\".\"emp\""},
      {"\"", "db", "!", 0, "", "emp", "\"db\"!\"emp\""},
      {"\"", "", ".", 0, "dbo", "emp", "\"dbo\".\"emp\""},
      {"\"", "", ".", 0, "", "emp", "\"emp\""},
      {"`", "db", "@", 0, "o", "t", "`db`@`o`.`t`"},
      {"\"", nullptr, ".", 0, nullptr, nullptr, "\"\""},
      // An empty quote joins the parts bare.
      {"", "db", ".", 0, "dbo", "emp", "db.dbo.emp"},
      {"", "link", "@", 1, "scott", "emp", "scott.emp@link"},
      {nullptr, "", "", 0, "", "a\"b", "a\"b"},
      // A quote inside a part is doubled, in every part.
      {"\"", "", "", 0, "", "a\"b", "\"a\"\"b\""},
      {"\"", "", "", 0, "", "\"", "\"\"\"\""},
      {"\"", "", "", 0, "", "\"x\"", "\"\"\"x\"\"\""},
      {"\"", "d\"b", "!", 0, "o\"", "t", "\"d\"\"b\"!\"o\"\"\".\"t\""},
      {"\"", "q\"", "@", 1, "\"o", "t", "\"\"\"o\".\"t\"@\"q\"\"\""},
      {"`", "", "", 0, "", "a`b\"c", "`a``b\"c`"},
      {"ab", "", "", 0, "", "xaaby", "abxaababyab"},
  };
  for (const ComposeCase& c : kCases) {
    SCOPED_TRACE(c.expected);
    char output[128];
    size_t length = ComposeQualifiedName(output, sizeof output, c.quote, c.qualifier, c.separator,
                                         c.qualifierAtEnd, c.owner, c.name);
    EXPECT_STREQ(output, c.expected);
    EXPECT_EQ(length, std::strlen(c.expected));
    // A null buffer of size 0 is a measuring call: it returns the same length, terminator not
    // included, so a buffer for the full text needs one byte more.
    EXPECT_EQ(ComposeQualifiedName(nullptr, 0, c.quote, c.qualifier, c.separator, c.qualifierAtEnd,
                                   c.owner, c.name),
              length);
  }
}

TEST_F(TableNamesTest, ComposeNeverWritesPastItsBuffer) {
  const std::string kFull = "\"db\".\"dbo\".\"emp\"";
  // The full text has 16 characters, so the sizes run from 0 to 17, the first that holds it with
  // its terminator.
  for (size_t size = 0; size <= kFull.size() + 1; ++size) {
    SCOPED_TRACE("size " + std::to_string(size));
    // The four extra bytes lie beyond the size passed in and must keep their '#'. They also keep
    // data() pointing at real storage when the size is 0.
    std::vector<char> buffer(size + 4, '#');
    size_t length = ComposeQualifiedName(buffer.data(), size, "\"", "db", ".", 0, "dbo", "emp");
    EXPECT_EQ(length, kFull.size());
    if (size > 0) {
      // A cut result is still terminated: size 1 gives "", and size 5 gives the first four
      // characters. Size 0 is excluded because not even a terminator is written then.
      EXPECT_EQ(std::string(buffer.data()), kFull.substr(0, size - 1));
    }
    for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << i;
  }
}

TEST_F(TableNamesTest, AppendWritesAfterTheExistingText) {
  char sql[64] = "SELECT * FROM ";
  // The size is that of the whole buffer, not of the room left, and the returned length includes
  // the text that was already there.
  size_t length = AppendQualifiedName(sql, sizeof sql, "scott.emp!sales", "\"", 1, 1, 1, "!");
  EXPECT_STREQ(sql, "SELECT * FROM \"scott\".\"emp\"!\"sales\"");
  EXPECT_EQ(length, std::strlen(sql));

  // With no flags and no separator the whole text is one quoted name (column names).
  char column[32] = "t.";
  AppendQualifiedName(column, sizeof column, "a.b!c", "\"", 0, 0, 0, "");
  EXPECT_STREQ(column, "t.\"a.b!c\"");

  char three[64] = "";
  AppendQualifiedName(three, sizeof three, "q.o.t", "`", 1, 1, 0, ".");
  EXPECT_STREQ(three, "`q`.`o`.`t`");

  // A null destination counts as empty text, so the result is the length of the quoted name alone,
  // here 7.
  EXPECT_EQ(AppendQualifiedName(nullptr, 0, "o.t", "\"", 1, 0, 0, "."), std::strlen("\"o\".\"t\""));
}

TEST_F(TableNamesTest, AppendCutsToItsBufferAndReportsTheNeededLength) {
  char small[12] = "FROM ";
  // The return value is the length the full text would have, 5 + 5 + 1 + 11 = 22, so a result not
  // below the buffer size tells the caller that the text was cut. The 12 bytes hold 11 characters
  // and the terminator.
  size_t length = AppendQualifiedName(small, sizeof small, "dbo.employees", "\"", 1, 0, 0, ".");
  EXPECT_EQ(length, std::strlen("FROM \"dbo\".\"employees\""));
  EXPECT_STREQ(small, "FROM \"dbo\".");

  // A destination already full to its last byte, unterminated: nothing is written or read
  // past it.
  char full[4] = {'a', 'b', 'c', 'd'};
  // With no terminator inside the buffer the existing text counts as all 4 bytes, and the quoted
  // "t" would add 3.
  EXPECT_EQ(AppendQualifiedName(full, sizeof full, "t", "\"", 0, 0, 0, ""), 4u + 3u);
  EXPECT_EQ(std::string(full, 4), "abcd");
}

// The estimate is an upper bound of what AppendQualifiedName writes for the same name and
// flags, over every short name made of name characters, separators and quotes, and over
// names made entirely of quotes.
TEST_F(TableNamesTest, LengthEstimateNeverUnderestimates) {
  // Chosen to hit the quotes and separators below, including the two-character ones: 'a' and 'b'
  // can form the quote "ab", and two ':' form the separator "::".
  const char kAlphabet[] = {'a', 'b', '.', '!', '@', '"', ':'};
  std::vector<std::string> names = {""};
  for (size_t from = 0, length = 1; length <= 4; ++length) {
    // The end is fixed before the inner loop because names grows inside it. Each pass extends only
    // the names of the previous length, from..to, giving 1 + 7 + 49 + 343 + 2401 = 2801 names up
    // to length 4.
    size_t to = names.size();
    for (size_t i = from; i < to; ++i) {
      for (char c : kAlphabet) names.push_back(names[i] + c);
    }
    from = to;
  }
  // Names made of quotes are the worst case for the estimate, as every character is doubled: 300
  // of them become 600, plus the enclosing pair.
  for (size_t count : {1, 2, 10, 254, 255, 256, 300}) names.push_back(std::string(count, '"'));
  names.push_back(std::string(100, '"') + "." + std::string(100, '"') + "!" +
                  std::string(100, '"'));
  names.push_back("\"\".\"\"@\"\"");

  const char* kQuotes[] = {"", "\"", "ab", "\"\""};
  const char* kSeparators[] = {".", "!", "@", "", "::"};
  std::vector<char> buffer;
  for (const std::string& name : names) {
    for (const char* quote : kQuotes) {
      for (const char* separator : kSeparators) {
        // The three low bits are the three flags, so 0 to 7 covers all combinations; 5, for
        // instance, means owner usable, qualifier not usable, qualifier at the end.
        for (int flags = 0; flags < 8; ++flags) {
          int16_t ownerUsable = flags & 1;
          int16_t qualifierUsable = (flags >> 1) & 1;
          int16_t qualifierAtEnd = (flags >> 2) & 1;
          // The estimate receives neither the separator nor qualifierAtEnd, so one value has to be
          // enough for every choice of both in these loops.
          int32_t estimate =
              QualifiedNameLengthEstimate(name.c_str(), quote, ownerUsable, qualifierUsable);
          buffer.assign(static_cast<size_t>(estimate) + 1, '#');
          // The append looks for the end of the existing text, so the destination must start as an
          // empty string; filled with '#' alone it would count as full.
          buffer[0] = '\0';
          size_t actual =
              AppendQualifiedName(buffer.data(), buffer.size(), name.c_str(), quote, ownerUsable,
                                  qualifierUsable, qualifierAtEnd, separator);
          // The append returns the needed length even when it cuts, so an estimate that is too
          // small is seen here and not hidden by the cut. ASSERT stops at the first bad
          // combination instead of reporting many of the roughly 450,000.
          ASSERT_LE(actual, static_cast<size_t>(estimate))
              << name << " quote=" << quote << " separator=" << separator << " flags=" << flags;
          // Confirms that a buffer of estimate + 1 bytes took the whole text without a cut.
          ASSERT_EQ(std::strlen(buffer.data()), actual);
        }
      }
    }
  }
}

TEST_F(TableNamesTest, LengthEstimateValues) {
  EXPECT_EQ(QualifiedNameLengthEstimate("db.dbo.emp", "", 1, 1), 10);
  // Every character might be a quote and be doubled, and each of the three possible parts needs a
  // pair of quotes: 20 + 6 = 26, against 16 really needed here. Without a quote nothing is added,
  // as the line above shows.
  EXPECT_EQ(QualifiedNameLengthEstimate("db.dbo.emp", "\"", 1, 1), 2 * 10 + 2 * 3);
  EXPECT_EQ(QualifiedNameLengthEstimate("emp", "\"", 0, 0), 2 * 3 + 2);
  EXPECT_EQ(QualifiedNameLengthEstimate(nullptr, nullptr, 1, 1), 0);
  // The bound is reached: a lone quote character quoted and doubled is four characters.
  EXPECT_EQ(QualifiedNameLengthEstimate("\"", "\"", 0, 0), 4);
  EXPECT_EQ(AppendQualifiedName(nullptr, 0, "\"", "\"", 0, 0, 0, ""), 4u);
}

// The name must begin with a letter, ':' and '\', optionally after a '['. An opening '[' requires
// a closing ']' at the end, but a stray ']' without it does no harm. A drive without the backslash
// and a network path are not recognised.
TEST_F(TableNamesTest, IsFilePathRecognisesDrivePaths) {
  const struct {
    const char* name;
    int16_t expected;
  } kCases[] = {
      {"C:\\DATA\\EMP.DBF", 1},
      {"[C:\\DATA]", 1},
      {"C:\\", 1},
      {"[C:\\]", 1},
      {"DATA\\EMP", 0},
      {"C:EMP", 0},
      {"C:", 0},
      {"[C:]", 0},
      {"[C:\\DATA", 0},
      {"C:\\DATA]", 1},
      {"\\\\srv\\d", 0},
      {"emp", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsFilePath(c.name), c.expected) << (c.name != nullptr ? c.name : "(null)");
  }
}

// Only the space character is trimmed, so a tab stops the trimming: "ab \t " loses its last space
// and keeps the one before the tab.
TEST_F(TableNamesTest, TrimsRemoveOnlySpaces) {
  const struct {
    const char* text;
    const char* leading;
    const char* trailing;
  } kCases[] = {
      {"   ab", "ab", "   ab"},
      {"ab  ", "ab  ", "ab"},
      {"   ", "", ""},
      {" a b ", "a b ", " a b"},
      {"\tab\t", "\tab\t", "\tab\t"},
      {"ab \t ", "ab \t ", "ab \t"},
      {"", "", ""},
      {"ab", "ab", "ab"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("[") + c.text + "]");
    // The trims work in place, so each gets a fresh writable copy and the second does not see the
    // result of the first.
    std::string leading = c.text;
    TrimLeadingBlanks(leading.data());
    // Compared as C strings because the trim moves the terminator, while the std::string keeps its
    // old size and would still include the leftover characters.
    EXPECT_STREQ(leading.c_str(), c.leading);
    std::string trailing = c.text;
    TrimTrailingBlanks(trailing.data());
    EXPECT_STREQ(trailing.c_str(), c.trailing);
  }
  // Null must be accepted and do nothing; the test passes simply by getting through both calls.
  TrimLeadingBlanks(nullptr);
  TrimTrailingBlanks(nullptr);
}

}  // namespace
}  // namespace tamarind
