// The Connection record: the plug-in's side of one ODBC connection, handed to the host as
// its server handle. Log-on creates it and log-off releases it; the driver traits are cached
// in it on first use.
#ifndef TAMARIND_ODBC_CONNECTION_H_
#define TAMARIND_ODBC_CONNECTION_H_

#include <sql.h>

#include <cstdint>

namespace tamarind {

// One row of the driver's SQLGetTypeInfo result, as log-on classified it.
struct TypeInfoEntry {
  int16_t sqlType;       // DATA_TYPE
  int16_t hostType;      // 2, 4, 7 or 11
  int16_t hostLength;    // bytes in the host record
  int32_t precision;     // PRECISION
  int16_t isMoney;
  int16_t isAutoIncrement;
  int16_t isUnsigned;
};

// Each cached trait is a once-flag and a value: the flag is set by the first request,
// whatever the driver answers, so that a failing call is not repeated.
struct Connection {
  int16_t maxTableNameLengthOnce = 0;
  int16_t maxTableNameLength = 0;
  SQLHENV henv = SQL_NULL_HENV;  // null for a borrowed connection
  SQLHDBC hdbc = SQL_NULL_HDBC;
  int16_t correlationNameSupport = 2;  // SQL_CN_ANY until the driver says otherwise
  int16_t correlationNameSupportOnce = 0;
  int16_t ownerNamesSupportedOnce = 0;
  int16_t ownerNamesSupported = 0;
  int16_t dbmsIsOracleOnce = 0;
  int16_t dbmsIsOracle = 0;
  int16_t qualifierNamesSupportedOnce = 0;
  int16_t qualifierNamesSupported = 0;
  int16_t qualifierSeparatorOnce = 0;
  char qualifierSeparator[8] = {};
  int16_t identifierQuoteOnce = 0;
  char identifierQuote[8] = {};
  int16_t columnsCatalogSupportedOnce = 0;
  int16_t columnsCatalogSupported = 0;
  int16_t dbmsIsRBaseOnce = 0;
  int16_t dbmsIsRBase = 0;
  int16_t driverIsSimbaFamilyOnce = 0;
  int16_t driverIsSimbaFamily = 0;
  int16_t driverIsJetFamilyOnce = 0;
  int16_t driverIsJetFamily = 0;
  TypeInfoEntry* typeInfo = nullptr;  // owned (plug-in allocator), typeInfoCount entries
  uint16_t typeInfoCount = 0;
};

}  // namespace tamarind

#endif  // TAMARIND_ODBC_CONNECTION_H_
