// The property checks of the fuzz targets and the set-up they share. A failed check prints
// what was expected and aborts, which libFuzzer reports as a crash with the input that
// caused it.
#ifndef TAMARIND_FUZZ_SUPPORT_CHECK_H_
#define TAMARIND_FUZZ_SUPPORT_CHECK_H_

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/posix/automation.h"
#include "resources/resource_instance.h"
#include "platform/posix/resource_table.h"
#include "support/memory.h"

namespace tamarind::fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* condition, const char* format,
                              ...) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n  ", file, line, condition);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
  std::abort();
}

// Strings and dialogs from the resources linked into the plug-in code, as after an init
// without a language module. Called once, from LLVMFuzzerInitialize.
inline void UseBuiltInResources() {
  static const int anchor = 0;
  Resources().pluginModule = platform::posix::ModuleOfAddress(&anchor, &resources::kBuiltinResources);
  Resources().resourceInstance = Resources().pluginModule;
}

// With TAMARIND_FUZZ_SHOW set (when running a target on a few inputs by hand), prints a text
// the input produced.
inline void Show(const char* what, const char* text) {
  static const bool show = std::getenv("TAMARIND_FUZZ_SHOW") != nullptr;
  if (show) std::fprintf(stderr, "%s: [%s]\n", what, text != nullptr ? text : "(null)");
}

// Checks at the end of its scope that every block of the plug-in allocator taken within it
// was given back, and that no injected allocation failure stays armed.
class NoLeakScope {
 public:
  NoLeakScope() : live_(allocation::LiveBlocks()) {}
  ~NoLeakScope();
  NoLeakScope(const NoLeakScope&) = delete;
  NoLeakScope& operator=(const NoLeakScope&) = delete;

 private:
  int64_t live_;
};

}  // namespace tamarind::fuzz

// Aborts with the formatted message when `condition` is false.
#define FUZZ_CHECK(condition, ...)                                                         \
  do {                                                                                     \
    if (!(condition)) ::tamarind::fuzz::Fail(__FILE__, __LINE__, #condition, __VA_ARGS__); \
  } while (0)

inline tamarind::fuzz::NoLeakScope::~NoLeakScope() {
  allocation::FailNth(0);
  int64_t live = allocation::LiveBlocks();
  FUZZ_CHECK(live == live_, "%lld blocks of the plug-in allocator were not given back",
             static_cast<long long>(live - live_));
}

#endif  // TAMARIND_FUZZ_SUPPORT_CHECK_H_
