// The cursor, the active window and message boxes of the Linux stand-in, and the reset of
// every user-interface hook between tests.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/automation.h"
#include "platform/posix/dialog_runtime.h"
#include "platform/posix/terminal_front_end.h"
#include "platform/posix/ui_script.h"

namespace tamarind::platform {
namespace {

// The two system cursors the plug-in loads; a cursor handle is the address of one of them.
struct CursorRecord {
  const char* name;
};
CursorRecord g_arrowCursor{"arrow"};
CursorRecord g_waitCursor{"wait"};

// The process's current cursor, as a window system would keep it.
HCURSOR g_currentCursor = &g_arrowCursor;

struct MessageBoxState {
  posix::MessageBoxResponder responder;
  std::vector<posix::MessageBoxCall> history;
};

MessageBoxState& Boxes() {
  static MessageBoxState state;
  return state;
}

// The buttons of a message box style in the order Windows shows them; the first is the
// default button. The plug-in uses no other styles; any other one is shown as MB_OK.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    default:
      return {IDOK};
  }
}

// Takes the script's answer when its next line is an `answer` line. An answer that is not
// one of the box's buttons (a `yes` for an MB_OK box) falls back to the default button.
int ScriptedAnswer(const std::vector<int>& buttons) {
  std::optional<posix::UiScriptLine> line = posix::PeekUiScriptLine();
  if (!line || line->verb != posix::UiVerb::kAnswer) return buttons.front();
  posix::ConsumeUiScriptLine();
  if (std::find(buttons.begin(), buttons.end(), line->answer) != buttons.end()) {
    return line->answer;
  }
  std::fprintf(stderr,
               "tamarind-odbc: ui script line %d: the message box has no such button; the "
               "first one is taken\n",
               line->lineNumber);
  return buttons.front();
}

}  // namespace

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  // The stand-in's modules carry no cursors of their own, only the system has the two.
  if (instance != nullptr) return nullptr;
  if (name == IDC_ARROW) return &g_arrowCursor;
  if (name == IDC_WAIT) return &g_waitCursor;
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = g_currentCursor;
  g_currentCursor = cursor;
  return previous;
}

HCURSOR GetCursor() { return g_currentCursor; }

HWND GetActiveWindow() { return posix::ActiveDialog(); }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // Windows titles a box without a caption "Error".
  posix::MessageBoxCall call{owner, text != nullptr ? text : "",
                             caption != nullptr ? caption : "Error", type, 0};
  std::vector<int> buttons = ButtonsOf(type);
  posix::MessageBoxResponder responder = Boxes().responder;  // may replace itself
  if (responder) {
    call.answer = responder(call);
  } else if (posix::UiScriptActive()) {
    call.answer = ScriptedAnswer(buttons);
  } else if (posix::TerminalStreams terminal = posix::CurrentTerminal(); terminal.available()) {
    call.answer = posix::AskOnTerminal(call, buttons, terminal);
  } else {
    call.answer = buttons.front();
  }
  Boxes().history.push_back(call);
  return call.answer;
}

namespace posix {

void SetMessageBoxResponder(MessageBoxResponder responder) {
  Boxes().responder = std::move(responder);
}

const std::vector<MessageBoxCall>& MessageBoxHistory() { return Boxes().history; }

void ResetUserInterface() {
  ResetDialogDriver();
  ResetUiScript();
  OverrideTerminal(std::nullopt);
  Boxes() = MessageBoxState();
}

}  // namespace posix
}  // namespace tamarind::platform
