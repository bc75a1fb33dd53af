// Runs the reference host as a child process, the way a user does, and keeps what it printed
// on each stream and its exit status. The child inherits the environment, so the private ODBC
// configuration of the test process and any ScopedEnv apply to it.
#ifndef TAMARIND_TESTS_HOST_HOST_RUNNER_H_
#define TAMARIND_TESTS_HOST_HOST_RUNNER_H_

#include <string>

namespace tamarind::testing {

struct HostOutput {
  int status = -1;  // the exit status; -1 when the host did not exit normally
  std::string out;
  std::string err;
};

// `tamarind-host --library LIBRARY ARGUMENTS`; ARGUMENTS are passed to the shell as written,
// with stdin from /dev/null. LIBRARY defaults to the built plug-in.
HostOutput RunHost(const std::string& arguments, const std::string& library = "");

// The text quoted for the shell.
std::string Quoted(const std::string& text);

}  // namespace tamarind::testing

#endif  // TAMARIND_TESTS_HOST_HOST_RUNNER_H_
