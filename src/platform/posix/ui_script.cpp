/*
 * Keeps one process-wide list of script lines with a read position, and turns those lines into
 * calls on a DialogSession. The lines come from SetUiScript or, failing that, from a file looked
 * up at first use. Parsing is lazy: PeekUiScriptLine parses at the read position and
 * ConsumeUiScriptLine steps past what was returned, so a peek comes before each consume.
 * RunDialogFromScript builds on that pair, matching a dialog line to the session and then
 * performing the lines after it.
 */
#include "platform/posix/ui_script.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace tamarind::platform::posix {
namespace {

// The script of the process. `consulted` is false until the first use after a reset, when
// $TAMARIND_UI_SCRIPT is looked at (unless SetUiScript came first).
struct ScriptState {
  bool consulted = false;
  // Stays true once the lines run out, so an exhausted script still counts as active.
  bool active = false;
  std::vector<std::string> lines;
  size_t next = 0;  // index of the first unread line
};

ScriptState& State() {
  static ScriptState state;
  return state;
}

// Blank lines keep their place, so an index plus one is the line number in the source text. A '\r'
// before the line break is left for ParseUiScriptLine to drop.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

void Consult(ScriptState& state) {
  if (state.consulted) return;
  // Set before the file is tried, so an unreadable one is reported once and not retried until a
  // reset.
  state.consulted = true;
  const char* path = std::getenv("TAMARIND_UI_SCRIPT");
  if (path == nullptr || *path == '\0') return;
  // Set before the file is opened: a path that cannot be read still gives an active script, one
  // with no lines.
  state.active = true;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "tamarind-odbc: ui script %s cannot be read; nothing is answered\n", path);
    return;
  }
  std::ostringstream text;
  text << file.rdbuf();
  state.lines = SplitLines(text.str());
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits off the next word of `line` from `*pos` (blanks before it skipped); empty at the
// end of the line.
std::string NextWord(const std::string& line, size_t* pos) {
  while (*pos < line.size() && IsBlank(line[*pos])) ++*pos;
  size_t start = *pos;
  while (*pos < line.size() && !IsBlank(line[*pos])) ++*pos;
  // `*pos` is left on the blank that ended the word, not past it; the text of a type line is cut
  // from there.
  return line.substr(start, *pos - start);
}

// Accepts a word only when all of it is a decimal number that fits an int: "12x" fails because
// strtol stops at the x. `*value` is untouched on failure.
bool ParseInteger(const std::string& word, int* value) {
  if (word.empty()) return false;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  long parsed = std::strtol(word.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) return false;
  *value = static_cast<int>(parsed);
  return true;
}

struct VerbName {
  const char* name;
  UiVerb verb;
};

constexpr VerbName kVerbs[] = {
    {"dialog", UiVerb::kDialog}, {"check", UiVerb::kCheck},   {"uncheck", UiVerb::kUncheck},
    {"focus", UiVerb::kFocus},   {"type", UiVerb::kType},     {"select", UiVerb::kSelect},
    {"click", UiVerb::kClick},   {"answer", UiVerb::kAnswer},
};

struct AnswerName {
  const char* name;
  int answer;
};

constexpr AnswerName kAnswers[] = {
    {"yes", IDYES}, {"no", IDNO}, {"ok", IDOK}, {"cancel", IDCANCEL}};

UiParse Malformed(std::string* error, const std::string& reason) {
  if (error != nullptr) *error = reason;
  return UiParse::kMalformed;
}

}  // namespace

UiParse ParseUiScriptLine(const std::string& rawLine, UiScriptLine* action, std::string* error) {
  std::string line = rawLine;
  // Without this, the last word of a CRLF line would carry the '\r' and "click 1" would fail as a
  // number.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t pos = 0;
  std::string keyword = NextWord(line, &pos);
  if (keyword.empty() || keyword[0] == '#') return UiParse::kNothing;

  const VerbName* verb = nullptr;
  for (const VerbName& candidate : kVerbs) {
    if (strcasecmp(candidate.name, keyword.c_str()) == 0) verb = &candidate;
  }
  if (verb == nullptr) return Malformed(error, "unknown action '" + keyword + "'");

  // Filled locally and copied out only at the end, so a malformed line leaves `*action` as it was.
  UiScriptLine parsed;
  parsed.verb = verb->verb;
  if (verb->verb == UiVerb::kDialog || verb->verb == UiVerb::kAnswer) {
    std::string word = NextWord(line, &pos);
    if (word.empty()) return Malformed(error, keyword + " needs a word after it");
    if (verb->verb == UiVerb::kDialog) {
      parsed.text = word;
    } else {
      for (const AnswerName& answer : kAnswers) {
        if (strcasecmp(answer.name, word.c_str()) == 0) parsed.answer = answer.answer;
      }
      if (parsed.answer == 0) {
        return Malformed(error, "answer must be yes, no, ok or cancel, not '" + word + "'");
      }
    }
  } else {
    if (!ParseInteger(NextWord(line, &pos), &parsed.id)) {
      return Malformed(error, keyword + " needs a control id");
    }
    // The verb is tested first so that the next word is taken only for select; for type it would
    // eat into the text.
    if (verb->verb == UiVerb::kSelect && !ParseInteger(NextWord(line, &pos), &parsed.row)) {
      return Malformed(error, "select needs a control id and a row number");
    }
    // For "type 7  a b", `pos` is 6 after the id, so the text starts at 7 and is " a b", keeping
    // the second blank.
    if (verb->verb == UiVerb::kType) {
      // The text is the rest of the line after the one blank that ends the id, verbatim.
      if (pos < line.size()) parsed.text = line.substr(pos + 1);
      // Marks the text as used, or the check for extra words below would reject it.
      pos = line.size();
    }
  }
  if (!NextWord(line, &pos).empty()) return Malformed(error, "extra words after " + keyword);
  if (action != nullptr) *action = parsed;
  return UiParse::kAction;
}

void SetUiScript(const std::string& text) {
  ScriptState& state = State();
  // Keeps the environment variable from being consulted later, even when `text` is empty and the
  // script is thereby inactive.
  state.consulted = true;
  state.active = !text.empty();
  state.lines = SplitLines(text);
  state.next = 0;
}

bool UiScriptActive() {
  ScriptState& state = State();
  Consult(state);
  return state.active;
}

// Repeated calls return the same line until it is consumed. Malformed lines are passed for good,
// so each is reported once.
std::optional<UiScriptLine> PeekUiScriptLine() {
  ScriptState& state = State();
  Consult(state);
  for (; state.next < state.lines.size(); ++state.next) {
    UiScriptLine action;
    std::string error;
    switch (ParseUiScriptLine(state.lines[state.next], &action, &error)) {
      case UiParse::kAction:
        action.lineNumber = static_cast<int>(state.next + 1);
        return action;
      case UiParse::kNothing:
        break;
      case UiParse::kMalformed:
        std::fprintf(stderr, "tamarind-odbc: ui script line %zu: %s; skipped\n", state.next + 1,
                     error.c_str());
        break;
    }
  }
  return std::nullopt;
}

void ConsumeUiScriptLine() {
  ScriptState& state = State();
  if (state.next < state.lines.size()) ++state.next;
}

// Also clears `consulted`, so the next use looks at the environment variable again.
void ResetUiScript() { State() = ScriptState(); }

void PerformUiAction(DialogSession& session, const UiScriptLine& action) {
  switch (action.verb) {
    case UiVerb::kCheck:
      session.Check(action.id, true);
      break;
    case UiVerb::kUncheck:
      session.Check(action.id, false);
      break;
    case UiVerb::kFocus:
      session.Focus(action.id);
      break;
    case UiVerb::kType:
      session.Type(action.id, action.text);
      break;
    case UiVerb::kSelect:
      session.Select(action.id, action.row);
      break;
    case UiVerb::kClick:
      session.Click(action.id);
      break;
    // Neither acts on a control; RunDialogFromScript deals with both before it gets here.
    case UiVerb::kDialog:
    case UiVerb::kAnswer:
      break;
  }
}

void RunDialogFromScript(DialogSession& session) {
  std::optional<UiScriptLine> line = PeekUiScriptLine();
  if (!line) {
    std::fprintf(stderr, "tamarind-odbc: ui script: no line left for dialog %s; cancelled\n",
                 session.TemplateName());
    return;
  }
  // A line that does not match is left unread, so it can still serve a later dialog or message
  // box.
  if (line->verb != UiVerb::kDialog || strcasecmp(line->text.c_str(), session.TemplateName())) {
    std::fprintf(stderr,
                 "tamarind-odbc: ui script line %d: not 'dialog %s', so that dialog is "
                 "cancelled\n",
                 line->lineNumber, session.TemplateName());
    return;
  }
  ConsumeUiScriptLine();
  while (session.IsOpen()) {
    line = PeekUiScriptLine();
    // The dialog line stays unread because it opens the script of the next dialog; this session is
    // left open.
    if (!line || line->verb == UiVerb::kDialog) return;
    // Consumed before it runs: a message box the action brings up reads the next line.
    ConsumeUiScriptLine();
    if (line->verb == UiVerb::kAnswer) {
      std::fprintf(stderr, "tamarind-odbc: ui script line %d: no message box to answer; skipped\n",
                   line->lineNumber);
      continue;
    }
    PerformUiAction(session, *line);
  }
}

}  // namespace tamarind::platform::posix
