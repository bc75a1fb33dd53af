// Tells the global memory blocks the plug-in hands out from its heap memory.
#include "platform/platform.h"

namespace tamarind::platform {

// The plug-in allocates movable blocks only (GMEM_MOVEABLE), whose handle is never the address
// of their memory. That is the test: GlobalFlags alone cannot be trusted for it, because for an
// address that is not a movable handle it judges the address as a fixed block, and Wine (and
// Windows, when the C runtime allocates from the process heap) then takes any aligned heap
// address for one. A discarded or zero-sized movable block has no memory to lock but is still
// a block, to be given back with GlobalFree.
bool IsGlobalBlock(const void* block) {
  if (block == nullptr) return false;
  HGLOBAL handle = const_cast<void*>(block);
  UINT flags = ::GlobalFlags(handle);
  if (flags == GMEM_INVALID_HANDLE) return false;
  if ((flags & GMEM_DISCARDED) != 0) return true;
  void* memory = ::GlobalLock(handle);
  if (memory == nullptr) return false;
  ::GlobalUnlock(handle);
  return memory != block;
}

}  // namespace tamarind::platform
