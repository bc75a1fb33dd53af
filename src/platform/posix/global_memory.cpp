// Global memory blocks. A handle is the block's own address (as for GMEM_FIXED blocks on
// Windows; the stand-in never moves a block, so GMEM_MOVEABLE blocks behave the same). The
// registry of live blocks lets the layer refuse handles that are not blocks (GlobalLock gives
// null, GlobalFree hands the handle back) and lets IsGlobalBlock tell blocks from heap memory.
//
// The host calls the plug-in from one thread; the registry takes no lock.
#include <new>
#include <unordered_map>

#include "platform/platform.h"
#include "platform/posix/automation.h"
#include "support/memory.h"

namespace tamarind::platform {
namespace {

struct BlockInfo {
  SIZE_T size;  // bytes asked for
  unsigned locks;
};

std::unordered_map<const void*, BlockInfo>& Blocks() {
  static std::unordered_map<const void*, BlockInfo> blocks;
  return blocks;
}

BlockInfo* FindBlock(const void* block) {
  if (block == nullptr) return nullptr;
  auto found = Blocks().find(block);
  return found != Blocks().end() ? &found->second : nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  void* block = (flags & GMEM_ZEROINIT) != 0 ? AllocateZeroed(bytes) : Allocate(bytes);
  if (block == nullptr) return nullptr;
  try {
    Blocks().emplace(block, BlockInfo{bytes, 0});
  } catch (const std::bad_alloc&) {
    Release(block);
    return nullptr;
  }
  return block;
}

LPVOID GlobalLock(HGLOBAL block) {
  BlockInfo* info = FindBlock(block);
  if (info == nullptr) return nullptr;
  if (info->locks != ~0u) ++info->locks;
  return block;
}

BOOL GlobalUnlock(HGLOBAL block) {
  BlockInfo* info = FindBlock(block);
  if (info == nullptr || info->locks == 0) return 0;  // Windows: ERROR_NOT_LOCKED
  --info->locks;
  return info->locks != 0 ? 1 : 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (block == nullptr) return nullptr;  // Windows ignores a null handle
  auto found = Blocks().find(block);
  if (found == Blocks().end()) return block;
  // Windows frees a block even while it is locked.
  Blocks().erase(found);
  Release(block);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL block) {
  const BlockInfo* info = FindBlock(block);
  return info != nullptr ? info->size : 0;
}

bool IsGlobalBlock(const void* block) { return FindBlock(block) != nullptr; }

namespace posix {

size_t LiveGlobalBlockCount() { return Blocks().size(); }

}  // namespace posix
}  // namespace tamarind::platform
