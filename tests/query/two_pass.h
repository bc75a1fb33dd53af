// Runs a clause builder in both passes, as the query export does, and checks the one rule
// that ties them: the written text is never longer than measured and never cut.
#ifndef TAMARIND_TESTS_QUERY_TWO_PASS_H_
#define TAMARIND_TESTS_QUERY_TWO_PASS_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "query/clause_text.h"
#include "tamarind/host_records.h"

namespace tamarind::testing {

struct TwoPassText {
  PhysResult result = 0;
  std::string text;
  size_t measured = 0;
};

// Runs `build(ClauseText&)` in the measuring pass, then, when that succeeds, in the writing
// pass into a heap buffer of exactly the measured length + 1 bytes.
template <typename Build>
TwoPassText RunTwoPasses(Build build) {
  TwoPassText out;
  ClauseText measuring;
  out.result = build(measuring);
  out.measured = measuring.Length();
  if (out.result != 0) return out;
  std::unique_ptr<char[]> buffer(new char[out.measured + 1]);
  buffer[0] = '\0';
  ClauseText writing(buffer.get(), out.measured + 1);
  out.result = build(writing);
  EXPECT_LE(writing.Length(), out.measured);
  EXPECT_FALSE(writing.Overflowed());
  out.text.assign(buffer.get(), writing.Length());
  return out;
}

}  // namespace tamarind::testing

#endif  // TAMARIND_TESTS_QUERY_TWO_PASS_H_
