// The answers the reference host gives, on the user's behalf, to the dialogs and the Yes/No
// question the plug-in shows while a report is built: the stored-procedure parameter values
// of --param and the answer of --yes.
//
// The plug-in asks through its own dialogs and message box. On Linux its stand-in reads the
// user's actions from the UI script named by $TAMARIND_UI_SCRIPT, so the host writes the
// answers as such a script, a temporary file made before the plug-in is loaded and removed
// when the host ends:
//
//   dialog SP_INPUTS_DLG     the parameter dialog, when --param is given: for each value in
//   select 105 ROW           the order given, its row (0, 1, 2, ...) is selected, the value
//   type 103 VALUE           typed into the edit and moved into the row with Update; then
//   click 104                OK (a value the dialog refuses brings up a message box, which
//   ...                      is answered, and the dialog is then cancelled)
//   click 1
//   answer ok
//   answer yes|no            the record-count question (run without --param only: a report
//                            on a procedure runs no estimate)
//
// The dialog opens inside SQLFetchDataFileInfo, before the host can learn the parameters'
// names, so the values go to the rows in the order given; the NAME of --param NAME=VALUE is
// checked against the procedure's parameter list afterwards.
//
// Without --param and --yes the host writes nothing, so that the plug-in asks on the
// terminal, or follows a script the user named in $TAMARIND_UI_SCRIPT, except for `run`
// without a terminal and without such a script: the record-count question is then answered
// No, since nobody said Yes. On Windows the dialogs are the real ones, and the user answers.
#ifndef TAMARIND_TOOLS_HOST_USER_ANSWERS_H_
#define TAMARIND_TOOLS_HOST_USER_ANSWERS_H_

#include <string>
#include <vector>

#include "commands.h"

namespace tamarind::host {

class UserAnswers {
 public:
  struct Param {
    std::string name;  // may be empty: not checked
    std::string value;
  };

  UserAnswers() = default;
  ~UserAnswers();  // removes the script file, if one was written
  UserAnswers(const UserAnswers&) = delete;
  UserAnswers& operator=(const UserAnswers&) = delete;

  // Takes --param NAME=VALUE (and, when `acceptsYes`, --yes) out of `arguments`. False with
  // the reason in `error` for a value that cannot be typed (a line break in it).
  bool Take(Arguments* arguments, bool acceptsYes, std::string* error);

  // Writes the script and points $TAMARIND_UI_SCRIPT at it when the answers need one (see
  // above); `asksQuestion` tells whether the command runs the record-count estimate.
  bool Install(bool asksQuestion, std::string* error);

  const std::vector<Param>& params() const { return params_; }
  bool yes() const { return yes_; }
  // The record-count question is answered No by the script.
  bool answersNo() const { return answersNo_; }
  // The script file, or "" when none was written.
  const std::string& scriptPath() const { return scriptPath_; }

 private:
  std::vector<Param> params_;
  bool yes_ = false;
  bool answersNo_ = false;
  std::string scriptPath_;
};

}  // namespace tamarind::host

#endif  // TAMARIND_TOOLS_HOST_USER_ANSWERS_H_
