// The dialog runtime of the Linux stand-in: modal dialogs built from the plug-in's templates,
// the control messages its dialog procedures send, and the user's actions, each delivered
// to the procedure as the WM_COMMAND notification Windows would send.
//
// A window handle is the address of a live record (a dialog or one of its controls); every
// handle is looked up among the live records before use, so a stale or foreign handle is
// answered like an invalid window on Windows (0 or FALSE) instead of being followed.
//
// Where it differs from Windows, on purpose:
// - A dialog left open by its front-end is cancelled as by Esc: WM_COMMAND IDCANCEL (unless
//   the Cancel button is disabled); a procedure that still does not end it gets it ended with
//   the result 0, so that DialogBoxParamA always returns.
// - Showing a message box or a nested dialog does not take the focus away from the owner's
//   control, so the owner sees no EN_KILLFOCUS / EN_SETFOCUS around it.
// - Check, select and click actions do not move the focus (as with the keyboard), and a
//   `check` of a box that is already checked (or an `uncheck` of a cleared one) clicks
//   nothing.
// - Each dialog keeps its own focus; GetFocus answers that of the innermost open dialog.
// - Messages to the dialog window other than the text ones go to the procedure alone; the
//   only default handling is an unhandled WM_CLOSE becoming IDCANCEL.
#include "platform/posix/dialog_runtime.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/posix/automation.h"
#include "platform/posix/module_record.h"
#include "platform/posix/terminal_front_end.h"
#include "platform/posix/ui_script.h"
#include "support/bounded_text.h"

namespace tamarind::platform {
namespace {

using posix::DialogDriver;
using posix::DialogSession;
using posix::TerminalStreams;

// A single-line edit accepts this many typed characters until EM_LIMITTEXT says otherwise;
// EM_LIMITTEXT with 0 lifts the limit to the largest one Windows allows.
constexpr size_t kDefaultEditLimit = 32767;
constexpr size_t kLargestEditLimit = 0x7FFFFFFE;
constexpr uint32_t kButtonTypeMask = 0xF;
constexpr uint32_t kCheckBoxType = 0x2;  // BS_CHECKBOX: the procedure sets the state itself

enum class ControlKind { kButton, kEdit, kListBox, kStatic, kOther };

struct DialogRecord;

struct WindowRecord {
  DialogRecord* dialog = nullptr;  // the dialog itself, or the control's dialog
  bool isDialog = false;
  bool enabled = true;
  std::string text;
};

struct ControlRecord : WindowRecord {
  int id = 0;
  ControlKind kind = ControlKind::kOther;
  uint32_t style = 0;
  UINT check = BST_UNCHECKED;        // check boxes
  size_t limit = kDefaultEditLimit;  // edits: most characters the user can type
  std::vector<std::string> rows;     // list boxes, in insertion order
  int selection = LB_ERR;
  std::vector<int> tabStops;  // dialog units, as LB_SETTABSTOPS gave them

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

struct RuntimeState {
  std::unordered_set<const WindowRecord*> live;
  std::vector<DialogRecord*> shown;  // outermost first
  DialogDriver driver;
};

RuntimeState& State() {
  static RuntimeState state;
  return state;
}

HWND HandleOf(WindowRecord* window) { return window; }

LPARAM ParamOf(WindowRecord* window) { return reinterpret_cast<LPARAM>(HandleOf(window)); }

WindowRecord* FromHandle(HWND handle) {
  auto* window = static_cast<WindowRecord*>(handle);
  return State().live.count(window) != 0 ? window : nullptr;
}

DialogRecord* DialogFromHandle(HWND handle) {
  WindowRecord* window = FromHandle(handle);
  return window != nullptr && window->isDialog ? window->dialog : nullptr;
}

ControlRecord* ControlOf(const DialogRecord* dialog, int id) {
  if (dialog == nullptr) return nullptr;
  for (const auto& control : dialog->controls) {
    if (control->id == id) return control.get();
  }
  return nullptr;
}

DialogRecord* InnermostOpenDialog() {
  const std::vector<DialogRecord*>& shown = State().shown;
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    if (!(*it)->ended) return *it;
  }
  return nullptr;
}

INT_PTR CallProcedure(DialogRecord* dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return dialog->procedure(HandleOf(dialog), message, wParam, lParam);
}

void Notify(ControlRecord* control, WORD code) {
  CallProcedure(control->dialog, WM_COMMAND, MAKEWPARAM(control->id, code), ParamOf(control));
}

// Windows moves the focus first and then tells the old window and the new one, so
// GetFocus already names the new control while the old edit reports EN_KILLFOCUS; a
// procedure that moves the focus again in EN_KILLFOCUS stops the EN_SETFOCUS.
void MoveFocus(DialogRecord* dialog, ControlRecord* target) {
  ControlRecord* previous = dialog->focus;
  if (previous == target) return;
  dialog->focus = target;
  if (previous != nullptr && previous->kind == ControlKind::kEdit) {
    Notify(previous, EN_KILLFOCUS);
  }
  if (target != nullptr && dialog->focus == target && target->kind == ControlKind::kEdit) {
    Notify(target, EN_SETFOCUS);
  }
}

// The control that gets the focus by default: the first enabled one with WS_TABSTOP.
ControlRecord* FirstTabStop(const DialogRecord* dialog) {
  for (const auto& control : dialog->controls) {
    if ((control->style & WS_TABSTOP) != 0 && control->enabled) return control.get();
  }
  return nullptr;
}

// WM_GETTEXT: at most size - 1 characters and a terminator; returns the characters copied.
LRESULT CopyText(const std::string& text, WPARAM size, LPARAM buffer) {
  char* destination = reinterpret_cast<char*>(buffer);
  if (destination == nullptr) return 0;
  return static_cast<LRESULT>(CopyBoundedText(destination, size, text.data(), text.size()));
}

const char* TextParam(LPARAM lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  return text != nullptr ? text : "";
}

LRESULT ListBoxMessage(ControlRecord* list, UINT message, WPARAM wParam, LPARAM lParam) {
  std::vector<std::string>& rows = list->rows;
  int count = static_cast<int>(rows.size());
  int index = static_cast<int>(wParam);
  bool valid = index >= 0 && index < count;
  switch (message) {
    case LB_ADDSTRING:
      rows.emplace_back(TextParam(lParam));
      return count;
    case LB_INSERTSTRING:
      if (index == -1) index = count;
      if (index < 0 || index > count) return LB_ERR;
      rows.emplace(rows.begin() + index, TextParam(lParam));
      if (list->selection != LB_ERR && index <= list->selection) ++list->selection;
      return index;
    case LB_DELETESTRING:
      if (!valid) return LB_ERR;
      rows.erase(rows.begin() + index);
      if (index == list->selection) {
        list->selection = LB_ERR;
      } else if (index < list->selection) {
        --list->selection;
      }
      return count - 1;
    case LB_RESETCONTENT:
      rows.clear();
      list->selection = LB_ERR;
      return 0;
    case LB_SETCURSEL:
      // -1 clears the selection and, as documented for Windows, still answers LB_ERR.
      list->selection = valid ? index : LB_ERR;
      return list->selection;
    case LB_GETCURSEL:
      return list->selection;
    case LB_GETTEXT: {
      // Windows gives no buffer size here: the caller's buffer holds LB_GETTEXTLEN + 1.
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!valid || buffer == nullptr) return LB_ERR;
      std::memcpy(buffer, rows[index].c_str(), rows[index].size() + 1);
      return static_cast<LRESULT>(rows[index].size());
    }
    case LB_GETTEXTLEN:
      return valid ? static_cast<LRESULT>(rows[index].size()) : LB_ERR;
    case LB_GETCOUNT:
      return count;
    case LB_SETTABSTOPS: {
      const int* stops = reinterpret_cast<const int*>(lParam);
      if ((list->style & LBS_USETABSTOPS) == 0 || (wParam != 0 && stops == nullptr)) return 0;
      list->tabStops.assign(stops, stops + wParam);
      return 1;
    }
    default:
      return 0;
  }
}

LRESULT ControlMessage(ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      // Not held to EM_LIMITTEXT, which bounds typing only; a single-line edit reports
      // every WM_SETTEXT as a change, as Windows does.
      control->text = TextParam(lParam);
      if (control->kind == ControlKind::kEdit) Notify(control, EN_CHANGE);
      return 1;
    case WM_GETTEXT:
      return CopyText(control->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(control->text.size());
    default:
      break;
  }
  switch (control->kind) {
    case ControlKind::kButton:
      if (!control->IsCheckBox()) return 0;
      if (message == BM_GETCHECK) return control->check;
      if (message == BM_SETCHECK) control->check = wParam != 0 ? BST_CHECKED : BST_UNCHECKED;
      return 0;
    case ControlKind::kEdit:
      if (message == EM_LIMITTEXT) {
        control->limit = wParam != 0 ? static_cast<size_t>(wParam) : kLargestEditLimit;
      }
      return 0;
    case ControlKind::kListBox:
      return ListBoxMessage(control, message, wParam, lParam);
    default:
      return 0;
  }
}

// Esc or the close box: WM_COMMAND IDCANCEL from the Cancel button (or from no control when
// the dialog has none); a disabled Cancel button sends nothing.
void SendCancelCommand(DialogRecord* dialog) {
  ControlRecord* cancel = ControlOf(dialog, IDCANCEL);
  if (cancel != nullptr && !cancel->enabled) return;
  CallProcedure(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                cancel != nullptr ? ParamOf(cancel) : 0);
}

LRESULT DialogMessage(DialogRecord* dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      dialog->text = TextParam(lParam);
      return 1;
    case WM_GETTEXT:
      return CopyText(dialog->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(dialog->text.size());
    default:
      break;
  }
  INT_PTR handled = CallProcedure(dialog, message, wParam, lParam);
  if (message == WM_CLOSE && handled == 0) SendCancelCommand(dialog);
  return handled;
}

ControlKind KindOf(const char* className) {
  if (className == nullptr) return ControlKind::kOther;
  if (strcasecmp(className, "BUTTON") == 0) return ControlKind::kButton;
  if (strcasecmp(className, "EDIT") == 0) return ControlKind::kEdit;
  if (strcasecmp(className, "LISTBOX") == 0) return ControlKind::kListBox;
  if (strcasecmp(className, "STATIC") == 0) return ControlKind::kStatic;
  return ControlKind::kOther;
}

// Builds the records of a dialog (throws std::bad_alloc when memory is short).
std::unique_ptr<DialogRecord> BuildDialog(const resources::DialogTemplate& source,
                                          DLGPROC procedure, HWND owner) {
  auto dialog = std::make_unique<DialogRecord>();
  dialog->dialog = dialog.get();
  dialog->isDialog = true;
  dialog->enabled = (source.style & WS_DISABLED) == 0;
  dialog->text = source.caption != nullptr ? source.caption : "";
  dialog->source = &source;
  dialog->procedure = procedure;
  dialog->owner = owner;
  dialog->controls.reserve(source.controlCount);
  for (size_t i = 0; i < source.controlCount; ++i) {
    const resources::DialogControl& item = source.controls[i];
    auto control = std::make_unique<ControlRecord>();
    control->dialog = dialog.get();
    control->id = item.id;
    control->kind = KindOf(item.className);
    control->style = item.style;
    control->enabled = (item.style & WS_DISABLED) == 0;
    if (item.text != nullptr) control->text = item.text;
    dialog->controls.push_back(std::move(control));
  }
  return dialog;
}

// Makes the dialog's records live and the dialog the innermost shown one.
void Show(DialogRecord* dialog) {
  RuntimeState& state = State();
  state.live.insert(dialog);
  for (const auto& control : dialog->controls) state.live.insert(control.get());
  state.shown.push_back(dialog);
}

// Undoes Show (also after a partial one); never throws.
void Hide(DialogRecord* dialog) {
  RuntimeState& state = State();
  state.shown.erase(std::remove(state.shown.begin(), state.shown.end(), dialog), state.shown.end());
  state.live.erase(dialog);
  for (const auto& control : dialog->controls) state.live.erase(control.get());
}

// The user's side of one shown dialog. Notes about ignored actions go to `notes` (stderr for
// the script, the terminal for its front-end, nowhere for a test's driver).
class Session final : public DialogSession {
 public:
  Session(DialogRecord* dialog, FILE* notes) : dialog_(dialog), notes_(notes) {}

  const char* TemplateName() const override { return dialog_->source->name; }
  HWND Window() const override { return HandleOf(dialog_); }
  bool IsOpen() const override { return !dialog_->ended; }

  void Check(int id, bool checked) override {
    ControlRecord* box = Usable(checked ? "check" : "uncheck", id);
    if (box == nullptr) return;
    if (!box->IsCheckBox()) return Note(checked ? "check" : "uncheck", id, "not a check box");
    if ((box->check == BST_CHECKED) != checked) ClickButton(box);
  }

  void Focus(int id) override {
    ControlRecord* control = Usable("focus", id);
    if (control == nullptr) return;
    if (!control->IsFocusable()) return Note("focus", id, "cannot take the focus");
    MoveFocus(dialog_, control);
  }

  void Type(int id, const std::string& text) override {
    ControlRecord* edit = Usable("type", id);
    if (edit == nullptr) return;
    if (edit->kind != ControlKind::kEdit) return Note("type", id, "not an edit");
    MoveFocus(dialog_, edit);
    if (!IsOpen()) return;
    // Keystrokes go to whatever has the focus; if EN_SETFOCUS moved it on, the text would
    // not reach this edit.
    if (dialog_->focus != edit || !edit->enabled) {
      return Note("type", id, "the edit lost the focus");
    }
    edit->text = text.substr(0, std::min(text.size(), edit->limit));
    Notify(edit, EN_CHANGE);
  }

  void Select(int id, int row) override {
    ControlRecord* list = Usable("select", id);
    if (list == nullptr) return;
    if (list->kind != ControlKind::kListBox) return Note("select", id, "not a list box");
    if (row < 0 || row >= static_cast<int>(list->rows.size())) {
      return Note("select", id, ("there is no row " + std::to_string(row)).c_str());
    }
    list->selection = row;
    // A list box without LBS_NOTIFY tells its dialog nothing, as on Windows.
    if ((list->style & LBS_NOTIFY) != 0) Notify(list, LBN_SELCHANGE);
  }

  void Click(int id) override {
    if (!IsOpen()) return Note("click", id, "the dialog has ended");
    ControlRecord* button = ControlOf(dialog_, id);
    if (button == nullptr && (id == IDOK || id == IDCANCEL)) {
      // Enter and Esc send IDOK and IDCANCEL even when there is no such button.
      CallProcedure(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
      return;
    }
    button = Usable("click", id);
    if (button == nullptr) return;
    if (!button->IsClickable()) return Note("click", id, "not a button");
    ClickButton(button);
  }

  bool IsChecked(int id) const override {
    const ControlRecord* control = ControlOf(dialog_, id);
    return control != nullptr && control->check == BST_CHECKED;
  }
  bool IsEnabled(int id) const override {
    const ControlRecord* control = ControlOf(dialog_, id);
    return control != nullptr && control->enabled;
  }
  std::string Text(int id) const override {
    const ControlRecord* control = ControlOf(dialog_, id);
    return control != nullptr ? control->text : std::string();
  }
  std::vector<std::string> Rows(int id) const override {
    const ControlRecord* control = ControlOf(dialog_, id);
    return control != nullptr ? control->rows : std::vector<std::string>();
  }
  int Selection(int id) const override {
    const ControlRecord* control = ControlOf(dialog_, id);
    return control != nullptr ? control->selection : LB_ERR;
  }
  std::vector<int> TabStops(int id) const override {
    const ControlRecord* control = ControlOf(dialog_, id);
    return control != nullptr ? control->tabStops : std::vector<int>();
  }
  int FocusedId() const override { return dialog_->focus != nullptr ? dialog_->focus->id : 0; }
  const resources::DialogTemplate& Template() const override { return *dialog_->source; }

 private:
  // The control a user can act on, or null (with a note) when there is none.
  ControlRecord* Usable(const char* action, int id) {
    const char* why = nullptr;
    ControlRecord* control = ControlOf(dialog_, id);
    if (!IsOpen()) {
      why = "the dialog has ended";
    } else if (control == nullptr) {
      why = "there is no such control";
    } else if (!control->enabled) {
      why = "the control is disabled";
    }
    if (why == nullptr) return control;
    Note(action, id, why);
    return nullptr;
  }

  // A mouse click: an automatic check box changes its state first, then BN_CLICKED.
  void ClickButton(ControlRecord* button) {
    if ((button->style & kButtonTypeMask) == BS_AUTOCHECKBOX) {
      button->check = button->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    }
    Notify(button, BN_CLICKED);
  }

  void Note(const char* action, int id, const char* why) const {
    if (notes_ == nullptr) return;
    std::fprintf(notes_, "tamarind-odbc: dialog %s: %s %d: %s; ignored\n", TemplateName(), action,
                 id, why);
  }

  DialogRecord* dialog_;
  FILE* notes_;
};

// Lets the first front-end in force act as the user (automation.h gives the order).
void RunFrontEnd(DialogRecord* dialog) {
  DialogDriver driver = State().driver;  // a copy: the driver may replace itself
  if (driver) {
    Session session(dialog, nullptr);
    driver(session);
  } else if (posix::UiScriptActive()) {
    Session session(dialog, stderr);
    posix::RunDialogFromScript(session);
  } else if (TerminalStreams terminal = posix::CurrentTerminal(); terminal.available()) {
    Session session(dialog, terminal.out);
    posix::RunDialogOnTerminal(session, terminal);
  }
}

}  // namespace

namespace posix {

HWND ActiveDialog() {
  // During WM_INITDIALOG a dialog is not on the screen yet, so its owner is still active.
  const std::vector<DialogRecord*>& shown = State().shown;
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    if (!(*it)->ended && (*it)->appeared) return *it;
  }
  return nullptr;
}

void ResetDialogDriver() { State().driver = nullptr; }

size_t LiveWindowCount() { return State().live.size(); }

void SetDialogDriver(DialogDriver driver) { State().driver = std::move(driver); }

}  // namespace posix

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                        LPARAM initParam) {
  // Templates are found by name only; an integer resource id (MAKEINTRESOURCE) names none.
  if (dialogProc == nullptr || reinterpret_cast<uintptr_t>(templateName) < 0x10000) return -1;
  const resources::ResourceTable* table = posix::ResourcesOf(instance);
  if (table == nullptr) return -1;
  const resources::DialogTemplate* source = resources::FindDialog(*table, templateName);
  if (source == nullptr) return -1;

  std::unique_ptr<DialogRecord> dialog;
  try {
    dialog = BuildDialog(*source, dialogProc, owner);
    Show(dialog.get());
  } catch (const std::bad_alloc&) {
    if (dialog != nullptr) Hide(dialog.get());
    return -1;
  }
  // The records leave the live set on every way out, an exception from a procedure included.
  struct Hider {
    DialogRecord* dialog;
    ~Hider() { Hide(dialog); }
  } hider{dialog.get()};

  DialogRecord* shown = dialog.get();
  ControlRecord* first = FirstTabStop(shown);
  INT_PTR setDefaultFocus = CallProcedure(
      shown, WM_INITDIALOG, reinterpret_cast<WPARAM>(first != nullptr ? HandleOf(first) : nullptr),
      initParam);
  // Nonzero: the procedure leaves the focus to the dialog manager, which looks for the first
  // tab stop again (the procedure may have disabled the one it was told about).
  if (!shown->ended && setDefaultFocus != 0) {
    if (ControlRecord* target = FirstTabStop(shown)) MoveFocus(shown, target);
  }
  // A dialog ended during WM_INITDIALOG never appears, so no front-end sees it.
  shown->appeared = true;
  if (!shown->ended) RunFrontEnd(shown);
  if (!shown->ended) {
    SendCancelCommand(shown);
    if (!shown->ended) {
      shown->ended = true;
      shown->result = 0;
    }
  }
  return shown->result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogRecord* record = DialogFromHandle(dialog);
  if (record == nullptr) return 0;
  record->ended = true;
  record->result = result;
  return 1;
}

HWND GetDlgItem(HWND dialog, int id) {
  ControlRecord* control = ControlOf(DialogFromHandle(dialog), id);
  return control != nullptr ? HandleOf(control) : nullptr;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* record = FromHandle(window);
  if (record == nullptr) return 0;
  if (record->isDialog) return DialogMessage(record->dialog, message, wParam, lParam);
  return ControlMessage(static_cast<ControlRecord*>(record), message, wParam, lParam);
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  WindowRecord* record = FromHandle(window);
  if (record == nullptr) return 0;
  BOOL wasDisabled = record->enabled ? 0 : 1;
  record->enabled = enable != 0;
  // A disabled window cannot keep the focus.
  if (!record->enabled && !record->isDialog && record->dialog->focus == record) {
    MoveFocus(record->dialog, nullptr);
  }
  return wasDisabled;
}

HWND SetFocus(HWND window) {
  HWND previous = GetFocus();
  if (window == nullptr) {
    if (DialogRecord* dialog = InnermostOpenDialog()) MoveFocus(dialog, nullptr);
    return previous;
  }
  WindowRecord* record = FromHandle(window);
  if (record == nullptr) return nullptr;
  MoveFocus(record->dialog, record->isDialog ? nullptr : static_cast<ControlRecord*>(record));
  return previous;
}

HWND GetFocus() {
  DialogRecord* dialog = InnermostOpenDialog();
  return dialog != nullptr && dialog->focus != nullptr ? HandleOf(dialog->focus) : nullptr;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return 0;
  SendMessageA(control, BM_SETCHECK, check, 0);
  return 1;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int bufferMax) {
  if (buffer == nullptr || bufferMax <= 0) return 0;
  buffer[0] = '\0';
  return static_cast<UINT>(SendDlgItemMessageA(
      dialog, id, WM_GETTEXT, static_cast<WPARAM>(bufferMax), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return 0;
  SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  return 1;
}

}  // namespace tamarind::platform
