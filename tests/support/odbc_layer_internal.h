// What the ODBC function definitions of odbc_interposer.cpp use of the layer's state
// (odbc_layer.cpp). Not for tests: they use odbc_interposer.h.
#ifndef TAMARIND_TESTS_SUPPORT_ODBC_LAYER_INTERNAL_H_
#define TAMARIND_TESTS_SUPPORT_ODBC_LAYER_INTERNAL_H_

#include <cstddef>
#include <optional>
#include <string>

#include "support/odbc_interposer.h"

namespace tamarind::testing::odbc::internal {

enum class HandleKind { kEnvironment, kConnection, kStatement };

// One ODBC call passing through the layer. Usage in a definition:
//   Call call("SQLFetch", statement);      // counted and logged
//   call.Value(...); call.Text(...);        // the inputs, for the log
//   if (call.Intercept()) return call.result();   // a fault answered it
//   return call.Forward(real(statement));   // or the driver did
class Call {
 public:
  // `allocates`: the call returns a new handle, so a fault may not answer it with success
  // without calling the driver.
  Call(const char* function, SQLHANDLE handle, bool allocates = false);
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // `length` is a byte count or SQL_NTS; a null `text` is logged as nullopt.
  Call& Text(const SQLCHAR* text, long long length);
  Call& Value(long long value);

  // Logs the call and consults the faults. True: a fault answered the call without the driver
  // (the result is result(), the handle's diagnostics are the fault's).
  bool Intercept();
  SQLRETURN result() const { return result_; }

  // The driver answered `driverResult`: applies a fault that lets the driver run, else the
  // handle's layer diagnostics end (the driver's own are current again). Returns the result.
  SQLRETURN Forward(SQLRETURN driverResult);

  // The layer answered on the driver's behalf (a persona answer), with an optional diagnostic
  // for SQLError.
  SQLRETURN Answer(SQLRETURN result, std::optional<Diagnostic> diagnostic = std::nullopt);

  // SQLError answered from the layer's diagnostics: only recorded, the diagnostics stay as
  // they are (TakeDiagnostic already consumed one).
  SQLRETURN AnswerDiagnostic(SQLRETURN result);

 private:
  void Record(SQLRETURN result, bool answeredByLayer);

  CallRecord record_;
  bool allocates_;
  SQLRETURN result_ = SQL_SUCCESS;
  std::optional<Fault> pending_;  // a callDriver fault waiting for the driver's result
  std::size_t logIndex_ = 0;
  unsigned long long logGeneration_ = 0;
};

// What SQLError on `handle` (its examined handle) gets from the layer.
enum class DiagnosticAnswer {
  kForward,     // the layer holds nothing: ask the driver manager
  kNoData,      // the layer answered the handle's last call and has no (more) diagnostics
  kDiagnostic,  // *diagnostic is the next record
};
DiagnosticAnswer TakeDiagnostic(SQLHANDLE handle, Diagnostic* diagnostic);

void HandleAllocated(HandleKind kind, SQLHANDLE handle, SQLHANDLE parent);
void HandleFreed(HandleKind kind, SQLHANDLE handle);
void ConnectionDisconnected(SQLHANDLE connection);

std::optional<Persona::InfoAnswer> PersonaInfo(SQLUSMALLINT infoType);
std::optional<Persona::FunctionAnswer> PersonaFunction(SQLUSMALLINT functionId);
std::map<SQLUSMALLINT, Persona::FunctionAnswer> PersonaFunctions();

}  // namespace tamarind::testing::odbc::internal

#endif  // TAMARIND_TESTS_SUPPORT_ODBC_LAYER_INTERNAL_H_
