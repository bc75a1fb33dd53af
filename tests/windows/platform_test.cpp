// The Windows implementations of the two services platform.h adds to the system's own:
// character classification in the ANSI code page, and telling global memory blocks from heap
// memory.
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "support/memory.h"
#include "test_report.h"

namespace {

using tamarind::platform::IsAlphaNumericAt;
using tamarind::platform::IsGlobalBlock;
using tamarind::wintest::TestCase;

void TestAlphaNumeric() {
  TestCase test("IsAlphaNumericAt classifies the character at the text in code page 1252");
  if (GetACP() != 1252) {
    std::printf("    (skipped: the ANSI code page is %u)\n", GetACP());
    return;
  }
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"a", true},      {"Z", true},       {"7x", true},  {"_", false},   {" ", false},
      {"#", false},     {"", false},       {"\xE9", true},  // e acute
      {"\xDF", true},   // sharp s
      {"\xD7", false},  // multiplication sign
      {"\xA0", false},  // no-break space
      {"\x80", false},  // euro sign
  };
  for (const Case& c : cases) {
    char shown[8];
    std::snprintf(shown, sizeof shown, "0x%02X", static_cast<unsigned char>(c.text[0]));
    test.ExpectEqual(IsAlphaNumericAt(c.text), c.expected, std::string("character ") + shown);
  }
  test.Expect(!IsAlphaNumericAt(nullptr), "null text");
}

void TestGlobalBlocks() {
  TestCase test("IsGlobalBlock tells movable global blocks from heap memory");
  // The flags the plug-in gives its picture blocks.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 100);
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);  // a movable block without memory
  void* heap = tamarind::Allocate(100);
  void* plain = std::malloc(100);
  if (!test.Expect(block != nullptr && empty != nullptr && heap != nullptr && plain != nullptr,
                   "allocations")) {
    return;
  }
  test.Expect(IsGlobalBlock(block), "a movable block");
  test.Expect(IsGlobalBlock(empty), "a movable block of no bytes");
  void* memory = GlobalLock(block);
  test.Expect(!IsGlobalBlock(memory), "the memory of a block is not its handle");
  GlobalUnlock(block);
  test.Expect(!IsGlobalBlock(static_cast<char*>(block) + 1), "an address inside a handle");
  test.Expect(!IsGlobalBlock(heap), "the plug-in allocator's memory");
  test.Expect(!IsGlobalBlock(plain), "C runtime heap memory");
  int onStack = 0;
  test.Expect(!IsGlobalBlock(&onStack), "a stack address");
  test.Expect(!IsGlobalBlock(nullptr), "null");
  test.Expect(GlobalFree(block) == nullptr && GlobalFree(empty) == nullptr, "GlobalFree");
  tamarind::Release(heap);
  std::free(plain);
}

}  // namespace

int main() {
  TestAlphaNumeric();
  TestGlobalBlocks();
  return tamarind::wintest::ExitStatus();
}
