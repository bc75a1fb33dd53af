// Log-on and log-off: creating the Connection record the host keeps as its server handle,
// by borrowing a connection the host lent, by SQLConnect with the host's password, or by
// SQLDriverConnect, which lets the driver complete or prompt for the log-on details.
#ifndef TAMARIND_ODBC_LOGON_H_
#define TAMARIND_ODBC_LOGON_H_

#include <sql.h>

#include <cstdint>

#include "odbc/connection.h"
#include "tamarind/host_records.h"

namespace tamarind {

// SQLLogOnSQLServerVer16. On 0 *out is the new Connection (owned by the host until log-off),
// otherwise null. Results: 0, 2 (no memory), 6 (cancelled), 9 (ODBC error, message in
// errorText), 12 (SQLConnect refused, or a log-on value with ';' or a leading '{' for the driver
// connect; no message).
PhysResult LogOn(LogOnInfo* info, Connection** out, char* password, int16_t connectOnly,
                 char* errorText);

// A connection the host opened itself and lends to the plug-in, and the number of
// Connection records borrowing it.
struct ConnectionLending {
  SQLHDBC handle = SQL_NULL_HDBC;
  uint16_t borrowers = 0;
};

// The process-wide lending state.
ConnectionLending& LentConnection();

// SQLLogOnSQLServerWithPrivateInfo: lends `hdbc` to later log-ons (null ends lending).
void LendConnection(SQLHDBC hdbc);

// Forgets any lent connection and its borrowers (init and term).
void ClearConnectionLending();

// SQLLogOffSQLServer: disconnects a connection of its own and frees the record; a borrowed
// connection is neither disconnected nor freed. A refused disconnect is retried once after a
// rollback, since a connected handle cannot be freed. A null connection is ignored.
void LogOff(Connection* connection);

// Reads the driver's type list (SQLGetTypeInfo) into the connection's type table. Returns 0,
// 2 when the table cannot grow (it is then empty), or the reported ODBC failure.
PhysResult BuildTypeInfoTable(Connection* connection, char* errorText);

// The host type of one row of the driver's type list: an auto-increment type without
// literal marks is a 32-bit integer when its precision is 4 and a 16-bit one otherwise, a
// money type without them is currency, everything else a string of precision + 1 bytes.
TypeInfoEntry ClassifyTypeInfoRow(int16_t sqlType, int32_t precision, const char* literalPrefix,
                                  const char* literalSuffix, int16_t isUnsigned,
                                  int16_t isMoney, int16_t isAutoIncrement);

// The data source name within a name the data-source list offered: `serverName` without its
// first length-of-"ODBC - " characters (the start is not compared), or "" when it is not
// longer than that prefix. `destination` has room for 255 characters and a terminator.
void DeriveDataSourceName(const char* serverName, char* destination);

// Copies the value of attribute `key` of a connection string into `destination` (room for
// `size` bytes); false and "" when the string has no such attribute.
bool ExtractConnectAttribute(const char* connectionString, const char* key, char* destination,
                             int size);

// The connection string for SQLDriverConnect: "DSN=" name, and ";UID=" user and then
// ";DBQ=" database when they are not empty (the database only with a user), each value as
// it stands. Returns false, and the log-on is refused, when a value holds ';' (it could add
// attributes to the string), starts with '{' (the driver manager would read it as a braced
// value and reach another data source) or the text does not fit into `size` bytes.
bool BuildConnectionString(const LogOnInfo& info, char* text, int size);

// Frees a Connection record with its type table; the ODBC handles of a connection of its
// own are freed too (the caller disconnects first).
void ReleaseConnection(Connection* connection);

}  // namespace tamarind

#endif  // TAMARIND_ODBC_LOGON_H_
