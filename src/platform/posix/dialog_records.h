// Internal to the Linux stand-in's dialog runtime: the records behind window handles, shared
// by the dialog lifecycle (dialog_runtime.cpp) and the window messages (dialog_messages.cpp).
//
// A window handle is the address of a live record (a dialog or one of its controls); every
// handle is looked up among the live records before use, so a stale or foreign handle is
// answered like an invalid window on Windows (0 or FALSE) instead of being followed.
#ifndef TAMARIND_PLATFORM_POSIX_DIALOG_RECORDS_H_
#define TAMARIND_PLATFORM_POSIX_DIALOG_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/automation.h"
#include "platform/posix/resource_table.h"

namespace tamarind::platform::posix {

// A single-line edit accepts this many typed characters until EM_LIMITTEXT says otherwise;
// EM_LIMITTEXT with 0 lifts the limit to the largest one Windows allows.
constexpr size_t kDefaultEditLimit = 32767;
constexpr size_t kLargestEditLimit = 0x7FFFFFFE;
constexpr uint32_t kButtonTypeMask = 0xF;
constexpr uint32_t kCheckBoxType = 0x2;  // BS_CHECKBOX: the procedure sets the state itself
// The height of a list-box row, in the stand-in's units (one dialog unit each).
constexpr int kListRowHeight = 8;

enum class ControlKind { kButton, kEdit, kListBox, kStatic, kOther };

struct DialogRecord;

struct WindowRecord {
  DialogRecord* dialog = nullptr;  // the dialog itself, or the control's dialog
  bool isDialog = false;
  bool enabled = true;
  std::string text;
  // Dialogs: screen coordinates; controls: coordinates in the dialog.
  RECT rect = {0, 0, 0, 0};
};

struct ControlRecord : WindowRecord {
  int id = 0;
  ControlKind kind = ControlKind::kOther;
  uint32_t style = 0;
  UINT check = BST_UNCHECKED;        // check boxes
  size_t limit = kDefaultEditLimit;  // edits: most characters the user can type
  size_t selectionStart = 0;         // edits: the selected characters, [start, end)
  size_t selectionEnd = 0;
  std::vector<std::string> rows;  // list boxes, in insertion order
  std::vector<LPARAM> rowData;    // LB_SETITEMDATA of each row
  int selection = LB_ERR;
  std::vector<int> tabStops;  // dialog units, as LB_SETTABSTOPS gave them
  int horizontalExtent = 0;   // LB_SETHORIZONTALEXTENT

  bool IsCheckBox() const {
    uint32_t type = style & kButtonTypeMask;
    return kind == ControlKind::kButton && (type == kCheckBoxType || type == BS_AUTOCHECKBOX);
  }
  bool IsClickable() const {
    return kind == ControlKind::kButton && (style & kButtonTypeMask) != BS_GROUPBOX;
  }
  bool IsFocusable() const {
    return kind == ControlKind::kEdit || kind == ControlKind::kListBox || IsClickable();
  }
};

struct DialogRecord : WindowRecord {
  const resources::DialogTemplate* source = nullptr;
  DLGPROC procedure = nullptr;
  HWND owner = nullptr;
  std::vector<std::unique_ptr<ControlRecord>> controls;  // template order; never resized
  ControlRecord* focus = nullptr;
  bool appeared = false;  // WM_INITDIALOG has returned: the dialog is on the screen
  bool ended = false;
  INT_PTR result = 0;
};

struct PostedMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct RuntimeState {
  std::unordered_set<const WindowRecord*> live;
  std::vector<DialogRecord*> shown;  // outermost first
  std::deque<PostedMessage> posted;  // PostMessageA, delivered by DeliverPostedMessages
  DialogDriver driver;
};

RuntimeState& State();

inline HWND HandleOf(WindowRecord* window) { return window; }
inline LPARAM ParamOf(WindowRecord* window) { return reinterpret_cast<LPARAM>(HandleOf(window)); }

// The live record of a handle, or null.
WindowRecord* FromHandle(HWND handle);
DialogRecord* DialogFromHandle(HWND handle);
ControlRecord* ControlOf(const DialogRecord* dialog, int id);
DialogRecord* InnermostOpenDialog();

INT_PTR CallProcedure(DialogRecord* dialog, UINT message, WPARAM wParam, LPARAM lParam);
// WM_COMMAND with the control's id and `code`, as a control tells its dialog.
void Notify(ControlRecord* control, WORD code);
// Moves the focus of `dialog` to `target` (null: none) with the edits' notifications.
void MoveFocus(DialogRecord* dialog, ControlRecord* target);
// Esc or the close box: WM_COMMAND IDCANCEL (nothing when the Cancel button is disabled).
void SendCancelCommand(DialogRecord* dialog);
// Sends the posted messages, also those posted meanwhile, to the windows that still live.
void DeliverPostedMessages();

}  // namespace tamarind::platform::posix

#endif  // TAMARIND_PLATFORM_POSIX_DIALOG_RECORDS_H_
