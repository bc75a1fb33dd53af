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

// Shows the dialog's controls and reads actions in the UI script's syntax (ui_script.h)
// until the dialog ends or the input ends. The caller cancels a dialog left open.
void RunDialogOnTerminal(DialogSession& session, const TerminalStreams& terminal);

// Shows the message box and asks for one of `buttons` (IDOK, IDCANCEL, IDYES, IDNO, ...;
// the first is the default taken by an empty line). At the end of the input the answer is
// IDCANCEL when it is one of the buttons, else the first button.
int AskOnTerminal(const MessageBoxCall& call, const std::vector<int>& buttons,
                  const TerminalStreams& terminal);

}  // namespace tamarind::platform::posix

#endif  // TAMARIND_PLATFORM_POSIX_TERMINAL_FRONT_END_H_
