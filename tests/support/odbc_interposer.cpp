// Definitions of the ODBC functions for test executables built with INTERPOSE: environment,
// connection and information calls, diagnostics and handle life. The statement calls are in
// odbc_interposer_statement.cpp. Each definition logs the call, lets an armed fault or the
// persona answer it, and otherwise forwards to the driver manager (see odbc_interposer.h, also
// for why the definitions are hidden symbols).
#include <cstring>
#include <string>
#include <variant>

#include "support/odbc_forwarding.h"

using tamarind::testing::odbc::Diagnostic;
using tamarind::testing::odbc::Failure;
using tamarind::testing::odbc::Persona;
using tamarind::testing::odbc::internal::Call;
using tamarind::testing::odbc::internal::CopyText;
using tamarind::testing::odbc::internal::DiagnosticAnswer;
using tamarind::testing::odbc::internal::HandleAllocated;
using tamarind::testing::odbc::internal::HandleFreed;
using tamarind::testing::odbc::internal::HandleKind;

namespace {

// Queued together with SQL_SUCCESS_WITH_INFO when a persona text does not fit the caller's buffer,
// so a following SQLError on the connection can read the state a driver would report for the same
// cut.
const Diagnostic kTruncated{"01004", "String data, right truncated", 0};

// SQLGetInfo answered from the persona, with SQLGetInfo's rules for text and numbers.
SQLRETURN AnswerInfo(Call& call, const Persona::InfoAnswer& answer, SQLPOINTER value,
                     SQLSMALLINT bufferLength, SQLSMALLINT* length) {
  // A FailInfo entry is answered before any output argument is touched, so value and *length keep
  // what the caller had in them.
  if (const auto* failure = std::get_if<Failure>(&answer)) {
    return call.Answer(failure->result, failure->diagnostic);
  }
  // With "SIMBA.DLL" (9 bytes), a buffer of 10 takes the whole text and gives SQL_SUCCESS. A
  // buffer of 5 gets "SIMB" and a NUL, *length is 9 and the call gives SQL_SUCCESS_WITH_INFO.
  if (const auto* text = std::get_if<std::string>(&answer)) {
    // A negative length is an error only when there is a buffer to fill. With a null value the
    // caller is just asking for the size, so the length is ignored. The test must come before
    // CopyText, which would treat a negative length as a plain truncation.
    if (value != nullptr && bufferLength < 0) {
      return call.Answer(SQL_ERROR, Diagnostic{"HY090", "Invalid string or buffer length", 0});
    }
    // A null value still stores the full length and counts as not cut, which lets a caller ask for
    // the size first and fetch the text second. A bufferLength of 0 with a real buffer writes no
    // byte and counts as cut.
    bool cut = CopyText(*text, static_cast<SQLCHAR*>(value), bufferLength, length);
    return cut ? call.Answer(SQL_SUCCESS_WITH_INFO, kTruncated) : call.Answer(SQL_SUCCESS);
  }
  // For numbers bufferLength is not looked at, since SQLGetInfo takes the size from the info type.
  // The caller's variable must therefore be as wide as the persona's entry: SetInfoInt16 writes 2
  // bytes, SetInfoInt32 writes 4. memcpy also makes no demand on the alignment of value.
  if (const auto* number16 = std::get_if<SQLUSMALLINT>(&answer)) {
    if (value != nullptr) std::memcpy(value, number16, sizeof(*number16));
    if (length != nullptr) *length = sizeof(*number16);
  } else {
    // The three other alternatives of InfoAnswer have been handled above, so this get cannot
    // throw. A new alternative added to the variant needs its own branch before this one.
    const SQLUINTEGER& number32 = std::get<SQLUINTEGER>(answer);
    if (value != nullptr) std::memcpy(value, &number32, sizeof(number32));
    if (length != nullptr) *length = sizeof(number32);
  }
  return call.Answer(SQL_SUCCESS);
}

// The persona's function entries patched into an SQL_API_ALL_FUNCTIONS array (100 flags) or an
// SQL_API_ODBC3_ALL_FUNCTIONS bitmap (250 words, bit n%16 of word n/16).
void PatchFunctionList(SQLUSMALLINT functionId, SQLUSMALLINT* supported) {
  // Only ids the persona sets are changed; the driver's answer stays in place for the others.
  for (const auto& [id, answer] : tamarind::testing::odbc::internal::PersonaFunctions()) {
    const bool* present = std::get_if<bool>(&answer);
    // A FailFunction entry holds a Failure instead of a bool and has no meaning inside a list, so
    // the driver's flag for that function is kept.
    if (present == nullptr) continue;
    if (functionId == SQL_API_ALL_FUNCTIONS) {
      // This array has one element per function and ends at index 99. Ids from 100 up, such as
      // 1001 for SQLAllocHandle, have no place in it, and writing them would run past the caller's
      // array.
      if (id < 100) supported[id] = *present ? SQL_TRUE : SQL_FALSE;
    } else if (id < SQL_API_ODBC3_ALL_FUNCTIONS_SIZE * 16) {
      // For SQLAllocHandle, id 1001, the word is 1001 >> 4 = 62 and the bit is 1001 & 15 = 9, so
      // the mask is 0x0200 in supported[62]. The bound above keeps the word index below 250.
      SQLUSMALLINT bit = static_cast<SQLUSMALLINT>(1u << (id & 0x0F));
      if (*present) {
        supported[id >> 4] |= bit;
      } else {
        // The operand of ~ is promoted to int, so the result is cast back to 16 bits. The mask
        // then clears this one function and leaves the 15 others in the word alone.
        supported[id >> 4] &= static_cast<SQLUSMALLINT>(~bit);
      }
    }
  }
}

// An allocation that the driver made but a fault turned into a failure is undone, so that no
// handle is left behind that the caller does not know of.
template <typename Handle>
void UndoAllocation(SQLRETURN driverResult, SQLRETURN result, SQLSMALLINT type, Handle* handle) {
  // The out pointer belongs to the caller and is passed on unchecked, so it may be null here.
  // There is then no handle to undo.
  if (handle == nullptr) return;
  if (SQL_SUCCEEDED(driverResult) && !SQL_SUCCEEDED(result)) {
    // Calls the driver manager directly, so this clean-up neither appears in the call log nor uses
    // up an armed fault. No HandleFreed is needed, because the allocating functions count a handle
    // only after this step and only if the final result succeeded.
    TAMARIND_REAL(SQLFreeHandle)(type, *handle);
    *handle = SQL_NULL_HANDLE;
  }
}

}  // namespace

// The allocating functions share one order: intercept, call the driver manager, let Forward settle
// the result the caller sees, undo if that turned a success into a failure, and only then count
// the handle. Counting earlier would leave an undone handle outstanding for good.
TAMARIND_INTERPOSED SQLRETURN SQL_API SQLAllocEnv(SQLHENV* environment) {
  // The last argument is true in the four allocating functions and left out elsewhere. Allocations
  // need marking because a fault that reports success for one must still call the driver to
  // produce a handle.
  Call call("SQLAllocEnv", SQL_NULL_HANDLE, true);
  if (call.Intercept()) {
    // The driver was not called, so the out handle is cleared here; otherwise the caller could go
    // on with whatever value the variable held before.
    if (environment != nullptr) *environment = SQL_NULL_HENV;
    return call.result();
  }
  SQLRETURN driverResult = TAMARIND_REAL(SQLAllocEnv)(environment);
  SQLRETURN result = call.Forward(driverResult);
  UndoAllocation(driverResult, result, SQL_HANDLE_ENV, environment);
  // Tests the result after Forward, not the driver's own, so a handle that was just undone is not
  // counted.
  if (SQL_SUCCEEDED(result)) {
    HandleAllocated(HandleKind::kEnvironment, *environment, SQL_NULL_HANDLE);
  }
  return result;
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLAllocConnect(SQLHENV environment, SQLHDBC* connection) {
  Call call("SQLAllocConnect", environment, true);
  if (call.Intercept()) {
    if (connection != nullptr) *connection = SQL_NULL_HDBC;
    return call.result();
  }
  SQLRETURN driverResult = TAMARIND_REAL(SQLAllocConnect)(environment, connection);
  SQLRETURN result = call.Forward(driverResult);
  UndoAllocation(driverResult, result, SQL_HANDLE_DBC, connection);
  // The environment is passed as the parent of the new connection, as SQLAllocStmt passes the
  // connection for a statement.
  if (SQL_SUCCEEDED(result)) HandleAllocated(HandleKind::kConnection, *connection, environment);
  return result;
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLAllocStmt(SQLHDBC connection, SQLHSTMT* statement) {
  Call call("SQLAllocStmt", connection, true);
  if (call.Intercept()) {
    if (statement != nullptr) *statement = SQL_NULL_HSTMT;
    return call.result();
  }
  SQLRETURN driverResult = TAMARIND_REAL(SQLAllocStmt)(connection, statement);
  SQLRETURN result = call.Forward(driverResult);
  UndoAllocation(driverResult, result, SQL_HANDLE_STMT, statement);
  // The owning connection is recorded with the statement, since a later disconnect has to find the
  // statements that still belong to it.
  if (SQL_SUCCEEDED(result)) HandleAllocated(HandleKind::kStatement, *statement, connection);
  return result;
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input,
                                                     SQLHANDLE* output) {
  Call call("SQLAllocHandle", input, true);
  // The handle type is logged as the call's only value, which tells apart the kinds of allocation
  // that share this one function name.
  call.Value(type);
  if (call.Intercept()) {
    if (output != nullptr) *output = SQL_NULL_HANDLE;
    return call.result();
  }
  SQLRETURN driverResult = TAMARIND_REAL(SQLAllocHandle)(type, input, output);
  SQLRETURN result = call.Forward(driverResult);
  UndoAllocation(driverResult, result, type, output);
  if (SQL_SUCCEEDED(result)) {
    // Descriptor handles match none of the three kinds, so they are allocated and undone like the
    // others but never counted.
    if (type == SQL_HANDLE_ENV) HandleAllocated(HandleKind::kEnvironment, *output, input);
    if (type == SQL_HANDLE_DBC) HandleAllocated(HandleKind::kConnection, *output, input);
    if (type == SQL_HANDLE_STMT) HandleAllocated(HandleKind::kStatement, *output, input);
  }
  return result;
}

// The frees count what the driver manager did: a handle it freed is gone even when a fault
// reports a failure.
TAMARIND_INTERPOSED SQLRETURN SQL_API SQLFreeEnv(SQLHENV environment) {
  Call call("SQLFreeEnv", environment);
  if (call.Intercept()) return call.result();
  SQLRETURN driverResult = TAMARIND_REAL(SQLFreeEnv)(environment);
  SQLRETURN result = call.Forward(driverResult);
  // The opposite of the allocations, which go by the final result. If the driver frees the
  // environment and a fault then reports SQL_ERROR, the handle no longer exists and must leave the
  // count.
  if (SQL_SUCCEEDED(driverResult)) HandleFreed(HandleKind::kEnvironment, environment);
  return result;
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLFreeConnect(SQLHDBC connection) {
  Call call("SQLFreeConnect", connection);
  // When the layer answers in place of the driver, the connection is still allocated, so returning
  // here rightly leaves it in the count.
  if (call.Intercept()) return call.result();
  SQLRETURN driverResult = TAMARIND_REAL(SQLFreeConnect)(connection);
  SQLRETURN result = call.Forward(driverResult);
  if (SQL_SUCCEEDED(driverResult)) HandleFreed(HandleKind::kConnection, connection);
  return result;
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT statement, SQLUSMALLINT option) {
  Call call("SQLFreeStmt", statement);
  call.Value(option);
  if (call.Intercept()) return call.result();
  SQLRETURN driverResult = TAMARIND_REAL(SQLFreeStmt)(statement, option);
  SQLRETURN result = call.Forward(driverResult);
  // Only SQL_DROP ends the life of the statement. SQL_CLOSE, SQL_UNBIND and SQL_RESET_PARAMS leave
  // the handle usable, so it stays counted.
  if (option == SQL_DROP && SQL_SUCCEEDED(driverResult)) {
    HandleFreed(HandleKind::kStatement, statement);
  }
  return result;
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  Call call("SQLFreeHandle", handle);
  call.Value(type);
  if (call.Intercept()) return call.result();
  SQLRETURN driverResult = TAMARIND_REAL(SQLFreeHandle)(type, handle);
  SQLRETURN result = call.Forward(driverResult);
  if (SQL_SUCCEEDED(driverResult)) {
    // The type chooses the count to lower, matching SQLAllocHandle. A handle may be allocated
    // through one API style and freed through the other, for example SQLAllocStmt and then
    // SQLFreeHandle, because both report the same HandleKind.
    if (type == SQL_HANDLE_ENV) HandleFreed(HandleKind::kEnvironment, handle);
    if (type == SQL_HANDLE_DBC) HandleFreed(HandleKind::kConnection, handle);
    if (type == SQL_HANDLE_STMT) HandleFreed(HandleKind::kStatement, handle);
  }
  return result;
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLConnect(SQLHDBC connection, SQLCHAR* serverName,
                                                 SQLSMALLINT nameLength1, SQLCHAR* userName,
                                                 SQLSMALLINT nameLength2, SQLCHAR* authentication,
                                                 SQLSMALLINT nameLength3) {
  Call call("SQLConnect", connection);
  // The order of these calls fixes the positions in the log: texts[0] is the data source, texts[1]
  // the user and texts[2] the password.
  call.Text(serverName, nameLength1).Text(userName, nameLength2).Text(authentication, nameLength3);
  if (call.Intercept()) return call.result();
  return call.Forward(TAMARIND_REAL(SQLConnect)(connection, serverName, nameLength1, userName,
                                                nameLength2, authentication, nameLength3));
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLDriverConnect(SQLHDBC connection, SQLHWND window,
                                                       SQLCHAR* inString, SQLSMALLINT inLength,
                                                       SQLCHAR* outString, SQLSMALLINT outMax,
                                                       SQLSMALLINT* outLength,
                                                       SQLUSMALLINT completion) {
  Call call("SQLDriverConnect", connection);
  // Only the inputs are logged. The completed connection string that the driver writes to
  // outString is not part of the record.
  call.Text(inString, inLength).Value(completion);
  if (call.Intercept()) return call.result();
  return call.Forward(TAMARIND_REAL(SQLDriverConnect)(connection, window, inString, inLength,
                                                      outString, outMax, outLength, completion));
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLDisconnect(SQLHDBC connection) {
  Call call("SQLDisconnect", connection);
  if (call.Intercept()) return call.result();
  SQLRETURN driverResult = TAMARIND_REAL(SQLDisconnect)(connection);
  // Goes by the driver's own result, like the frees: once the driver has disconnected, the
  // connection's statements are gone even if a fault makes the caller see a failure. A disconnect
  // that the driver refuses leaves them counted.
  if (SQL_SUCCEEDED(driverResult)) {
    tamarind::testing::odbc::internal::ConnectionDisconnected(connection);
  }
  return call.Forward(driverResult);
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC connection, SQLUSMALLINT option,
                                                          SQLULEN value) {
  Call call("SQLSetConnectOption", connection);
  call.Value(option).Value(value);
  if (call.Intercept()) return call.result();
  return call.Forward(TAMARIND_REAL(SQLSetConnectOption)(connection, option, value));
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC connection, SQLUSMALLINT option,
                                                          SQLPOINTER value) {
  Call call("SQLGetConnectOption", connection);
  call.Value(option);
  if (call.Intercept()) return call.result();
  return call.Forward(TAMARIND_REAL(SQLGetConnectOption)(connection, option, value));
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC connection, SQLINTEGER attribute,
                                                        SQLPOINTER value, SQLINTEGER length) {
  Call call("SQLSetConnectAttr", connection);
  // The value argument is either an integer or a pointer, depending on the attribute, and is
  // logged as a number in both cases. Switching autocommit off logs 102, 0 and the length; a
  // string attribute logs its address, not its text.
  call.Value(attribute).Value(reinterpret_cast<intptr_t>(value)).Value(length);
  if (call.Intercept()) return call.result();
  return call.Forward(TAMARIND_REAL(SQLSetConnectAttr)(connection, attribute, value, length));
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC connection, SQLINTEGER attribute,
                                                        SQLPOINTER value, SQLINTEGER bufferLength,
                                                        SQLINTEGER* length) {
  Call call("SQLGetConnectAttr", connection);
  call.Value(attribute);
  if (call.Intercept()) return call.result();
  return call.Forward(
      TAMARIND_REAL(SQLGetConnectAttr)(connection, attribute, value, bufferLength, length));
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV environment, SQLINTEGER attribute,
                                                    SQLPOINTER value, SQLINTEGER length) {
  Call call("SQLSetEnvAttr", environment);
  // Unlike SQLSetConnectAttr, the length is not logged, so a test sees two values here: the
  // attribute and its setting.
  call.Value(attribute).Value(reinterpret_cast<intptr_t>(value));
  if (call.Intercept()) return call.result();
  return call.Forward(TAMARIND_REAL(SQLSetEnvAttr)(environment, attribute, value, length));
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLTransact(SQLHENV environment, SQLHDBC connection,
                                                  SQLUSMALLINT completion) {
  // SQLTransact takes two handles but a call is logged under one. The connection wins when given;
  // the environment is used for a commit or rollback across all its connections. SQLError prefers
  // the connection in the same way, so it looks under the same handle.
  Call call("SQLTransact", connection != SQL_NULL_HDBC ? connection : environment);
  call.Value(completion);
  if (call.Intercept()) return call.result();
  return call.Forward(TAMARIND_REAL(SQLTransact)(environment, connection, completion));
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLGetInfo(SQLHDBC connection, SQLUSMALLINT infoType,
                                                 SQLPOINTER value, SQLSMALLINT bufferLength,
                                                 SQLSMALLINT* length) {
  Call call("SQLGetInfo", connection);
  call.Value(infoType);
  // Faults come before the persona, so a test can make an SQLGetInfo call fail even for an info
  // type the persona answers.
  if (call.Intercept()) return call.result();
  if (auto answer = tamarind::testing::odbc::internal::PersonaInfo(infoType)) {
    return AnswerInfo(call, *answer, value, bufferLength, length);
  }
  return call.Forward(TAMARIND_REAL(SQLGetInfo)(connection, infoType, value, bufferLength, length));
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLGetFunctions(SQLHDBC connection, SQLUSMALLINT functionId,
                                                      SQLUSMALLINT* supported) {
  Call call("SQLGetFunctions", connection);
  call.Value(functionId);
  if (call.Intercept()) return call.result();
  // These two ids ask for a whole table instead of one function. They skip the persona lookup
  // below, because the driver must fill the table before the persona's entries can be laid over
  // it.
  bool list = functionId == SQL_API_ALL_FUNCTIONS || functionId == SQL_API_ODBC3_ALL_FUNCTIONS;
  if (!list) {
    if (auto answer = tamarind::testing::odbc::internal::PersonaFunction(functionId)) {
      if (const auto* failure = std::get_if<Failure>(&*answer)) {
        return call.Answer(failure->result, failure->diagnostic);
      }
      // FunctionAnswer holds either a Failure, handled just above, or a bool, so this get cannot
      // throw. With a null supported the answer is dropped and the call still succeeds.
      if (supported != nullptr) *supported = std::get<bool>(*answer) ? SQL_TRUE : SQL_FALSE;
      return call.Answer(SQL_SUCCESS);
    }
  }
  SQLRETURN result =
      call.Forward(TAMARIND_REAL(SQLGetFunctions)(connection, functionId, supported));
  // Patching has to follow the forwarded call, which would otherwise overwrite the persona's
  // flags. After a failure the array may not have been filled, so it is left alone.
  if (list && SQL_SUCCEEDED(result) && supported != nullptr) {
    PatchFunctionList(functionId, supported);
  }
  return result;
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLDataSources(SQLHENV environment, SQLUSMALLINT direction,
                                                     SQLCHAR* serverName, SQLSMALLINT bufferLength1,
                                                     SQLSMALLINT* nameLength1, SQLCHAR* description,
                                                     SQLSMALLINT bufferLength2,
                                                     SQLSMALLINT* nameLength2) {
  Call call("SQLDataSources", environment);
  call.Value(direction);
  // The persona has no say in this list; short of a fault, the data sources are those the driver
  // manager reports on the machine running the test.
  if (call.Intercept()) return call.result();
  return call.Forward(TAMARIND_REAL(SQLDataSources)(environment, direction, serverName,
                                                    bufferLength1, nameLength1, description,
                                                    bufferLength2, nameLength2));
}

TAMARIND_INTERPOSED SQLRETURN SQL_API SQLDrivers(SQLHENV environment, SQLUSMALLINT direction,
                                                 SQLCHAR* description, SQLSMALLINT descriptionMax,
                                                 SQLSMALLINT* descriptionLength,
                                                 SQLCHAR* attributes, SQLSMALLINT attributesMax,
                                                 SQLSMALLINT* attributesLength) {
  Call call("SQLDrivers", environment);
  call.Value(direction);
  if (call.Intercept()) return call.result();
  return call.Forward(TAMARIND_REAL(SQLDrivers)(environment, direction, description, descriptionMax,
                                                descriptionLength, attributes, attributesMax,
                                                attributesLength));
}

// SQLError answers from the layer for a handle whose last call the layer answered (see
// odbc_interposer.h); otherwise the driver manager's diagnostics are read.
TAMARIND_INTERPOSED SQLRETURN SQL_API SQLError(SQLHENV environment, SQLHDBC connection,
                                               SQLHSTMT statement, SQLCHAR* sqlState,
                                               SQLINTEGER* nativeError, SQLCHAR* message,
                                               SQLSMALLINT bufferLength, SQLSMALLINT* length) {
  // Picks the most specific handle given, so a diagnostic queued for a statement is not found by a
  // call that names only its connection.
  SQLHANDLE examined = statement != SQL_NULL_HSTMT   ? statement
                       : connection != SQL_NULL_HDBC ? connection
                                                     : environment;
  Call call("SQLError", examined);
  // A fault whose function is empty does not apply to SQLError; one has to name it to be answered
  // here.
  if (call.Intercept()) return call.result();
  Diagnostic diagnostic;
  // Must come before the driver manager is asked. After a call the layer answered, the driver
  // still holds the records of an earlier call, and the test would read those instead.
  switch (tamarind::testing::odbc::internal::TakeDiagnostic(examined, &diagnostic)) {
    case DiagnosticAnswer::kForward:
      break;
    case DiagnosticAnswer::kNoData:
      // Ends the usual loop that calls SQLError until there is no more data, without reaching the
      // driver's older records.
      return call.AnswerDiagnostic(SQL_NO_DATA_FOUND);
    case DiagnosticAnswer::kDiagnostic: {
      // The size 6 is the five characters of the state and the NUL, so the caller's buffer must
      // hold at least that many. The parameter list has no length for it.
      if (sqlState != nullptr) CopyText(diagnostic.sqlState.substr(0, 5), sqlState, 6, nullptr);
      if (nativeError != nullptr) *nativeError = diagnostic.nativeError;
      // The message follows the same cutting rule as persona texts, with the full length in
      // *length. Here a cut shows only in the return code, and no 01004 is queued for it, since
      // reading a diagnostic should not create another.
      bool cut = CopyText(diagnostic.message, message, bufferLength, length);
      return call.AnswerDiagnostic(cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
    }
  }
  // Reached only through kForward, when the layer holds no answer for this handle and the driver's
  // own records are the current ones.
  return call.Forward(TAMARIND_REAL(SQLError)(environment, connection, statement, sqlState,
                                              nativeError, message, bufferLength, length));
}
