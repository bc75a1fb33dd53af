// The library entry point of the Windows build. Windows calls DllMain when the DLL is loaded
// and unloaded and when threads start and end; the plug-in only remembers its module handle,
// whose resources (src/resources/tamarind_odbc.rc, linked into the DLL) are its built-in
// strings and dialogs.
#include "plugin/lifetime.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  tamarind::LibraryEntry(module, reason, reserved);
  return TRUE;
}
