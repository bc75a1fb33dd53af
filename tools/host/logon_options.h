// The log-on options of the reference host, read in one place for every command that logs
// on: --user U and --password P, and for the report commands --dsn DSN in place of the
// report's data source.
#ifndef TAMARIND_TOOLS_HOST_LOGON_OPTIONS_H_
#define TAMARIND_TOOLS_HOST_LOGON_OPTIONS_H_

#include <optional>
#include <string>

#include "commands.h"

namespace tamarind::host {

struct LogOnOptions {
  std::optional<std::string> dataSource;
  std::optional<std::string> user;
  // Given: the plug-in gets a password buffer and tries SQLConnect first. Absent: the driver
  // completes the log-on (it may prompt).
  std::optional<std::string> password;
};

// Takes the options with their values out of `arguments` (--dsn only when `takesDsn`); the
// other arguments stay, in their order. False, with the reason in `error`, when an option
// has no value.
bool TakeLogOnOptions(Arguments* arguments, bool takesDsn, LogOnOptions* options,
                      std::string* error);

}  // namespace tamarind::host

#endif  // TAMARIND_TOOLS_HOST_LOGON_OPTIONS_H_
