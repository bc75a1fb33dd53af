// The selection conditions of the WHERE clause: BuildSelectionConditions from random
// selection items (any alias, field name, value type, inclusivity and value, any number of
// ranges) against the fixed table set of query_fixture.h.
//
// Input: a control byte (bit 7: run a failure round too, bit 6: fail in the writing pass
// rather than the measuring pass, bits 0-5: which allocation of that pass fails, less one),
// then the connection, the tables and the selection items as FuzzQuery decodes them.
//
// Properties:
//   - both passes answer the same; the measuring pass makes no parameters and measures
//     exactly what the writing pass writes, which neither overflows nor writes past the
//     buffer;
//   - every "?" outside the SQL strings has its parameter, in order, and there are no others;
//   - a failed allocation is answered with 2, and nothing is left allocated.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "odbc/result_codes.h"
#include "query/clause_text.h"
#include "query/parameter_list.h"
#include "query/where_clause.h"
#include "support/check.h"
#include "support/fuzz_input.h"
#include "support/query_fixture.h"

namespace tamarind::fuzz {
namespace {

void Decode(const uint8_t* data, size_t size, FuzzQuery* fixture) {
  FuzzInput input(data, size);
  fixture->DecodeConnection(input);
  fixture->DecodeTables(input, false);
  fixture->DecodeSelections(input);
}

// Parameter markers outside the single-quoted strings of the text.
size_t CountMarkers(const std::string& text) {
  size_t markers = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '\'') quoted = !quoted;  // a doubled quote leaves and enters again
    if (c == '?' && !quoted) ++markers;
  }
  return markers;
}

void CheckPasses(const uint8_t* data, size_t size) {
  FuzzQuery fixture;
  Decode(data, size, &fixture);
  QueryInput query = fixture.Query();

  ParameterList measuredParameters;
  ClauseText measuring;
  PhysResult measured = BuildSelectionConditions(query, measuring, &measuredParameters);
  FUZZ_CHECK(measuredParameters.count == 0, "the measuring pass made %u parameters",
             measuredParameters.count);
  ReleaseParameterList(&measuredParameters);
  FUZZ_CHECK(measured == kPhysSuccess || measured == kPhysCannotDo, "measuring pass: %d", measured);
  if (measured != kPhysSuccess) return;

  size_t length = measuring.Length();
  std::unique_ptr<char[]> buffer(new char[length + 1]);
  buffer[0] = '\0';
  ClauseText writing(buffer.get(), length + 1);
  ParameterList parameters;
  PhysResult written = BuildSelectionConditions(query, writing, &parameters);
  std::string text(buffer.get());
  size_t count = parameters.count;
  bool numbered = true;
  for (uint16_t i = 0; i < parameters.count; ++i)
    numbered = numbered && parameters.entries[i].number == i + 1;
  ReleaseParameterList(&parameters);
  Show("conditions", text.c_str());
  FUZZ_CHECK(written == kPhysSuccess, "measuring pass 0, writing pass %d", written);
  FUZZ_CHECK(!writing.Overflowed() && writing.Length() == length && text.size() == length,
             "measured %zu, wrote %zu: [%s]", length, writing.Length(), text.c_str());
  FUZZ_CHECK(numbered, "parameters not numbered in order");
  if (!fixture.SelectionFieldHas('?') && !fixture.SelectionFieldHas('\'')) {
    FUZZ_CHECK(CountMarkers(text) == count, "%zu markers, %zu parameters: [%s]", CountMarkers(text),
               count, text.c_str());
  }
}

void CheckFailure(const uint8_t* data, size_t size, bool inWritingPass, uint64_t failing) {
  FuzzQuery fixture;
  Decode(data, size, &fixture);
  QueryInput query = fixture.Query();
  ParameterList parameters;
  ClauseText measuring;
  if (!inWritingPass) allocation::FailNth(failing);
  PhysResult result = BuildSelectionConditions(query, measuring, nullptr);
  bool failed = allocation::InjectedFailureHappened();
  allocation::FailNth(0);
  if (!inWritingPass) {
    FUZZ_CHECK(!failed || result == kPhysOutOfMemory, "measuring pass with a failed allocation: %d",
               result);
    return;
  }
  if (result != kPhysSuccess) return;
  std::unique_ptr<char[]> buffer(new char[measuring.Length() + 1]);
  buffer[0] = '\0';
  ClauseText writing(buffer.get(), measuring.Length() + 1);
  allocation::FailNth(failing);
  result = BuildSelectionConditions(query, writing, &parameters);
  failed = allocation::InjectedFailureHappened();
  allocation::FailNth(0);
  ReleaseParameterList(&parameters);
  FUZZ_CHECK(!failed || result == kPhysOutOfMemory, "writing pass with a failed allocation: %d",
             result);
  FUZZ_CHECK(failed || result == kPhysSuccess, "writing pass: %d", result);
}

}  // namespace
}  // namespace tamarind::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tamarind::fuzz::UseBuiltInResources();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tamarind::fuzz;
  if (size == 0) return 0;
  NoLeakScope noLeaks;
  uint8_t control = data[0];
  CheckPasses(data + 1, size - 1);
  if ((control & 0x80) != 0) {
    CheckFailure(data + 1, size - 1, (control & 0x40) != 0, (control & 0x3f) + 1u);
  }
  return 0;
}
