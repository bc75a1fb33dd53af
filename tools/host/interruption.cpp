/*
 * Turns the first SIGINT, SIGTERM or SIGHUP into a flag that Interrupted() reports, and lets the
 * next one remove the registered file and end the process.
 */
#include "interruption.h"

#include <csignal>
#include <cstring>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace tamarind::host {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

#if !defined(_WIN32)
// For the handler, which may only call async-signal-safe functions.
char g_temporaryFile[4096];

void OnSignal(int signalNumber) {
  if (g_interrupted == 0) {
    g_interrupted = 1;
    return;
  }
  if (g_temporaryFile[0] != '\0') unlink(g_temporaryFile);
  // With the default action restored, raising the signal again ends the process with that signal
  // as its cause.
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}
#endif

}  // namespace

void CatchInterruptions(const std::string& temporaryFile) {
#if defined(_WIN32)
  (void)temporaryFile;
#else
  // The path is copied before the handlers are installed, terminator included.
  if (temporaryFile.size() < sizeof g_temporaryFile) {
    std::memcpy(g_temporaryFile, temporaryFile.c_str(), temporaryFile.size() + 1);
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaction(signalNumber, &action, nullptr);
#endif
}

bool Interrupted() { return g_interrupted != 0; }

}  // namespace tamarind::host
