// Stored-procedure parameter values: ParseValue of what the user types, FormatValue of what
// the user sees, and CopyParam between them.
//
// Input: a type byte (an index into kTypes), a mode byte (bit 0 store the parsed value, bit 1
// take the rest of the input as the value's own bytes instead of a typed text, bits 2-3
// which allocation to fail in the failure round, 0 none, bits 4-7 the size of the cut output
// buffer), the precision and the scale as decimal lines, then the text (to the end, as a C
// string).
//
// Properties:
//   - ParseValue changes the element only when it accepts a text it is told to store, and
//     then stores a value of the type's size (or the text with its terminator);
//   - FormatValue never writes past its buffer, always terminates it, measures exactly what a
//     large enough buffer receives and cuts to a prefix of it;
//   - a stored text is shown as it was typed, an integer or date shown is read back as the
//     same value, and a finite floating-point value shown is shown the same after reading it
//     back;
//   - a copy shows what the original shows;
//   - a failed allocation is reported (0, or an unusable copy) and leaves the element as it
//     was.
#include <sql.h>
#include <sqlext.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "catalog/proc_param_list.h"
#include "support/check.h"
#include "support/fuzz_input.h"
#include "support/memory.h"

namespace tamarind::fuzz {
namespace {

constexpr int16_t kTypes[] = {
    SQL_BIT,           SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER,   SQL_REAL,   SQL_FLOAT,
    SQL_DOUBLE,        SQL_DATE,    SQL_TIME,     SQL_TIMESTAMP, SQL_CHAR,   SQL_VARCHAR,
    SQL_LONGVARCHAR,   SQL_NUMERIC, SQL_DECIMAL,  SQL_BIGINT,    SQL_BINARY, SQL_VARBINARY,
    SQL_LONGVARBINARY, 0,           99,
};

// An element owned for the scope of one input.
struct ParamDeleter {
  void operator()(ProcParam* param) const { DeleteParam(param); }
};
using OwnedParam = std::unique_ptr<ProcParam, ParamDeleter>;

OwnedParam MakeParam(int16_t sqlType, int32_t precision, int16_t scale) {
  OwnedParam param(NewParam(sqlType, precision, scale, "p"));
  FUZZ_CHECK(param != nullptr && param->errorFlag == 0, "NewParam failed");
  return param;
}

// What FormatValue shows, checked against every buffer size that matters.
std::string Shown(const ProcParam& param, size_t cutSize) {
  int16_t measured = FormatValue(param, nullptr, 0);
  FUZZ_CHECK(measured >= 0, "measured %d", measured);
  if (param.value == nullptr) FUZZ_CHECK(measured == 0, "no value, measured %d", measured);

  auto full = std::unique_ptr<char[]>(new char[kValueTextSize]);
  int16_t written = FormatValue(param, full.get(), kValueTextSize);
  FUZZ_CHECK(written >= 0 && static_cast<size_t>(written) < kValueTextSize &&
                 std::strlen(full.get()) == static_cast<size_t>(written),
             "wrote %d, text of %zu bytes", written, strnlen(full.get(), kValueTextSize));
  std::string shown(full.get(), static_cast<size_t>(written));
  if (param.value != nullptr && static_cast<size_t>(measured) < kValueTextSize) {
    FUZZ_CHECK(measured == written, "measured %d, wrote %d [%s]", measured, written, shown.c_str());
  }

  // Exactly the measured size, and a cut one.
  if (param.value != nullptr && measured > 0) {
    size_t size = static_cast<size_t>(measured) + 1;
    auto exact = std::unique_ptr<char[]>(new char[size]);
    int16_t again = FormatValue(param, exact.get(), size);
    FUZZ_CHECK(again == measured && std::strlen(exact.get()) == static_cast<size_t>(measured),
               "exact buffer: wrote %d of %d", again, measured);
    FUZZ_CHECK(shown.compare(0, shown.size(), exact.get(), shown.size()) == 0,
               "exact buffer shows [%s], large one [%s]", exact.get(), shown.c_str());
  }
  if (cutSize != 0) {
    auto cut = std::unique_ptr<char[]>(new char[cutSize]);
    int16_t cutLength = FormatValue(param, cut.get(), cutSize);
    size_t expected = std::min(shown.size(), cutSize - 1);
    FUZZ_CHECK(cutLength >= 0 && static_cast<size_t>(cutLength) == expected &&
                   std::strlen(cut.get()) == expected && shown.compare(0, expected, cut.get()) == 0,
               "buffer of %zu: wrote %d [%s] of [%s]", cutSize, cutLength, cut.get(),
               shown.c_str());
  }
  char untouched = '#';
  FUZZ_CHECK(FormatValue(param, &untouched, 0) == 0 && untouched == '#',
             "a buffer of size 0 was written");
  return shown;
}

bool IsIntegerType(int16_t type) {
  return type == SQL_BIT || type == SQL_TINYINT || type == SQL_SMALLINT || type == SQL_INTEGER;
}
bool IsDateType(int16_t type) {
  return type == SQL_DATE || type == SQL_TIME || type == SQL_TIMESTAMP;
}

// What the user sees read back by the same element type.
void CheckReadBack(const ProcParam& param, const std::string& shown) {
  int16_t type = param.sqlType;
  int32_t size = ValueSize(type);
  if (param.value == nullptr || size <= 0) return;
  OwnedParam back = MakeParam(type, param.precision, param.scale);
  int accepted = ParseValue(back.get(), shown.c_str(), true);
  if (IsIntegerType(type)) {
    FUZZ_CHECK(accepted == 1 && std::memcmp(back->value, param.value, size) == 0,
               "integer shown as [%s] reads back differently", shown.c_str());
  } else if (IsDateType(type)) {
    // Fields beyond their display width (a month of 65535) are shown whole and then have
    // no longer the typed shape; any text that has it reads back as the same value.
    if (accepted == 1) {
      FUZZ_CHECK(std::memcmp(back->value, param.value, size) == 0,
                 "date or time shown as [%s] reads back differently", shown.c_str());
    }
  } else {
    double value = 0;
    double limit = 0;
    if (type == SQL_REAL) {
      float real;
      std::memcpy(&real, param.value, sizeof real);
      value = real;
      limit = 1e37;
    } else {
      std::memcpy(&value, param.value, sizeof value);
      limit = 1e300;
    }
    double magnitude = std::fabs(value);
    if (!std::isfinite(value) || (magnitude != 0 && (magnitude < 1 / limit || magnitude > limit))) {
      return;
    }
    FUZZ_CHECK(accepted == 1, "number shown as [%s] refused", shown.c_str());
    std::string again = Shown(*back, 0);
    FUZZ_CHECK(again == shown, "number shown as [%s], read back shown as [%s]", shown.c_str(),
               again.c_str());
  }
}

void CheckParse(int16_t type, int32_t precision, int16_t scale, const std::string& text, bool store,
                size_t cutSize) {
  OwnedParam param = MakeParam(type, precision, scale);
  const char* typed = text.c_str();
  int accepted = ParseValue(param.get(), typed, store);
  FUZZ_CHECK(accepted == 0 || accepted == 1, "ParseValue yielded %d", accepted);
  if (!(accepted == 1 && store)) {
    FUZZ_CHECK(param->value == nullptr && param->valueLength == 0,
               "an element changed without storing a value");
  } else {
    int32_t size = ValueSize(type);
    FUZZ_CHECK(param->value != nullptr && size != 0, "accepted value of type %d not stored", type);
    if (size == kTextValue) {
      FUZZ_CHECK(param->valueLength == static_cast<int32_t>(std::strlen(typed)) + 1 &&
                     std::strcmp(static_cast<const char*>(param->value), typed) == 0,
                 "stored text differs from [%s]", typed);
    } else {
      FUZZ_CHECK(param->valueLength == size, "stored %d bytes for a value of %d",
                 param->valueLength, size);
    }
  }

  std::string shown = Shown(*param, cutSize);
  if (accepted == 1 && store && ValueSize(type) == kTextValue) {
    FUZZ_CHECK(shown == std::string(typed).substr(0, kValueTextSize - 1),
               "text typed as [%s] shown as [%s]", typed, shown.c_str());
  }
  CheckReadBack(*param, shown);

  OwnedParam copy(CopyParam(*param));
  FUZZ_CHECK(copy != nullptr && copy->errorFlag == 0, "CopyParam failed");
  FUZZ_CHECK(Shown(*copy, cutSize) == shown, "the copy shows something else");
}

// An element holding the input bytes as its value, the form FormatValue gets from the
// procedure calls: a fixed-size value of exactly its size, or a text with its terminator.
void CheckRawValue(int16_t type, int32_t precision, int16_t scale, const std::string& bytes,
                   size_t cutSize) {
  OwnedParam param = MakeParam(type, precision, scale);
  int32_t size = ValueSize(type);
  if (size == 0) return;
  size_t blockSize = size == kTextValue ? bytes.size() + 1 : static_cast<size_t>(size);
  auto* block = static_cast<char*>(Allocate(blockSize));
  FUZZ_CHECK(block != nullptr, "no memory");
  std::memset(block, 0, blockSize);
  std::memcpy(block, bytes.data(), std::min(bytes.size(), blockSize));
  if (size == kTextValue) block[blockSize - 1] = '\0';
  param->value = block;
  param->valueLength = static_cast<int32_t>(blockSize);
  std::string shown = Shown(*param, cutSize);
  if (size == kTextValue) {
    FUZZ_CHECK(shown == std::string(block).substr(0, kValueTextSize - 1),
               "text value shown as [%s]", shown.c_str());
  }
  CheckReadBack(*param, shown);
  OwnedParam copy(CopyParam(*param));
  FUZZ_CHECK(copy != nullptr && copy->errorFlag == 0, "CopyParam failed");
  FUZZ_CHECK(Shown(*copy, cutSize) == shown, "the copy shows something else");
}

void CheckFailures(int16_t type, int32_t precision, int16_t scale, const std::string& text,
                   unsigned failing) {
  OwnedParam param = MakeParam(type, precision, scale);
  // A value held already, so that a failure must keep it.
  ParseValue(param.get(), "1", true);
  void* before = param->value;
  int32_t lengthBefore = param->valueLength;
  allocation::FailNth(failing);
  int accepted = ParseValue(param.get(), text.c_str(), true);
  bool failed = allocation::InjectedFailureHappened();
  allocation::FailNth(0);
  if (failed) {
    FUZZ_CHECK(accepted == 0 && param->value == before && param->valueLength == lengthBefore,
               "ParseValue after a failed allocation: %d", accepted);
  }

  allocation::FailNth(failing);
  OwnedParam copy(CopyParam(*param));
  failed = allocation::InjectedFailureHappened();
  allocation::FailNth(0);
  if (failed) FUZZ_CHECK(copy == nullptr || copy->errorFlag == 1, "copy failed unnoticed");
}

}  // namespace
}  // namespace tamarind::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tamarind::fuzz;
  NoLeakScope noLeaks;
  FuzzInput input(data, size);
  int16_t type = kTypes[input.Below(sizeof kTypes / sizeof kTypes[0])];
  uint8_t mode = input.Byte();
  int32_t precision = static_cast<int32_t>(std::strtol(input.Line().c_str(), nullptr, 10));
  int16_t scale = static_cast<int16_t>(std::strtol(input.Line().c_str(), nullptr, 10));
  std::string rest = input.Rest();
  size_t cutSize = (mode >> 4) * 2;  // 0 (no cut buffer) to 30

  if ((mode & 2) != 0) {
    CheckRawValue(type, precision, scale, rest, cutSize);
  } else {
    CheckParse(type, precision, scale, rest, (mode & 1) != 0, cutSize);
  }
  unsigned failing = (mode >> 2) & 3;
  if (failing != 0) CheckFailures(type, precision, scale, rest, failing);
  return 0;
}
