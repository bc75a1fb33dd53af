// Whether the labels of a module's dialogs fit their controls, measured by Windows itself:
// each dialog template is created (hidden) from the module's resources with its own font, and
// the text of every static, check box and push button is measured with that font
// (DrawText, '&' taken as the mnemonic prefix) against the room the control leaves for it.
// A translation whose words are longer than the English ones shows up here as a label that
// Windows would cut.
//
//   label_fit_test.exe MODULE_DLL...
#include <windows.h>

#include <string>
#include <vector>

#include "test_report.h"

namespace {

using tamarind::wintest::TestCase;

constexpr const char* kDialogs[] = {"FETCH_OPTIONS_DLG", "SP_INPUTS_DLG"};

INT_PTR CALLBACK QuietDialog(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The width and height a single-line text takes in a window's font.
SIZE TextSize(HWND window, const std::string& text) {
  HDC dc = GetDC(window);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  RECT rect = {0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), -1, &rect, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

struct Fit {
  HWND dialog;
  TestCase* test;
};

BOOL CALLBACK CheckControl(HWND control, LPARAM parameter) {
  Fit& fit = *reinterpret_cast<Fit*>(parameter);
  char text[512] = "";
  GetWindowTextA(control, text, sizeof text);
  if (text[0] == '\0') return TRUE;
  char className[32] = "";
  GetClassNameA(control, className, sizeof className);
  std::string kind = Upper(className);
  LONG style = GetWindowLongA(control, GWL_STYLE);
  RECT client;
  GetClientRect(control, &client);
  LONG room = client.right - client.left;
  LONG height = client.bottom - client.top;
  if (kind == "BUTTON") {
    LONG type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) return TRUE;  // its text sits on the frame
    if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON ||
        type == BS_RADIOBUTTON) {
      // The box and the gap before the text.
      room -= GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE) * 2;
    } else {
      // A push button's frame and focus rectangle on either side.
      room -= GetSystemMetrics(SM_CXEDGE) * 4;
    }
  } else if (kind != "STATIC") {
    return TRUE;
  }
  SIZE needed = TextSize(control, text);
  std::string what = std::string("\"") + text + "\" needs " + std::to_string(needed.cx) + "x" +
                     std::to_string(needed.cy) + " pixels, has " + std::to_string(room) + "x" +
                     std::to_string(height);
  fit.test->Expect(needed.cx <= room && needed.cy <= height, what);
  return TRUE;
}

void CheckModule(const char* path) {
  HMODULE module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  {
    TestCase test(std::string("dialogs of ") + path + " load");
    if (!test.Expect(module != nullptr, "LoadLibraryEx as data file failed")) return;
  }
  for (const char* name : kDialogs) {
    TestCase test(std::string("labels of ") + name + " fit their controls in " + path);
    HWND dialog = CreateDialogParamA(module, name, nullptr, &QuietDialog, 0);
    if (!test.Expect(dialog != nullptr, "CreateDialogParam failed")) continue;
    Fit fit = {dialog, &test};
    EnumChildWindows(dialog, &CheckControl, reinterpret_cast<LPARAM>(&fit));
    // The caption beside the system menu's close box.
    char caption[256] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
      HDC dc = GetDC(dialog);
      HGDIOBJ old = SelectObject(dc, font);
      SIZE size = {0, 0};
      GetTextExtentPoint32A(dc, caption, lstrlenA(caption), &size);
      SelectObject(dc, old);
      ReleaseDC(dialog, dc);
      DeleteObject(font);
      RECT window;
      GetWindowRect(dialog, &window);
      LONG room = window.right - window.left - metrics.iCaptionWidth * 2;
      test.Expect(size.cx <= room, std::string("caption \"") + caption + "\" needs " +
                                       std::to_string(size.cx) + " pixels, has " +
                                       std::to_string(room));
    }
    DestroyWindow(dialog);
  }
  FreeLibrary(module);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: label_fit_test.exe MODULE_DLL...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) CheckModule(argv[i]);
  return tamarind::wintest::ExitStatus();
}
