// Interrupting the reference host while it reads a report (Ctrl-C, SIGTERM, SIGHUP): the first
// signal asks the reading to stop, so that the plug-in still releases its query state (and
// deletes its memo spool files) and the host logs off as on every other way out; a second
// signal, for a call into the plug-in that does not return, ends the host at once after
// removing the temporary file registered here. On Windows the default handling stays.
#ifndef TAMARIND_TOOLS_HOST_INTERRUPTION_H_
#define TAMARIND_TOOLS_HOST_INTERRUPTION_H_

#include <string>

namespace tamarind::host {

// Installs the handlers; `temporaryFile` (may be empty) is removed when the host is ended by
// a signal.
void CatchInterruptions(const std::string& temporaryFile);

// True once a signal asked the host to stop.
bool Interrupted();

}  // namespace tamarind::host

#endif  // TAMARIND_TOOLS_HOST_INTERRUPTION_H_
