// The LIKE patterns of the selection conditions: TranslateLikeMarker of a literal, in both
// passes of ClauseText.
//
// Input: a mode byte (bit 0: the rest is a host text that FormatLiteral quotes first; else
// the rest is the literal itself; bits 1-7: how many bytes of text the output buffer holds
// already), then the text (to the end, as a C string).
//
// Properties:
//   - the measuring pass measures exactly what the writing pass writes, and the writing pass
//     neither overflows nor writes past its buffer; a buffer too small is cut and says so;
//   - a pattern is made exactly when HasLikeMarker says so; otherwise the literal is copied;
//   - a pattern made from a quoted literal is one well-formed SQL string: a quote, then
//     characters with every quote doubled, then a closing quote.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "odbc/result_codes.h"
#include "query/clause_text.h"
#include "query/literals.h"
#include "support/check.h"
#include "support/fuzz_input.h"

namespace tamarind::fuzz {
namespace {

bool IsSqlString(const std::string& text) {
  if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return false;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != '\'') continue;
    if (i + 2 < text.size() && text[i + 1] == '\'') {
      ++i;  // a doubled quote
    } else {
      return false;  // a quote that would end the string early
    }
  }
  return true;
}

}  // namespace
}  // namespace tamarind::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tamarind;
  using namespace tamarind::fuzz;
  NoLeakScope noLeaks;
  FuzzInput input(data, size);
  uint8_t mode = input.Byte();
  std::string text = input.Rest();
  bool quoted = (mode & 1) != 0;
  size_t before = mode >> 1;

  LiteralText literal;
  if (quoted) {
    PhysResult result =
        FormatLiteral(nullptr, kHostString, text.c_str(), false, nullptr, false, &literal);
    FUZZ_CHECK(result == kPhysSuccess, "FormatLiteral: %d", result);
  }
  std::string owned = quoted ? std::string(literal.Text(), literal.Length()) : text.c_str();
  const char* source = owned.c_str();

  ClauseText measuring;
  bool pattern = TranslateLikeMarker(source, measuring);
  FUZZ_CHECK(pattern == HasLikeMarker(source), "pattern %d, marker %d", pattern,
             HasLikeMarker(source));
  size_t measured = measuring.Length();

  // The writing pass after `before` bytes already in the buffer, into exactly enough room.
  std::string prefix(before, '=');
  size_t capacity = before + measured + 1;
  std::unique_ptr<char[]> buffer(new char[capacity]);
  std::memcpy(buffer.get(), prefix.c_str(), before + 1);
  ClauseText writing(buffer.get(), capacity);
  bool wrote = TranslateLikeMarker(source, writing);
  FUZZ_CHECK(wrote == pattern, "the passes disagree on the pattern");
  FUZZ_CHECK(!writing.Overflowed() && writing.Length() == before + measured &&
                 std::strlen(buffer.get()) == before + measured,
             "measured %zu, wrote %zu", measured, writing.Length() - before);
  std::string output(buffer.get() + before, measured);
  if (!pattern)
    FUZZ_CHECK(output == owned, "[%s] without a marker became [%s]", source, output.c_str());
  if (pattern && quoted) {
    FUZZ_CHECK(IsSqlString(output), "pattern [%s] of [%s] is no SQL string", output.c_str(),
               source);
  }

  // One byte short: cut, marked, and nothing past the buffer.
  if (measured > 0) {
    std::unique_ptr<char[]> small(new char[before + measured]);
    std::memcpy(small.get(), prefix.c_str(), before + 1);
    ClauseText cut(small.get(), before + measured);
    TranslateLikeMarker(source, cut);
    FUZZ_CHECK(cut.Overflowed() && cut.Length() == before + measured - 1 &&
                   output.compare(0, measured - 1, small.get() + before) == 0,
               "a buffer one byte short gave [%s]", small.get());
  }
  return 0;
}
