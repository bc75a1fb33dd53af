// Field information on each real driver: the same table ("Order Lines") described from the
// catalog, with the driver differences written as expectations. On MariaDB every character
// column comes as a Unicode type (-8, -9, -10); they map like CHAR, VARCHAR and LONGVARCHAR,
// so a TEXT column is a memo, not a string cut to 255 characters.
//
// Both servers give the catalog's LENGTH of a character column in bytes of their UTF-8 form,
// four per character: a VARCHAR(40) is a string of 160 bytes and its terminator, which holds
// any 40 characters without cutting one in two.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "catalog/data_file.h"
#include "catalog/field_info.h"
#include "odbc/driver_fixture.h"

namespace tamarind::testing {
namespace {

struct Expected {
  int16_t sqlType;
  int16_t hostType;
  int16_t hostLength;
};

struct FieldInfoCase {
  Driver driver;
  const char* tableName;  // as the table name list gives it
  std::map<std::string, Expected> fields;
};

class FieldInfoDriversTest : public DriverFixture<FieldInfoCase> {};

TEST_P(FieldInfoDriversTest, OrderLinesAsEachDriverDescribesThem) {
  ASSERT_EQ(ConnectWithPassword(), 0) << errorText_;
  DataFile* dataFile = nullptr;
  ASSERT_EQ(OpenDataFile(connection_, nullptr, GetParam().tableName, 1, false, &dataFile,
                         errorText_), 0) << errorText_;
  DataFileInfo* info = nullptr;
  ASSERT_EQ(FetchDataFileInfo(dataFile, &info, errorText_), 0) << errorText_;
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->tableAlias, "Order_Lines");
  std::map<std::string, Expected> seen;
  for (uint16_t i = 0; i < info->fieldCount; ++i) {
    const FieldDescriptor& f = info->fields[i];
    seen[f.name] = {f.sqlType, f.hostType, f.hostLength};
  }
  for (const auto& [name, expected] : GetParam().fields) {
    ASSERT_TRUE(seen.count(name)) << name;
    EXPECT_EQ(seen[name].sqlType, expected.sqlType) << name;
    EXPECT_EQ(seen[name].hostType, expected.hostType) << name;
    EXPECT_EQ(seen[name].hostLength, expected.hostLength) << name;
  }
  FreeDataFileInfo(&info);
  CloseDataFile(&dataFile);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, FieldInfoDriversTest,
    ::testing::Values(
        FieldInfoCase{Driver::kSqlite,
                      "Order Lines",
                      {{"LineId", {4, 4, 4}}, {"Note", {-1, 13, 10}}, {"Ordered", {9, 9, 4}}}},
        FieldInfoCase{Driver::kPostgres,
                      "public.Order Lines",
                      {{"LineId", {4, 4, 4}},
                       {"Address", {-1, 13, 10}},  // VARCHAR over 255: long text
                       {"Note", {-1, 13, 10}},
                       {"Ordered", {9, 9, 4}},
                       {"Picture", {-4, 14, 10}}}},
        FieldInfoCase{Driver::kMariaDb,
                      "Order Lines",
                      {{"LineId", {4, 4, 4}},
                       {"Address", {-9, 13, 10}},  // VARCHAR(300): a memo
                       {"Note", {-10, 13, 10}},    // TEXT: a memo, not a cut string
                       {"Ordered", {9, 9, 4}},
                       {"Picture", {-4, 14, 10}}}}),
    DriverTestName());

TEST_P(FieldInfoDriversTest, ShortCharacterColumnsAreStrings) {
  ASSERT_EQ(ConnectWithPassword(), 0) << errorText_;
  const char* customers = driver() == Driver::kPostgres ? "public.Customers" : "Customers";
  DataFile* dataFile = nullptr;
  ASSERT_EQ(OpenDataFile(connection_, nullptr, customers, 1, false, &dataFile, errorText_), 0);
  DataFileInfo* info = nullptr;
  ASSERT_EQ(FetchDataFileInfo(dataFile, &info, errorText_), 0) << errorText_;
  bool found = false;
  for (uint16_t i = 0; i < info->fieldCount; ++i) {
    const FieldDescriptor& f = info->fields[i];
    if (strcasecmp(f.name, "Name") != 0) continue;
    found = true;
    // VARCHAR(40): a string of its length in bytes and a terminator.
    int16_t bytes = driver() == Driver::kSqlite ? 40 : 160;
    EXPECT_EQ(f.hostType, 11);
    EXPECT_EQ(f.hostLength, bytes + 1);
    EXPECT_EQ(f.columnSize, bytes);
    if (driver() == Driver::kMariaDb) {
      EXPECT_EQ(f.sqlType, -9);
    }
  }
  EXPECT_TRUE(found);
  FreeDataFileInfo(&info);
  CloseDataFile(&dataFile);
}

}  // namespace
}  // namespace tamarind::testing
