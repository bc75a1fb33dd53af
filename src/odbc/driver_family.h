// The driver families: the outer-join syntax (and the dialect code that SQLFetchConnectInfo
// reports) that a connection's SQL follows. Connection::DriverFamily works the family out
// from the driver's file name.
#ifndef TAMARIND_ODBC_DRIVER_FAMILY_H_
#define TAMARIND_ODBC_DRIVER_FAMILY_H_

#include <cstdint>

namespace tamarind {

// The values are the host's family numbers; they are reported to it and must not change.
enum DriverFamilyCode : int16_t {
  kStarEqualsFamily = 0,    // outer links in WHERE as " *= " and " =* " (driver list 103)
  kOracleFamily = 1,        // the optional side of a link marked " (+)" (list 115)
  kJoinSyntaxFamily = 2,    // outer joins in the FROM text (list 107, and every other driver)
  kOuterKeywordFamily = 4,  // " OUTER " before the optional table (list 120)
};

// The dialect code of DialectInfo: 1 for family 0, 2 for families 1 and 4, 0 for family 2.
constexpr int16_t DialectCodeOf(DriverFamilyCode family) {
  return family == kStarEqualsFamily ? 1 : family == kJoinSyntaxFamily ? 0 : 2;
}

}  // namespace tamarind

#endif  // TAMARIND_ODBC_DRIVER_FAMILY_H_
