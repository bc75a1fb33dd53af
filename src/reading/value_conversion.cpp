#include "reading/value_conversion.h"

#include <sqlext.h>

#include <cstring>

#include "catalog/data_file.h"
#include "plugin/result_codes.h"
#include "query/query_state.h"
#include "reading/memo_spool.h"
#include "support/text_number.h"

namespace tamarind {
namespace {

// Receive areas. Text reads declare one byte less than their area, so the driver's
// terminator always lies inside it: at most 254 characters of a text, 79 of a short text.
constexpr SQLLEN kTextReceiveSize = 255;
constexpr size_t kTextLimit = 254;
constexpr SQLLEN kShortTextReceiveSize = 80;
constexpr size_t kShortTextLimit = 79;
constexpr uint16_t kShortTextFieldSize = 80;  // a host type 12 field, whatever its length
// Memo chunks: a 1025-byte area declared as 1024 bytes.
constexpr SQLLEN kChunkReceiveSize = 1024;
constexpr size_t kChunkTextLimit = 1023;
// Numbers, dates and timestamps are read with their driver's default C type, whose
// structure can be larger than the field it fills (a TIME_STRUCT of 6 bytes for a 32-bit
// field, for one); the fixed area holds the largest of them (an SQL_INTERVAL_STRUCT is 28
// bytes), so no read runs past it whatever the declared size.
constexpr size_t kFixedAreaSize = 64;
// The most bytes a value is taken from in the fixed area: a TIMESTAMP_STRUCT, also the widest
// raw form.
constexpr size_t kFixedValueSize = 16;
static_assert(sizeof(TIMESTAMP_STRUCT) == kFixedValueSize, "TIMESTAMP_STRUCT is 16 bytes");

// The largest indicator that still counts as a short value in a memo chunk.
constexpr SQLLEN kShortChunkIndicator = 255;

// How the received bytes become the written value.
enum class Kind : uint8_t {
  kNotRead,        // never read; only the null flag (1) is set
  kRaw,            // the first `width` received bytes as they are
  kByteWidened,    // the byte, widened without sign to a 16-bit integer
  kScaledDouble,   // the double times 100, as a double
  kScaledFloat,    // the float widened to double, times 100
  kScaledText,     // the text's decimal value times 100, as a double
  kDayNumber,      // DateToDayNumber of the date (a timestamp's date part: the same first
                   // six bytes), as a 32-bit integer
  kTimestampText,  // FormatTimestamp of the timestamp, cut to the field like a text
  kText,           // the text cut to valueLength - 1 characters, with terminator
  kShortText,      // the text, at most 79 characters, with terminator (an 80-byte field)
  kMemo,           // spooled chunk by chunk; the field gets the MemoRef
};

// What a column that gives no value leaves in its field.
enum class NoValue : uint8_t {
  kNothing,    // nothing is written
  kZeros,      // `width` zero bytes
  kMinusOne,   // the 32-bit day number -1
  kEmptyText,  // a single zero byte
};

// One binding's read: the SQLGetData C type and declared size, the conversion, and what
// stands in for a missing value.
struct ReadForm {
  SQLSMALLINT cType;
  SQLLEN receiveSize;
  Kind kind;
  uint8_t width;  // bytes of a raw value or of the no-value zeros
  NoValue noValue;
  // Text reads of host types 11 and 12: only a negative indicator means no value, so an
  // empty text is delivered as a value.
  bool emptyIsValue;
};

bool IsFloatingType(int16_t sqlType) {
  return sqlType == SQL_FLOAT || sqlType == SQL_REAL || sqlType == SQL_DOUBLE;
}

// The recurring record's forms (host forms), by host type.
ReadForm RecurringForm(const ColumnBinding& binding) {
  switch (binding.hostType) {
    case 0:
    case 1:
      return {SQL_C_DEFAULT, 1, Kind::kRaw, 1, NoValue::kZeros, false};
    case 2:
      return {SQL_C_DEFAULT, 2, Kind::kRaw, 2, NoValue::kZeros, false};
    case 4:
      return {SQL_C_DEFAULT, 4, Kind::kRaw, 4, NoValue::kZeros, false};
    case 6:
      if (!IsFloatingType(binding.sqlType)) {
        return {SQL_C_CHAR, kTextReceiveSize, Kind::kScaledText, 8, NoValue::kZeros, false};
      }
      if (binding.columnSize == 8) {
        return {SQL_C_DEFAULT, 8, Kind::kScaledDouble, 8, NoValue::kZeros, false};
      }
      return {SQL_C_DEFAULT, 4, Kind::kScaledFloat, 8, NoValue::kZeros, false};
    case 7:
      return {SQL_C_DOUBLE, 8, Kind::kScaledDouble, 8, NoValue::kZeros, false};
    case 8:
      return {SQL_C_DEFAULT, 1, Kind::kByteWidened, 2, NoValue::kZeros, false};
    case 9:
      if (binding.sqlType == SQL_DATE) {
        return {SQL_C_DEFAULT, 6, Kind::kDayNumber, 4, NoValue::kMinusOne, false};
      }
      return {SQL_C_DEFAULT, 16, Kind::kDayNumber, 4, NoValue::kMinusOne, false};
    case 11:
      if (binding.sqlType == SQL_TIMESTAMP) {
        return {SQL_C_DEFAULT, 16, Kind::kTimestampText, 0, NoValue::kEmptyText, false};
      }
      return {SQL_C_CHAR, kTextReceiveSize, Kind::kText, 0, NoValue::kEmptyText, true};
    case 12:
      return {SQL_C_CHAR, kShortTextReceiveSize, Kind::kShortText, 0, NoValue::kEmptyText, true};
    case 13:
      return {SQL_C_CHAR, kChunkReceiveSize, Kind::kMemo, 0, NoValue::kNothing, false};
    case 14:
      return {SQL_C_BINARY, kChunkReceiveSize, Kind::kMemo, 0, NoValue::kNothing, false};
    default:  // 3, 5, 10 and above 14
      return {SQL_C_DEFAULT, 0, Kind::kNotRead, 0, NoValue::kNothing, false};
  }
}

// The flat record's forms (as ODBC delivers the value), by host type.
ReadForm FlatForm(const ColumnBinding& binding) {
  switch (binding.hostType) {
    case 0:
    case 1:
      return {SQL_C_DEFAULT, 1, Kind::kRaw, 1, NoValue::kZeros, false};
    case 2:
      return {SQL_C_DEFAULT, 2, Kind::kRaw, 2, NoValue::kZeros, false};
    case 4:
      return {SQL_C_DEFAULT, 4, Kind::kRaw, 4, NoValue::kZeros, false};
    case 6:
      if (!IsFloatingType(binding.sqlType)) {
        // A host type 6 read: an empty text counts as no value here.
        return {SQL_C_CHAR, kTextReceiveSize, Kind::kText, 0, NoValue::kEmptyText, false};
      }
      if (binding.columnSize == 8) {
        return {SQL_C_DEFAULT, 8, Kind::kRaw, 8, NoValue::kZeros, false};
      }
      // The field holds the 4-byte float, so a missing value clears those 4 bytes only.
      return {SQL_C_FLOAT, 4, Kind::kRaw, 4, NoValue::kZeros, false};
    case 7:
      return {SQL_C_DOUBLE, 8, Kind::kRaw, 8, NoValue::kZeros, false};
    case 8:
      return {SQL_C_DEFAULT, 1, Kind::kByteWidened, 2, NoValue::kZeros, false};
    case 9:
      if (binding.columnSize == 6) {
        return {SQL_C_DEFAULT, 6, Kind::kRaw, 6, NoValue::kMinusOne, false};
      }
      return {SQL_C_DEFAULT, 16, Kind::kRaw, 16, NoValue::kMinusOne, false};
    case 11:
      if (binding.sqlType == SQL_TIMESTAMP) {
        return {SQL_C_DEFAULT, 16, Kind::kRaw, 16, NoValue::kEmptyText, false};
      }
      return {SQL_C_CHAR, kTextReceiveSize, Kind::kText, 0, NoValue::kEmptyText, true};
    default:  // 3, 5, 10, 12, 13, 14 and above
      return {SQL_C_DEFAULT, 0, Kind::kNotRead, 0, NoValue::kNothing, false};
  }
}

bool ReadsText(Kind kind) {
  return kind == Kind::kScaledText || kind == Kind::kText || kind == Kind::kShortText;
}

// The fixed receive areas of one pass, on its stack.
struct ReceiveArea {
  alignas(8) uint8_t fixed[kFixedAreaSize];
  char text[kTextReceiveSize + 1];
};

enum class Outcome { kValue, kNoValue, kFailed };

// One SQLGetData of `column` in `form`. *rc receives the return code.
Outcome Receive(StatementHolder& statement, uint16_t column, const ReadForm& form,
                ReceiveArea& area, SQLRETURN* rc) {
  SQLPOINTER target;
  if (ReadsText(form.kind)) {
    // Bounds the text even if a driver does not terminate it.
    area.text[0] = '\0';
    area.text[form.receiveSize] = '\0';
    target = area.text;
  } else {
    // Bytes a driver does not write (a shorter default C type) read as zero, never as a
    // value left from an earlier column. Only the bytes a value is taken from are cleared.
    std::memset(area.fixed, 0, kFixedValueSize);
    target = area.fixed;
  }
  SQLLEN indicator = 0;
  *rc = statement.GetData(column, form.cType, target, form.receiveSize, &indicator);
  if (*rc == SQL_NO_DATA_FOUND) return Outcome::kNoValue;
  if (!OdbcSucceeded(*rc)) return Outcome::kFailed;
  if (form.emptyIsValue ? indicator < 0 : indicator <= 0) return Outcome::kNoValue;
  return Outcome::kValue;
}

// Length of `text`, at most `limit`.
size_t TextLength(const char* text, size_t limit) {
  const void* end = std::memchr(text, '\0', limit);
  return end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : limit;
}

// Writes `length` characters of `text`, cut to `fieldSize` - 1, and a terminator into a
// field of `fieldSize` bytes; a field of no bytes gets nothing.
void WriteText(uint8_t* field, const char* text, size_t length, uint16_t fieldSize) {
  if (fieldSize == 0) return;
  if (length > fieldSize - 1u) length = fieldSize - 1u;
  std::memcpy(field, text, length);
  field[length] = 0;
}

// x87 arithmetic may hold a product in extended precision; the store through a volatile
// rounds it to double. A product by 100 (a 5-bit significand) of a double is exact in the
// extended format, so rounding it once here gives the double product exactly.
double Rounded(double value) {
  volatile double stored = value;
  return stored;
}

void WriteDouble(uint8_t* field, double value) { std::memcpy(field, &value, sizeof value); }

void WriteValue(const ReadForm& form, const ReceiveArea& area, const ColumnBinding& binding,
                uint8_t* record) {
  uint8_t* field = record + binding.bufferOffset;
  switch (form.kind) {
    case Kind::kRaw:
      std::memcpy(field, area.fixed, form.width);
      return;
    case Kind::kByteWidened: {
      uint16_t value = area.fixed[0];
      std::memcpy(field, &value, sizeof value);
      return;
    }
    case Kind::kScaledDouble: {
      double value;
      std::memcpy(&value, area.fixed, sizeof value);
      WriteDouble(field, Rounded(value * 100.0));
      return;
    }
    case Kind::kScaledFloat: {
      float value;
      std::memcpy(&value, area.fixed, sizeof value);
      WriteDouble(field, Rounded(static_cast<double>(value) * 100.0));
      return;
    }
    case Kind::kScaledText:
      WriteDouble(field, Rounded(TextToNumber(area.text) * 100.0));
      return;
    case Kind::kDayNumber: {
      DATE_STRUCT date;
      std::memcpy(&date, area.fixed, sizeof date);
      int32_t day = DateToDayNumber(date.year, date.month, date.day);
      std::memcpy(field, &day, sizeof day);
      return;
    }
    case Kind::kTimestampText: {
      TIMESTAMP_STRUCT stamp;
      std::memcpy(&stamp, area.fixed, sizeof stamp);
      char text[kTimestampTextSize];
      FormatTimestamp(stamp, text);
      // The host's field is 23 bytes; a shorter one (a driver-sized text field) gets the
      // text cut to fit rather than overrunning it.
      WriteText(field, text, kTimestampTextSize - 1, binding.valueLength);
      return;
    }
    case Kind::kText:
      WriteText(field, area.text, TextLength(area.text, kTextLimit), binding.valueLength);
      return;
    case Kind::kShortText:
      WriteText(field, area.text, TextLength(area.text, kShortTextLimit), kShortTextFieldSize);
      return;
    case Kind::kNotRead:
    case Kind::kMemo:
      return;
  }
}

void WriteNoValue(const ReadForm& form, const ColumnBinding& binding, uint8_t* record) {
  uint8_t* field = record + binding.bufferOffset;
  switch (form.noValue) {
    case NoValue::kNothing:
      return;
    case NoValue::kZeros:
      std::memset(field, 0, form.width);
      return;
    case NoValue::kMinusOne: {
      int32_t none = -1;
      std::memcpy(field, &none, sizeof none);
      return;
    }
    case NoValue::kEmptyText:
      WriteText(field, "", 0,
                form.kind == Kind::kShortText ? kShortTextFieldSize : binding.valueLength);
      return;
  }
}

// The host's null flags are 16-bit values; written bytewise, since nothing says the host's
// array is aligned.
void SetFlag(int16_t* flags, uint16_t index, int16_t value) {
  std::memcpy(reinterpret_cast<uint8_t*>(flags) + index * sizeof(int16_t), &value, sizeof value);
}

// Index of the first of `count` bindings that reads `column`, or -1.
int32_t FindBinding(const ColumnBinding* bindings, uint16_t count, uint32_t column) {
  for (uint16_t k = 0; k < count; ++k) {
    if (bindings[k].columnNumber == column) return k;
  }
  return -1;
}

// A state whose counts promise bindings must have them, and the host must give the buffers
// they are written to.
bool CanRead(uint16_t count, const ColumnBinding* bindings, const uint8_t* record,
             const int16_t* flags) {
  return count == 0 || (bindings != nullptr && record != nullptr && flags != nullptr);
}

// Reads one binding in `form` into `record` and sets its flag; the flag was set to 0 before.
PhysResult ReadBinding(StatementHolder& statement, const ReadForm& form,
                       const ColumnBinding& binding, uint16_t index, ReceiveArea& area,
                       uint8_t* record, int16_t* flags, char* errorText) {
  if (form.kind == Kind::kNotRead) {
    SetFlag(flags, index, 1);
    return kPhysSuccess;
  }
  SQLRETURN rc = SQL_SUCCESS;
  switch (Receive(statement, binding.columnNumber, form, area, &rc)) {
    case Outcome::kFailed:
      return ReportOdbcResult(rc, nullptr, statement.Handle(), errorText);
    case Outcome::kNoValue:
      WriteNoValue(form, binding, record);
      SetFlag(flags, index, 1);
      return kPhysSuccess;
    case Outcome::kValue:
      WriteValue(form, area, binding, record);
      return kPhysSuccess;
  }
  return kPhysSuccess;
}

}  // namespace

PhysResult ReadRecurringFields(DataFile* dataFile, uint8_t* recurringRecord,
                               int16_t* recurringNullFlags, char* errorText) {
  QueryState* state = dataFile->queryState;
  if (state == nullptr) return kPhysSuccess;
  if (!CanRead(state->bindingCount, state->bindings, recurringRecord, recurringNullFlags)) {
    return kPhysCannotDo;
  }
  ReceiveArea area;
  for (uint16_t k = 0; k < state->bindingCount; ++k) {
    const ColumnBinding& binding = state->bindings[k];
    SetFlag(recurringNullFlags, k, 0);
    ReadForm form = RecurringForm(binding);
    PhysResult result = form.kind == Kind::kMemo
                            ? SpoolMemoColumn(dataFile, binding, static_cast<uint16_t>(k + 1),
                                              recurringRecord, errorText)
                            : ReadBinding(dataFile->statement, form, binding, k, area,
                                          recurringRecord, recurringNullFlags, errorText);
    if (result != kPhysSuccess) return result;
  }
  return kPhysSuccess;
}

PhysResult ReadFlatFields(DataFile* dataFile, uint8_t* flatRecord, int16_t* flatNullFlags,
                          char* errorText) {
  if (dataFile->fileKind == kStoredProcedure) return kPhysSuccess;
  QueryState* state = dataFile->queryState;
  if (state == nullptr) return kPhysSuccess;
  if (!CanRead(state->flatBindingCount, state->flatBindings, flatRecord, flatNullFlags)) {
    return kPhysCannotDo;
  }
  ReceiveArea area;
  for (uint16_t k = 0; k < state->flatBindingCount; ++k) {
    const ColumnBinding& binding = state->flatBindings[k];
    SetFlag(flatNullFlags, k, 0);
    PhysResult result = ReadBinding(dataFile->statement, FlatForm(binding), binding, k, area,
                                    flatRecord, flatNullFlags, errorText);
    if (result != kPhysSuccess) return result;
  }
  return kPhysSuccess;
}

PhysResult ReadProcedureFields(DataFile* dataFile, uint8_t* recurringRecord,
                               int16_t* recurringNullFlags, uint8_t* flatRecord,
                               int16_t* flatNullFlags, char* errorText) {
  QueryState* state = dataFile->queryState;
  if (state == nullptr) return kPhysSuccess;
  if (!CanRead(state->bindingCount, state->bindings, recurringRecord, recurringNullFlags) ||
      !CanRead(state->flatBindingCount, state->flatBindings, flatRecord, flatNullFlags)) {
    return kPhysCannotDo;
  }
  StatementHolder& statement = dataFile->statement;
  for (uint16_t m = 0; m < state->flatBindingCount; ++m) SetFlag(flatNullFlags, m, 1);

  ReceiveArea area;
  for (uint32_t column = 1; column <= state->fieldCount; ++column) {
    int32_t recurring = FindBinding(state->bindings, state->bindingCount, column);
    int32_t flat = FindBinding(state->flatBindings, state->flatBindingCount, column);
    if (recurring < 0 && flat < 0) continue;  // the column is not read at all
    const ColumnBinding* recurringBinding = recurring >= 0 ? &state->bindings[recurring] : nullptr;
    const ColumnBinding* flatBinding = flat >= 0 ? &state->flatBindings[flat] : nullptr;
    uint16_t recurringIndex = static_cast<uint16_t>(recurring);
    if (recurringBinding != nullptr) SetFlag(recurringNullFlags, recurringIndex, 0);

    // The column is read once, in the recurring binding's form, or in the recurring form
    // of its flat binding when it has no recurring one.
    const ColumnBinding& readBinding =
        recurringBinding != nullptr ? *recurringBinding : *flatBinding;
    ReadForm form = RecurringForm(readBinding);
    if (form.kind == Kind::kMemo || form.kind == Kind::kShortText) {
      // Short texts and memo values go to the recurring record only.
      if (recurringBinding == nullptr) continue;
      PhysResult result = form.kind == Kind::kMemo
                              ? SpoolMemoColumn(dataFile, *recurringBinding,
                                                static_cast<uint16_t>(recurringIndex + 1),
                                                recurringRecord, errorText)
                              : ReadBinding(statement, form, *recurringBinding, recurringIndex,
                                            area, recurringRecord, recurringNullFlags, errorText);
      if (result != kPhysSuccess) return result;
      continue;
    }
    if (form.kind == Kind::kNotRead) {
      if (recurringBinding != nullptr) SetFlag(recurringNullFlags, recurringIndex, 1);
      continue;
    }

    SQLRETURN rc = SQL_SUCCESS;
    Outcome outcome = Receive(statement, readBinding.columnNumber, form, area, &rc);
    if (outcome == Outcome::kFailed) {
      return ReportOdbcResult(rc, nullptr, statement.Handle(), errorText);
    }
    if (outcome == Outcome::kNoValue) {
      // The flat record is not touched; its flag stays 1.
      if (recurringBinding != nullptr) {
        WriteNoValue(form, *recurringBinding, recurringRecord);
        SetFlag(recurringNullFlags, recurringIndex, 1);
      }
      continue;
    }
    if (recurringBinding != nullptr) WriteValue(form, area, *recurringBinding, recurringRecord);
    if (flatBinding != nullptr && dataFile->isLastInQuery != 0) {
      // The flat record gets the host form of the flat binding's own type, from the value
      // as received. A flat binding whose form reads the value differently (it can only
      // differ from its recurring twin by hand) receives nothing and stays NULL.
      ReadForm flatForm = RecurringForm(*flatBinding);
      if (flatForm.kind == form.kind) {
        SetFlag(flatNullFlags, static_cast<uint16_t>(flat), 0);
        WriteValue(flatForm, area, *flatBinding, flatRecord);
      }
    }
  }
  return kPhysSuccess;
}

PhysResult SpoolMemoColumn(DataFile* dataFile, const ColumnBinding& binding, uint16_t bindingIndex,
                           uint8_t* recurringRecord, char* errorText) {
  QueryState* state = dataFile->queryState;
  MemoSpool* spool = nullptr;
  if (state != nullptr && state->memoSpools != nullptr && bindingIndex >= 1 &&
      bindingIndex <= state->bindingCount) {
    spool = state->memoSpools[bindingIndex - 1];
  }
  if (spool == nullptr) return kPhysCannotDo;

  StatementHolder& statement = dataFile->statement;
  const bool binary = binding.hostType == kHostBlob;
  const SQLSMALLINT cType = binary ? SQL_C_BINARY : SQL_C_CHAR;
  uint8_t chunk[kChunkReceiveSize + 1];
  int32_t total = 0;
  int32_t firstPosition = 0;
  bool haveChunk = false;
  bool done = false;
  while (!done) {
    chunk[kChunkReceiveSize] = 0;  // a text chunk ends inside the area in any case
    SQLLEN indicator = 0;
    SQLRETURN rc =
        statement.GetData(binding.columnNumber, cType, chunk, kChunkReceiveSize, &indicator);
    if (rc != SQL_NO_DATA_FOUND && !OdbcSucceeded(rc)) {
      return ReportOdbcResult(rc, nullptr, statement.Handle(), errorText);
    }
    uint32_t length = 0;
    if (rc == SQL_NO_DATA_FOUND) {
      done = true;
    } else if (indicator > kShortChunkIndicator || indicator == SQL_NO_TOTAL) {
      // A long value: this chunk fills the area unless it is the last one.
      if (!binary) {
        length = static_cast<uint32_t>(
            TextLength(reinterpret_cast<const char*>(chunk), kChunkTextLimit));
      } else if (rc == SQL_SUCCESS_WITH_INFO || indicator == SQL_NO_TOTAL) {
        length = kChunkReceiveSize;
      } else {
        // The last chunk; a driver that claims more than the area holds gets the area.
        length =
            static_cast<uint32_t>(indicator < kChunkReceiveSize ? indicator : kChunkReceiveSize);
      }
      done = rc == SQL_SUCCESS;
    } else {
      // A short value, whole in this chunk; NULL (and any other negative indicator) is empty.
      length = indicator > 0 ? static_cast<uint32_t>(indicator) : 0;
      done = true;
    }

    // A failed append adds nothing; the value is then shorter in the spool.
    uint32_t written = 0;
    int32_t position = 0;
    spool->Append(chunk, length, &written, &position);
    if (!haveChunk) {
      firstPosition = position;
      haveChunk = true;
    }
    // A long binary value that does not open with a bitmap signature is no picture the host
    // can show: only its first chunk is kept and the rest is never read.
    if (!done && total == 0 && binary && FindBitmapSignature(chunk, length) < 0) done = true;
    total += static_cast<int32_t>(written);
  }

  MemoRef reference = {total, firstPosition, bindingIndex};
  std::memcpy(recurringRecord + binding.bufferOffset, &reference, sizeof reference);
  return kPhysSuccess;
}

int16_t FindBitmapSignature(const uint8_t* bytes, size_t length) {
  for (size_t position = 0; position < 100 && position + 1 < length; ++position) {
    if (bytes[position] == 'B' && bytes[position + 1] == 'M') {
      return static_cast<int16_t>(position);
    }
  }
  return -1;
}

int32_t DateToDayNumber(int16_t year, uint16_t month, uint16_t day) {
  if (year < -4713) return -1;
  // Gregorian rules from 1582 on; before it every fourth year (negative ones included).
  bool leap = year >= 1582 ? (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 : year % 4 == 0;
  if (month == 0 || month > 12) return -1;
  static constexpr uint8_t kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned length = kMonthLength[month - 1] + (month == 2 && leap ? 1u : 0u);
  if (day == 0 || day > length) return -1;

  // Years before 1 count from 0 (1 BC is year 0); January and February are the 13th and
  // 14th months of the year before.
  int32_t y = year < 0 ? year + 1 : year;
  int32_t m = month;
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  // From 1582-10-15 on, the Gregorian correction. Every truncation below is toward zero (C++
  // integer division), never floor; that is what makes the base 1720994 and not 1720995.
  // The integer forms equal the truncated double products y * 0.01, (m + 1) * 30.6001 and
  // y * 365.25 for every int16_t year: 365.25 is exact in binary, y * 0.01 rounds to y / 100
  // exactly when y is a multiple of 100 and lies at least 0.0099 from any integer otherwise,
  // and (m + 1) * 30.6001 keeps a fraction of at least 0.0005 for m from 3 to 14.
  int32_t g = 0;
  if ((y * 100 + m) * 100 + day >= 15821015) {
    int32_t a = y / 100;
    g = 2 - a + a / 4;
  }
  return (m + 1) * 306001 / 10000 + y * 1461 / 4 + day + g + 1720994;
}

namespace {

// Writes the last `count` decimal digits of `value`.
void PutDigits(char* text, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    text[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

void FormatTimestamp(const TIMESTAMP_STRUCT& stamp, char* text) {
  if (stamp.year < 0) {
    text[0] = '-';
    PutDigits(text + 1, static_cast<uint32_t>(-static_cast<int32_t>(stamp.year)), 3);
  } else {
    PutDigits(text, static_cast<uint32_t>(stamp.year), 4);
  }
  text[4] = '/';
  PutDigits(text + 5, stamp.month, 2);
  text[7] = '/';
  PutDigits(text + 8, stamp.day, 2);
  text[10] = ' ';
  PutDigits(text + 11, stamp.hour, 2);
  text[13] = ':';
  PutDigits(text + 14, stamp.minute, 2);
  text[16] = ':';
  PutDigits(text + 17, stamp.second, 2);
  text[19] = '.';
  // Billionths to hundredths: times 1e-7, truncated toward zero.
  PutDigits(text + 20, static_cast<uint32_t>(Rounded(stamp.fraction * 1e-7)), 2);
  text[22] = '\0';
}

}  // namespace tamarind
