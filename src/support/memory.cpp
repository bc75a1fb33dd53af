/*
 * Wraps malloc, calloc and free with counters and can make chosen allocations fail. Both
 * allocating functions ask InjectFailure first, so a call made to fail still counts but adds no
 * live block. DuplicateText allocates through Allocate and fails the same way.
 */
#include "support/memory.h"

#include <cstdlib>
#include <cstring>

namespace tamarind {
namespace {

// The host calls the plug-in from one thread, so the counters need no lock.
uint64_t g_calls = 0;
int64_t g_live = 0;
uint64_t g_failAt = 0;      // call number that fails, 0 for none
bool g_failOnward = false;  // every call from g_failAt on fails
bool g_injected = false;

bool InjectFailure() {
  ++g_calls;
  if (g_failAt == 0 || g_calls < g_failAt) return false;
  // Past g_failAt, a call fails only in the onward mode.
  if (g_calls == g_failAt || g_failOnward) {
    g_injected = true;
    return true;
  }
  return false;
}

}  // namespace

void* Allocate(size_t size) {
  if (InjectFailure()) return nullptr;
  // malloc(0) may return null, which callers would take for a failure.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) ++g_live;
  return block;
}

void* AllocateZeroed(size_t size) {
  if (InjectFailure()) return nullptr;
  void* block = std::calloc(1, size == 0 ? 1 : size);
  if (block != nullptr) ++g_live;
  return block;
}

void Release(void* block) {
  if (block == nullptr) return;
  --g_live;
  std::free(block);
}

char* DuplicateText(const char* text) {
  if (text == nullptr) return nullptr;
  return DuplicateText(text, std::strlen(text));
}

char* DuplicateText(const char* text, size_t length) {
  // With SIZE_MAX, length + 1 would wrap to 0 and the copy would overrun a one-byte block.
  if (text == nullptr || length == SIZE_MAX) return nullptr;
  char* copy = static_cast<char*>(Allocate(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

namespace allocation {

uint64_t CallCount() { return g_calls; }
int64_t LiveBlocks() { return g_live; }

void FailNth(uint64_t n) {
  // Relative to the calls already made: after 5 calls, n = 2 gives 7.
  g_failAt = n == 0 ? 0 : g_calls + n;
  g_failOnward = false;
  g_injected = false;
}

void FailFrom(uint64_t n) {
  g_failAt = n == 0 ? 0 : g_calls + n;
  g_failOnward = n != 0;
  g_injected = false;
}

bool InjectedFailureHappened() { return g_injected; }

}  // namespace allocation
}  // namespace tamarind
