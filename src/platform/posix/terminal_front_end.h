// Internal to the Linux stand-in: the text front-end that lets a person at a terminal answer
// the dialogs and message boxes when no test driver and no UI script are in force.
#ifndef TAMARIND_PLATFORM_POSIX_TERMINAL_FRONT_END_H_
#define TAMARIND_PLATFORM_POSIX_TERMINAL_FRONT_END_H_

#include <cstdio>
#include <optional>
#include <vector>

#include "platform/posix/automation.h"

namespace tamarind::platform::posix {

// The streams the front-end talks through; both null when there is no terminal.
struct TerminalStreams {
  FILE* in = nullptr;
  FILE* out = nullptr;
  bool available() const { return in != nullptr && out != nullptr; }
};

// stdin and stdout when both are terminals, else none, unless a test has replaced them.
TerminalStreams CurrentTerminal();

// Replaces the terminal (tests: streams of their own, or none); nullopt goes back to
// looking at stdin and stdout. The streams stay owned by the caller.
void OverrideTerminal(std::optional<TerminalStreams> streams);

// Asks the dialog's controls one by one (see terminal_front_end.cpp) until the dialog ends,
// the person presses Esc (Cancel) or the input ends. The caller cancels a dialog left open.
void RunDialogOnTerminal(DialogSession& session, const TerminalStreams& terminal);

// Shows the message box and, when it has more than one of `buttons` (IDOK, IDCANCEL, IDYES,
// IDNO, ...; the first is the default taken by Enter), asks for one. Esc and the end of the
// input answer IDCANCEL when it is one of the buttons, else IDNO when that is one, else the
// first button; a box with one button is only shown.
int AskOnTerminal(const MessageBoxCall& call, const std::vector<int>& buttons,
                  const TerminalStreams& terminal);

}  // namespace tamarind::platform::posix

#endif  // TAMARIND_PLATFORM_POSIX_TERMINAL_FRONT_END_H_
