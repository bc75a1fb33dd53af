// Internal to the Linux stand-in: the UI script, a text of user actions that answers the
// dialogs and message boxes of the whole process in order.
//
// The script is the text given to SetUiScript or, when none was given, the file named by
// $TAMARIND_UI_SCRIPT, read once on first use. One action per line; blanks separate the
// words; keywords and answers are taken without regard to case:
//
//   dialog NAME       the next dialog must be the template NAME (a mismatch cancels it)
//   check ID          the check box is clicked unless it is already checked
//   uncheck ID        the check box is clicked unless it is already cleared
//   focus ID          the control gets the focus
//   type ID TEXT      focus the edit and replace its text with TEXT: everything after the
//                     one blank that follows ID (it may be empty or contain blanks)
//   select ID ROW     list-box row ROW (from 0) becomes the selection
//   click ID          the button is clicked (1 is OK, 2 is Cancel)
//   answer WORD       the next message box: yes, no, ok or cancel
//   # ...             comment; blank lines are skipped as well
//
// A line that is none of these is skipped with a note on stderr (once; it is consumed).
#ifndef TAMARIND_PLATFORM_POSIX_UI_SCRIPT_H_
#define TAMARIND_PLATFORM_POSIX_UI_SCRIPT_H_

#include <optional>
#include <string>

#include "platform/posix/automation.h"

namespace tamarind::platform::posix {

enum class UiVerb { kDialog, kCheck, kUncheck, kFocus, kType, kSelect, kClick, kAnswer };

struct UiScriptLine {
  UiVerb verb;
  int id = 0;          // control id (check, uncheck, focus, type, select, click)
  int row = 0;         // select
  int answer = 0;      // answer: IDYES, IDNO, IDOK or IDCANCEL
  std::string text;    // dialog: the template name; type: the text
  int lineNumber = 0;  // 1-based, for notes; 0 for lines not read from a script
};

enum class UiParse { kAction, kNothing, kMalformed };

// Reads one line. kNothing for blank and comment lines; kMalformed with a reason in `error`
// (when not null) for anything else that is not an action. A trailing carriage return is
// ignored, so scripts written on Windows read the same.
UiParse ParseUiScriptLine(const std::string& line, UiScriptLine* action, std::string* error);

// True while a script is in force: SetUiScript gave a non-empty text, or none was given and
// $TAMARIND_UI_SCRIPT names a file (an unreadable file counts as an empty script, so an
// unattended run never falls back to asking on the terminal). A script that has been read
// to its end stays in force.
bool UiScriptActive();

// The next action of the script without consuming it; nullopt at the end or without a
// script. Blank, comment and malformed lines before it are consumed on the way.
std::optional<UiScriptLine> PeekUiScriptLine();

// Consumes the line that PeekUiScriptLine returned.
void ConsumeUiScriptLine();

// Back to the state of a new process: no script given, $TAMARIND_UI_SCRIPT read again on
// the next use.
void ResetUiScript();

// Performs one user action (check, uncheck, focus, type, select, click) on the session;
// dialog and answer lines do nothing here.
void PerformUiAction(DialogSession& session, const UiScriptLine& action);

// Acts as the user of `session` with the script's lines: the next action must be
// `dialog NAME` for this template (compared without regard to case), or the dialog is left
// alone and that line stays unread; then the action lines run until the dialog ends, the
// next line is another `dialog` line, or the script ends. `answer` lines that no message
// box took on the way are skipped with a note. The caller cancels a dialog left open.
void RunDialogFromScript(DialogSession& session);

}  // namespace tamarind::platform::posix

#endif  // TAMARIND_PLATFORM_POSIX_UI_SCRIPT_H_
