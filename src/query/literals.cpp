#include "query/literals.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "odbc/connection.h"
#include "odbc/result_codes.h"
#include "query/clause_text.h"
#include "query/parameter_list.h"
#include "support/calendar.h"
#include "support/bounded_text.h"
#include "support/memory.h"

namespace tamarind {
namespace {

static_assert(sizeof(DATE_STRUCT) == 6, "DATE_STRUCT is the 6-byte ODBC form");
static_assert(sizeof(TIMESTAMP_STRUCT) == 16, "TIMESTAMP_STRUCT is the 16-byte ODBC form");

constexpr char kLikeMarker[] = "TAMARIND_LIKE";
constexpr char kStartWithMarker[] = "TAMARIND_STARTWITH";
constexpr size_t kLikeMarkerLength = sizeof kLikeMarker - 1;
constexpr size_t kStartWithMarkerLength = sizeof kStartWithMarker - 1;

constexpr int kSignificantDigits = 15;

// Precision of the parameters (the column precision passed on to the driver).
constexpr uint32_t kDateAsTimestampPrecision = 19;
constexpr uint32_t kTextTimestampPrecision = 22;

// On x87 builds an expression is carried in extended precision; storing through a volatile
// rounds the quotient to double, so the digits are those of the double value.
double Rounded(double value) {
  volatile double stored = value;
  return stored;
}

// Host values are read by copying: the pointers come from packed host records and need not
// be aligned.
template <typename T>
T ValueAt(const void* value) {
  T result;
  std::memcpy(&result, value, sizeof result);
  return result;
}

PhysResult QuoteText(const char* text, LiteralText* output) {
  size_t length = std::strlen(text);
  size_t quotes = 0;
  for (const char* p = text; (p = std::strchr(p, '\'')) != nullptr; ++p) ++quotes;
  size_t total = length + quotes + 2;
  char* out = output->Prepare(total);
  if (out == nullptr) return kPhysOutOfMemory;
  char* write = out;
  *write++ = '\'';
  for (const char* read = text; *read != '\0'; ++read) {
    *write++ = *read;
    if (*read == '\'') *write++ = '\'';
  }
  *write++ = '\'';
  *write = '\0';
  output->SetLength(total);
  return kPhysSuccess;
}

bool AddTimestampParameter(ParameterList* parameters, const TIMESTAMP_STRUCT& stamp,
                           uint32_t precision) {
  return AddParameter(parameters, SQL_C_TIMESTAMP, SQL_TIMESTAMP, precision, &stamp, sizeof stamp);
}

PhysResult FormatDate(Connection* connection, int32_t dayNumber, bool createParameter,
                      ParameterList* parameters, bool timestampColumn, LiteralText* output) {
  output->SetShort("?");
  if (!createParameter) return kPhysSuccess;
  DATE_STRUCT date = DayNumberToDate(dayNumber);
  bool added;
  if (timestampColumn && !(connection != nullptr && connection->DbmsIsRBase() != 0)) {
    TIMESTAMP_STRUCT stamp = {date.year, date.month, date.day, 0, 0, 0, 0};
    added = AddTimestampParameter(parameters, stamp, kDateAsTimestampPrecision);
  } else {
    added = AddParameter(parameters, SQL_C_DATE, SQL_DATE, 0, &date, sizeof date);
  }
  return added ? kPhysSuccess : kPhysOutOfMemory;
}

PhysResult FormatText(const char* text, bool createParameter, ParameterList* parameters,
                      bool timestampColumn, LiteralText* output) {
  if (!timestampColumn) return QuoteText(text, output);
  if (!IsUsableTimestampText(text)) return kPhysCannotDo;
  output->SetShort("?");
  if (!createParameter) return kPhysSuccess;
  return AddTimestampParameter(parameters, ParseTimestampText(text), kTextTimestampPrecision)
             ? kPhysSuccess
             : kPhysOutOfMemory;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

LiteralText::~LiteralText() { Release(heap_); }

char* LiteralText::Prepare(size_t length) {
  Release(heap_);
  heap_ = nullptr;
  length_ = 0;
  area_[0] = '\0';
  if (length < kAreaSize) return area_;
  heap_ = static_cast<char*>(Allocate(length + 1));
  if (heap_ != nullptr) heap_[0] = '\0';
  return heap_;
}

void LiteralText::SetLength(size_t length) { length_ = length; }

void LiteralText::SetShort(const char* text) {
  Prepare(0);  // drops any block: the text goes into the area
  length_ = CopyBoundedText(area_, kAreaSize, text);
}

PhysResult FormatLiteral(Connection* connection, int16_t valueType, const void* value,
                         bool measuring, ParameterList* parameters, bool timestampColumn,
                         LiteralText* output) {
  output->SetShort("");
  bool createParameter = !measuring && parameters != nullptr;
  char number[kScaledNumberSize];
  switch (valueType) {
    case kHostSignedByte:
    case kHostUnsignedByte:
    case kHostInteger16:
    case kHostInteger32: {
      if (value == nullptr) return kPhysSuccess;
      long long integer = 0;
      if (valueType == kHostSignedByte) integer = ValueAt<int8_t>(value);
      if (valueType == kHostUnsignedByte) integer = ValueAt<uint8_t>(value);
      if (valueType == kHostInteger16) integer = ValueAt<int16_t>(value);
      if (valueType == kHostInteger32) integer = ValueAt<int32_t>(value);
      std::snprintf(number, sizeof number, "%lld", integer);
      output->SetShort(number);
      return kPhysSuccess;
    }
    case kHostNumber:
    case kHostCurrency: {
      if (value == nullptr) return kPhysSuccess;
      double scaled = ValueAt<double>(value);
      // NaN and infinity have no SQL literal.
      if (!std::isfinite(scaled)) return kPhysCannotDo;
      FormatScaledNumber(scaled, number);
      output->SetShort(number);
      return kPhysSuccess;
    }
    case kHostBoolean:
      if (value == nullptr) return kPhysSuccess;
      output->SetShort(ValueAt<int16_t>(value) != 0 ? "TRUE" : "FALSE");
      return kPhysSuccess;
    case kHostDate:
      if (value == nullptr) return kPhysSuccess;
      return FormatDate(connection, ValueAt<int32_t>(value), createParameter, parameters,
                        timestampColumn, output);
    case kHostString:
      if (value == nullptr) return kPhysSuccess;
      return FormatText(static_cast<const char*>(value), createParameter, parameters,
                        timestampColumn, output);
    default:
      return kPhysCannotDo;
  }
}

size_t FormatScaledNumber(double scaled, char* output) {
  double value = Rounded(scaled / 100.0);
  if (value == 0.0) {
    std::memcpy(output, "0.", 3);
    return 2;
  }
  // %e gives the 15 correctly rounded significant digits and the exponent of the first one.
  // Only its digits, its sign and its exponent are taken, so a locale whose decimal point is
  // not '.' changes nothing.
  char scratch[64];
  std::snprintf(scratch, sizeof scratch, "%.*e", kSignificantDigits - 1, value);
  const char* read = scratch;
  bool negative = *read == '-';
  char digits[kSignificantDigits];
  int count = 0;
  for (; *read != '\0' && *read != 'e'; ++read) {
    if (IsDigit(*read) && count < kSignificantDigits) digits[count++] = *read;
  }
  while (count < kSignificantDigits) digits[count++] = '0';
  int exponent = 0;
  if (*read == 'e') {
    ++read;
    bool negativeExponent = *read == '-';
    if (*read == '-' || *read == '+') ++read;
    for (; IsDigit(*read); ++read) exponent = exponent * 10 + (*read - '0');
    if (negativeExponent) exponent = -exponent;
  }
  int used = kSignificantDigits;  // significant digits without the trailing zeros
  while (used > 1 && digits[used - 1] == '0') --used;

  char* write = output;
  if (negative) *write++ = '-';
  if (exponent < -1 || exponent > kSignificantDigits - 1) {
    *write++ = digits[0];
    *write++ = '.';
    for (int i = 1; i < used; ++i) *write++ = digits[i];
    write += std::snprintf(write, 8, "e%c%03d", exponent < 0 ? '-' : '+',
                           exponent < 0 ? -exponent : exponent);
  } else if (exponent == -1) {
    *write++ = '0';
    *write++ = '.';
    for (int i = 0; i < used; ++i) *write++ = digits[i];
  } else {
    for (int i = 0; i <= exponent; ++i) *write++ = digits[i];
    *write++ = '.';
    for (int i = exponent + 1; i < used; ++i) *write++ = digits[i];
  }
  *write = '\0';
  return static_cast<size_t>(write - output);
}

bool HasLikeMarker(const char* literal) {
  return std::strstr(literal, kLikeMarker) != nullptr ||
         std::strstr(literal, kStartWithMarker) != nullptr;
}

bool TranslateLikeMarker(const char* literal, ClauseText& output) {
  const char* like = std::strstr(literal, kLikeMarker);
  const char* startWith = std::strstr(literal, kStartWithMarker);
  if (like == nullptr && startWith == nullptr) {
    output.Append(literal);
    return false;
  }
  output.Append('\'');
  if (like != nullptr && (startWith == nullptr || like < startWith)) {
    const char* read = like + kLikeMarkerLength;
    while (*read != '\0') {
      size_t plain = std::strcspn(read, "*?\\");
      output.Append(read, plain);
      read += plain;
      if (*read == '\0') break;
      if (*read == '*') {
        output.Append('%');
      } else if (*read == '?') {
        output.Append('_');
      } else {
        // A backslash makes the next character literal; at the very end there is none.
        if (*++read == '\0') break;
        output.Append(*read);
      }
      ++read;
    }
  } else {
    const char* rest = startWith + kStartWithMarkerLength;
    size_t length = std::strlen(rest);
    if (length > 0 && rest[length - 1] == '\'') {
      output.Append(rest, length - 1);
      output.Append("%'");
    } else {
      output.Append(rest, length);
    }
  }
  return true;
}

bool IsTimestampColumn(DataFileInfo* const* infos, uint16_t tableCount, const char* alias,
                       const char* fieldName) {
  if (infos == nullptr || alias == nullptr || fieldName == nullptr) return false;
  for (uint16_t i = 0; i < tableCount; ++i) {
    const DataFileInfo* info = infos[i];
    if (info == nullptr || info->tableAlias == nullptr || info->fields == nullptr ||
        std::strcmp(info->tableAlias, alias) != 0) {
      continue;
    }
    for (uint16_t f = 0; f < info->fieldCount; ++f) {
      const FieldDescriptor& field = info->fields[f];
      if (field.sqlType == SQL_TIMESTAMP && field.name != nullptr &&
          std::strcmp(field.name, fieldName) == 0) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace tamarind
