// Table and procedure names: splitting (SplitTableName, TableNameParts), composing
// (ComposeQualifiedName, AppendQualifiedName) and the length estimate the callers size their
// buffers with.
//
// Input: a flags byte (bit 0 owner names usable, bit 1 qualifier names usable, bit 2
// qualifier at the end, bits 3-4 which allocation to fail in the failure round, 0 none), a
// destination byte (the old text's length in bits 0-5, bits 6-7 the destination's size: room
// for all, one byte short, the old text only, no terminator), then the separator and the
// quote each on a line of its own, then the full name (to the end, as a C string).
//
// Properties:
//   - every part fits its 256-byte buffer and is terminated; SplitTableName and TableNameParts
//     agree on names that are not in procedure form;
//   - without a quote, composing the parts gives the name back, unless a part was cut or a
//     separator stood before or after an empty owner or qualifier;
//   - the composed length never exceeds QualifiedNameLengthEstimate;
//   - measuring and writing give the same length, a cut text is a terminated prefix of the
//     full one, and no byte is written past a buffer (AddressSanitizer);
//   - when an allocation fails, the calls say so and change nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "odbc/table_names.h"
#include "support/check.h"
#include "support/fuzz_input.h"
#include "support/memory.h"

namespace tamarind::fuzz {
namespace {

// A heap block of exactly `size` bytes, so that AddressSanitizer sees any byte past it.
std::unique_ptr<char[]> Block(size_t size) { return std::unique_ptr<char[]>(new char[size]); }

bool Terminated(const char* buffer, size_t size) { return strnlen(buffer, size) < size; }

struct Flags {
  int16_t owner;
  int16_t qualifier;
  int16_t atEnd;
};

std::string Compose(const char* quote, const char* qualifier, const char* separator, int16_t atEnd,
                    const char* owner, const char* name) {
  size_t length = ComposeQualifiedName(nullptr, 0, quote, qualifier, separator, atEnd, owner, name);
  auto output = Block(length + 1);
  size_t written = ComposeQualifiedName(output.get(), length + 1, quote, qualifier, separator,
                                        atEnd, owner, name);
  FUZZ_CHECK(written == length, "measured %zu, wrote %zu", length, written);
  FUZZ_CHECK(std::strlen(output.get()) == length, "text of %zu bytes for length %zu",
             std::strlen(output.get()), length);
  std::string full(output.get(), length);

  // Cut outputs: a terminated prefix, the full length still reported.
  for (size_t size : {size_t{1}, length / 2 + 1, length}) {
    if (size == 0 || size > length) continue;
    auto cut = Block(size);
    size_t reported =
        ComposeQualifiedName(cut.get(), size, quote, qualifier, separator, atEnd, owner, name);
    FUZZ_CHECK(reported == length, "a cut output reported %zu, not %zu", reported, length);
    FUZZ_CHECK(Terminated(cut.get(), size) && std::strlen(cut.get()) == size - 1 &&
                   full.compare(0, size - 1, cut.get()) == 0,
               "output of %zu bytes is not the cut text", size);
  }
  return full;
}

void CheckSplitAndCompose(const std::string& fullName, const std::string& separator,
                          const std::string& quote, Flags flags) {
  const char* full = fullName.c_str();
  auto name = Block(kTableNamePartSize);
  auto owner = Block(kTableNamePartSize);
  auto qualifier = Block(kTableNamePartSize);
  bool split = SplitTableName(full, name.get(), owner.get(), qualifier.get(), flags.owner,
                              flags.qualifier, flags.atEnd, separator.c_str());
  FUZZ_CHECK(split, "SplitTableName failed without a failing allocation");
  FUZZ_CHECK(Terminated(name.get(), kTableNamePartSize) &&
                 Terminated(owner.get(), kTableNamePartSize) &&
                 Terminated(qualifier.get(), kTableNamePartSize),
             "a part is not terminated in its buffer");
  bool cut = std::strlen(name.get()) == kTableNamePartSize - 1 ||
             std::strlen(owner.get()) == kTableNamePartSize - 1 ||
             std::strlen(qualifier.get()) == kTableNamePartSize - 1;

  // TableNameParts splits by the same rules; it unwraps the procedure form, so only names
  // that have none on either level are compared.
  TableNameParts parts(full, flags.owner, flags.qualifier, flags.atEnd, separator.c_str());
  FUZZ_CHECK(parts.errorFlag() == 0 && parts.name() != nullptr, "TableNameParts failed");
  FUZZ_CHECK((parts.ownerLength() == SQL_NTS) == (parts.owner() != nullptr) &&
                 (parts.qualifierLength() == SQL_NTS) == (parts.qualifier() != nullptr),
             "part lengths disagree with the parts");
  bool procForm = IsProcForm(full) || IsProcForm(name.get());
  bool emptySeparatedPart = false;
  if (!procForm && !cut) {
    FUZZ_CHECK(parts.isProcedure() == 0, "a name without procedure form is a procedure");
    auto same = [](const char* part, const char* buffer) {
      return std::strcmp(part != nullptr ? part : "", buffer) == 0;
    };
    FUZZ_CHECK(same(parts.name(), name.get()) && same(parts.owner(), owner.get()) &&
                   same(parts.qualifier(), qualifier.get()),
               "TableNameParts [%s|%s|%s], SplitTableName [%s|%s|%s]",
               parts.qualifier() ? parts.qualifier() : "(none)",
               parts.owner() ? parts.owner() : "(none)", parts.name(), qualifier.get(), owner.get(),
               name.get());
    emptySeparatedPart = (parts.owner() != nullptr && parts.owner()[0] == '\0') ||
                         (parts.qualifier() != nullptr && parts.qualifier()[0] == '\0');
  }

  // Unquoted, the parts put together again are the name itself.
  std::string plain =
      Compose("", qualifier.get(), separator.c_str(), flags.atEnd, owner.get(), name.get());
  if (!procForm && !cut && !emptySeparatedPart) {
    FUZZ_CHECK(plain == fullName.substr(0, std::strlen(full)), "composed [%s] from [%s]",
               plain.c_str(), full);
  }

  std::string quoted = Compose(quote.c_str(), qualifier.get(), separator.c_str(), flags.atEnd,
                               owner.get(), name.get());
  int32_t estimate = QualifiedNameLengthEstimate(full, quote.c_str(), flags.owner, flags.qualifier);
  FUZZ_CHECK(estimate >= 0 && quoted.size() <= static_cast<size_t>(estimate),
             "composed %zu bytes, estimate %d: [%s]", quoted.size(), estimate, quoted.c_str());
}

void CheckAppend(const std::string& fullName, const std::string& separator,
                 const std::string& quote, Flags flags, uint8_t destinationByte) {
  const char* full = fullName.c_str();
  size_t composed = AppendQualifiedName(nullptr, 0, full, quote.c_str(), flags.owner,
                                        flags.qualifier, flags.atEnd, separator.c_str());
  FUZZ_CHECK(composed != kQualifiedNameFailed, "measuring failed");
  // The expected text: the old text and the parts composed alone.
  std::string old(destinationByte & 0x3f, 'x');
  char name[kTableNamePartSize];
  char owner[kTableNamePartSize];
  char qualifier[kTableNamePartSize];
  SplitTableName(full, name, owner, qualifier, flags.owner, flags.qualifier, flags.atEnd,
                 separator.c_str());
  std::string expected =
      old + Compose(quote.c_str(), qualifier, separator.c_str(), flags.atEnd, owner, name);
  FUZZ_CHECK(composed + old.size() == expected.size(), "measured %zu, composed %zu", composed,
             expected.size() - old.size());

  size_t size = 0;
  bool terminated = true;
  switch (destinationByte >> 6) {
    case 0:
      size = expected.size() + 1;
      break;
    case 1:
      size = std::max(expected.size(), old.size() + 1);
      break;
    case 2:
      size = old.size() + 1;
      break;
    default:
      size = old.size();
      terminated = false;
      break;  // the old text fills it all
  }
  if (size == 0) return;
  auto destination = Block(size);
  std::memcpy(destination.get(), old.data(), terminated ? old.size() : size);
  if (terminated) destination[old.size()] = '\0';
  size_t result = AppendQualifiedName(destination.get(), size, full, quote.c_str(), flags.owner,
                                      flags.qualifier, flags.atEnd, separator.c_str());
  if (!terminated) {
    FUZZ_CHECK(result == size + composed, "unterminated destination: %zu", result);
    FUZZ_CHECK(std::memcmp(destination.get(), old.data(), size) == 0,
               "an unterminated destination was written");
    return;
  }
  FUZZ_CHECK(result == expected.size(), "appended %zu, expected %zu", result, expected.size());
  FUZZ_CHECK(Terminated(destination.get(), size), "destination not terminated");
  size_t kept = std::min(expected.size(), size - 1);
  FUZZ_CHECK(
      std::strlen(destination.get()) == kept && expected.compare(0, kept, destination.get()) == 0,
      "destination [%s], expected [%s]", destination.get(), expected.c_str());
}

void CheckTrims(const std::string& fullName) {
  std::string text = fullName.substr(0, std::strlen(fullName.c_str()));
  std::string leading = text;
  TrimLeadingBlanks(leading.data());
  leading.resize(std::strlen(leading.c_str()));
  size_t first = text.find_first_not_of(' ');
  FUZZ_CHECK(leading == (first == std::string::npos ? "" : text.substr(first)),
             "leading blanks of [%s] left [%s]", text.c_str(), leading.c_str());
  std::string trailing = text;
  TrimTrailingBlanks(trailing.data());
  trailing.resize(std::strlen(trailing.c_str()));
  size_t last = text.find_last_not_of(' ');
  FUZZ_CHECK(trailing == (last == std::string::npos ? "" : text.substr(0, last + 1)),
             "trailing blanks of [%s] left [%s]", text.c_str(), trailing.c_str());
  int16_t path = IsFilePath(text.c_str());
  FUZZ_CHECK(path == 0 || path == 1, "IsFilePath %d", path);
}

// With the n-th allocation failing, each call reports the failure and leaves no part.
void CheckFailures(const std::string& fullName, const std::string& separator, Flags flags,
                   unsigned failing) {
  const char* full = fullName.c_str();
  allocation::FailNth(failing);
  TableNameParts parts(full, flags.owner, flags.qualifier, flags.atEnd, separator.c_str());
  bool failed = allocation::InjectedFailureHappened();
  allocation::FailNth(0);
  if (failed) {
    FUZZ_CHECK(parts.errorFlag() == 1 && parts.isProcedure() == 0 && parts.name() == nullptr &&
                   parts.owner() == nullptr && parts.qualifier() == nullptr,
               "TableNameParts after a failed allocation: error %d", parts.errorFlag());
  } else {
    FUZZ_CHECK(parts.errorFlag() == 0, "TableNameParts failed without a failing allocation");
  }

  char name[kTableNamePartSize] = "n";
  char owner[kTableNamePartSize] = "o";
  char qualifier[kTableNamePartSize] = "q";
  allocation::FailNth(1);
  bool split = SplitTableName(full, name, owner, qualifier, flags.owner, flags.qualifier,
                              flags.atEnd, separator.c_str());
  allocation::FailNth(0);
  FUZZ_CHECK(!split && name[0] == '\0' && owner[0] == '\0' && qualifier[0] == '\0',
             "SplitTableName after a failed allocation");

  char destination[16] = "old";
  allocation::FailNth(1);
  size_t result = AppendQualifiedName(destination, sizeof destination, full, "\"", flags.owner,
                                      flags.qualifier, flags.atEnd, separator.c_str());
  allocation::FailNth(0);
  FUZZ_CHECK(result == kQualifiedNameFailed && std::strcmp(destination, "old") == 0,
             "AppendQualifiedName after a failed allocation: %zu [%s]", result, destination);
}

}  // namespace
}  // namespace tamarind::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tamarind::fuzz;
  NoLeakScope noLeaks;
  FuzzInput input(data, size);
  uint8_t flagsByte = input.Byte();
  uint8_t destinationByte = input.Byte();
  std::string separator = input.Line();
  std::string quote = input.Line();
  std::string fullName = input.Rest();
  Flags flags = {static_cast<int16_t>(flagsByte & 1), static_cast<int16_t>((flagsByte >> 1) & 1),
                 static_cast<int16_t>((flagsByte >> 2) & 1)};

  CheckSplitAndCompose(fullName, separator, quote, flags);
  CheckAppend(fullName, separator, quote, flags, destinationByte);
  CheckTrims(fullName);
  unsigned failing = (flagsByte >> 3) & 3;
  if (failing != 0) CheckFailures(fullName, separator, flags, failing);
  return 0;
}
