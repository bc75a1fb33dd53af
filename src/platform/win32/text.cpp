// Character classification in the ANSI code page of the process, for texts that the plug-in
// walks with CharNextA, and the width of a text in a window's font.
#include "platform/platform.h"

namespace tamarind::platform {

// A character is what CharNextA steps over: one byte, or a lead and a trail byte in a
// double-byte code page. It is converted to UTF-16 and classified there, so letters and digits
// of every code page count, not only ASCII ones. A lead byte cut off by the terminator, or
// bytes the code page does not map, are no letter.
bool IsAlphaNumericAt(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  const char* next = ::CharNextA(text);
  int length = static_cast<int>(next - text);
  if (length <= 0) return false;
  WCHAR wide[2];
  int count = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, length, wide, 2);
  return count == 1 && ::IsCharAlphaNumericW(wide[0]) != FALSE;
}

int TextWidth(HWND window, const char* text) {
  if (window == nullptr || text == nullptr) return 0;
  HDC dc = ::GetDC(window);
  if (dc == nullptr) return 0;
  // A window's device context starts with the system font; the control's own is asked for.
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font != nullptr ? ::SelectObject(dc, font) : nullptr;
  SIZE size = {0, 0};
  BOOL measured = ::GetTextExtentPoint32A(dc, text, ::lstrlenA(text), &size);
  if (previous != nullptr) ::SelectObject(dc, previous);
  ::ReleaseDC(window, dc);
  return measured != FALSE ? size.cx : 0;
}

}  // namespace tamarind::platform
