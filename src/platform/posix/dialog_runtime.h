// Internal to the Linux stand-in: what the rest of the user-interface code needs of the
// dialog runtime (dialog_runtime.cpp).
#ifndef TAMARIND_PLATFORM_POSIX_DIALOG_RUNTIME_H_
#define TAMARIND_PLATFORM_POSIX_DIALOG_RUNTIME_H_

#include <cstddef>

#include "platform/platform.h"

namespace tamarind::platform::posix {

// The innermost dialog that is on the screen (its WM_INITDIALOG has returned) and not yet
// ended, or null.
HWND ActiveDialog();

// Forgets the test's dialog driver (ResetUserInterface).
void ResetDialogDriver();

// Number of live window records (dialogs and their controls); 0 whenever no dialog is
// shown, since every record is destroyed when its DialogBoxParamA returns.
size_t LiveWindowCount();

}  // namespace tamarind::platform::posix

#endif  // TAMARIND_PLATFORM_POSIX_DIALOG_RUNTIME_H_
