// The code of a language resource module of the Windows build, QRX4OD<LL>.dll: only the
// version function the plug-in checks before it uses the module. The strings and dialogs are
// the DLL's resources, compiled from tamarind_odbc.rc with the chosen TAMARIND_STRINGS_FILE;
// language_module.def exports the function by its undecorated name.
// TAMARIND_RESOURCE_VERSION is the version the module reports; the plug-in accepts only
// 0x03000000.
#include <windows.h>

extern "C" DWORD WINAPI GetResDllVersion() { return TAMARIND_RESOURCE_VERSION; }
