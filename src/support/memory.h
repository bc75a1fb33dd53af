// The plug-in's one allocator. Every block the plug-in allocates for itself or for the host
// comes from here and goes back here, so that tests can count the calls and make the n-th
// one fail. Failure is reported by a null result, never by an exception.
#ifndef TAMARIND_SUPPORT_MEMORY_H_
#define TAMARIND_SUPPORT_MEMORY_H_

#include <cstddef>
#include <cstdint>

namespace tamarind {

// Returns a block of at least `size` bytes (a zero size gives a valid one-byte block), or
// null when memory is short or an injected failure is due. The caller owns the block and
// gives it back to Release.
void* Allocate(size_t size);

// Like Allocate, with the block set to zero bytes.
void* AllocateZeroed(size_t size);

// Gives a block back; null is ignored.
void Release(void* block);

// Returns an owned copy of `text` (Release frees it), or null when `text` is null or memory
// is short.
char* DuplicateText(const char* text);

// Returns an owned copy of the first `length` bytes of `text` with a terminator after them.
char* DuplicateText(const char* text, size_t length);

// Typed helpers over Allocate for arrays of plain records.
template <typename T>
T* AllocateArray(size_t count) {
  if (count != 0 && count > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T*>(AllocateZeroed(count * sizeof(T)));
}

// Owns one block of this allocator for the life of the scope (null is allowed).
template <typename T>
class OwnedBlock {
 public:
  explicit OwnedBlock(T* block) : block_(block) {}
  ~OwnedBlock() { Release(block_); }
  OwnedBlock(const OwnedBlock&) = delete;
  OwnedBlock& operator=(const OwnedBlock&) = delete;
  T* get() const { return block_; }
  // Releases the block held and holds `block` instead.
  void reset(T* block) {
    Release(block_);
    block_ = block;
  }
  // Hands the block to the caller, who then owns it; the scope holds nothing.
  T* release() {
    T* block = block_;
    block_ = nullptr;
    return block;
  }

 private:
  T* block_;
};
using OwnedText = OwnedBlock<char>;

// Test hooks of the allocator.
namespace allocation {

// Number of Allocate and AllocateZeroed calls since the process started (failed ones
// included).
uint64_t CallCount();

// Number of blocks handed out and not yet released.
int64_t LiveBlocks();

// Makes the n-th allocation from now fail (n >= 1); 0 turns injection off.
void FailNth(uint64_t n);

// Makes every allocation from the n-th on fail, until FailNth(0) or FailFrom(0).
void FailFrom(uint64_t n);

// True once an injected failure has happened since the last FailNth/FailFrom.
bool InjectedFailureHappened();

}  // namespace allocation
}  // namespace tamarind

#endif  // TAMARIND_SUPPORT_MEMORY_H_
