// Shows the system wait cursor for the life of the scope and restores the cursor that was
// there before on every way out, early returns and exceptions included.
#ifndef TAMARIND_PLATFORM_WAIT_CURSOR_H_
#define TAMARIND_PLATFORM_WAIT_CURSOR_H_

#include "platform/platform.h"

namespace tamarind::platform {

class ScopedWaitCursor {
 public:
  ScopedWaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~ScopedWaitCursor() { SetCursor(previous_); }
  ScopedWaitCursor(const ScopedWaitCursor&) = delete;
  ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

}  // namespace tamarind::platform

#endif  // TAMARIND_PLATFORM_WAIT_CURSOR_H_
