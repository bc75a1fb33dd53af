#include "reading/value_conversion.h"

#include <sqlext.h>

#include <cstring>

#include "catalog/data_file.h"
#include "odbc/result_codes.h"
#include "query/query_state.h"
#include "reading/memo_spooling.h"
#include "support/bounded_text.h"
#include "support/calendar.h"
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
// Numbers, dates and timestamps are read with their driver's default C type, whose
// structure can be larger than the field it fills (a TIME_STRUCT of 6 bytes for a 32-bit
// field, for one); the fixed area holds the largest of them (an SQL_INTERVAL_STRUCT is 28
// bytes), so no read runs past it whatever the declared size.
constexpr size_t kFixedAreaSize = 64;
// The most bytes a value is taken from in the fixed area: a TIMESTAMP_STRUCT, also the widest
// raw form.
constexpr size_t kFixedValueSize = 16;
static_assert(sizeof(TIMESTAMP_STRUCT) == kFixedValueSize, "TIMESTAMP_STRUCT is 16 bytes");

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

// The C type of an integer field: `exact` (the C type of the field's width and sign) for the
// integer SQL types, whose values every driver converts to it; the driver's default for the
// others that map to integer fields (a TIME's structure, a type-table type), whose form is
// the driver's. An unsigned SMALLINT in a 32-bit field needs the 4-byte C type: its default is
// 2 bytes.
SQLSMALLINT IntegerCType(const ColumnBinding& binding, SQLSMALLINT exact) {
  switch (binding.sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
      return exact;
    default:
      return SQL_C_DEFAULT;
  }
}

// Floating-point values are read with the C type of the width they are received in, never
// with the driver's default: psqlODBC reports MONEY as SQL_FLOAT and delivers its default C
// type as a 4-byte float, so an 8-byte read with SQL_C_DEFAULT got 4 bytes (measured).
SQLSMALLINT FloatingCType(SQLLEN receiveSize) {
  return receiveSize == 8 ? SQL_C_DOUBLE : SQL_C_FLOAT;
}

// The recurring record's forms (host forms), by host type.
ReadForm RecurringForm(const ColumnBinding& binding) {
  switch (static_cast<HostFieldType>(binding.hostType)) {
    case kHostSignedByte:
      return {IntegerCType(binding, SQL_C_STINYINT), 1, Kind::kRaw, 1, NoValue::kZeros, false};
    case kHostUnsignedByte:
      return {IntegerCType(binding, SQL_C_UTINYINT), 1, Kind::kRaw, 1, NoValue::kZeros, false};
    case kHostInteger16:
      return {IntegerCType(binding, SQL_C_SSHORT), 2, Kind::kRaw, 2, NoValue::kZeros, false};
    case kHostInteger32:
      return {IntegerCType(binding, SQL_C_SLONG), 4, Kind::kRaw, 4, NoValue::kZeros, false};
    case kHostNumber:
      if (!IsFloatingType(binding.sqlType)) {
        return {SQL_C_CHAR, kTextReceiveSize, Kind::kScaledText, 8, NoValue::kZeros, false};
      }
      if (binding.columnSize == 8) {
        return {FloatingCType(8), 8, Kind::kScaledDouble, 8, NoValue::kZeros, false};
      }
      return {FloatingCType(4), 4, Kind::kScaledFloat, 8, NoValue::kZeros, false};
    case kHostCurrency:
      return {SQL_C_DOUBLE, 8, Kind::kScaledDouble, 8, NoValue::kZeros, false};
    case kHostBoolean:
      return {SQL_C_DEFAULT, 1, Kind::kByteWidened, 2, NoValue::kZeros, false};
    case kHostDate:
      if (binding.sqlType == SQL_DATE) {
        return {SQL_C_DEFAULT, 6, Kind::kDayNumber, 4, NoValue::kMinusOne, false};
      }
      return {SQL_C_DEFAULT, 16, Kind::kDayNumber, 4, NoValue::kMinusOne, false};
    case kHostString:
      if (binding.sqlType == SQL_TIMESTAMP) {
        return {SQL_C_DEFAULT, 16, Kind::kTimestampText, 0, NoValue::kEmptyText, false};
      }
      return {SQL_C_CHAR, kTextReceiveSize, Kind::kText, 0, NoValue::kEmptyText, true};
    case kHostShortString:
      return {SQL_C_CHAR, kShortTextReceiveSize, Kind::kShortText, 0, NoValue::kEmptyText, true};
    case kHostMemo:
      return {SQL_C_CHAR, kMemoChunkReceiveSize, Kind::kMemo, 0, NoValue::kNothing, false};
    case kHostBlob:
      return {SQL_C_BINARY, kMemoChunkReceiveSize, Kind::kMemo, 0, NoValue::kNothing, false};
    default:  // the unused codes 3, 5, 10 and any above 14
      return {SQL_C_DEFAULT, 0, Kind::kNotRead, 0, NoValue::kNothing, false};
  }
}

// The flat record's forms (as ODBC delivers the value), by host type.
ReadForm FlatForm(const ColumnBinding& binding) {
  switch (static_cast<HostFieldType>(binding.hostType)) {
    case kHostSignedByte:
      return {IntegerCType(binding, SQL_C_STINYINT), 1, Kind::kRaw, 1, NoValue::kZeros, false};
    case kHostUnsignedByte:
      return {IntegerCType(binding, SQL_C_UTINYINT), 1, Kind::kRaw, 1, NoValue::kZeros, false};
    case kHostInteger16:
      return {IntegerCType(binding, SQL_C_SSHORT), 2, Kind::kRaw, 2, NoValue::kZeros, false};
    case kHostInteger32:
      return {IntegerCType(binding, SQL_C_SLONG), 4, Kind::kRaw, 4, NoValue::kZeros, false};
    case kHostNumber:
      if (!IsFloatingType(binding.sqlType)) {
        // A number read as text: an empty text counts as no value here.
        return {SQL_C_CHAR, kTextReceiveSize, Kind::kText, 0, NoValue::kEmptyText, false};
      }
      if (binding.columnSize == 8) {
        return {FloatingCType(8), 8, Kind::kRaw, 8, NoValue::kZeros, false};
      }
      // The field holds the 4-byte float (a REAL's flat field is columnSize + 1 = 5 bytes),
      // so a missing value clears those 4 bytes only: 8 would overrun the field.
      return {FloatingCType(4), 4, Kind::kRaw, 4, NoValue::kZeros, false};
    case kHostCurrency:
      return {SQL_C_DOUBLE, 8, Kind::kRaw, 8, NoValue::kZeros, false};
    case kHostBoolean:
      return {SQL_C_DEFAULT, 1, Kind::kByteWidened, 2, NoValue::kZeros, false};
    case kHostDate:
      if (binding.columnSize == 6) {
        return {SQL_C_DEFAULT, 6, Kind::kRaw, 6, NoValue::kMinusOne, false};
      }
      return {SQL_C_DEFAULT, 16, Kind::kRaw, 16, NoValue::kMinusOne, false};
    case kHostString:
      if (binding.sqlType == SQL_TIMESTAMP) {
        return {SQL_C_DEFAULT, 16, Kind::kRaw, 16, NoValue::kEmptyText, false};
      }
      return {SQL_C_CHAR, kTextReceiveSize, Kind::kText, 0, NoValue::kEmptyText, true};
    default:  // short texts, memo values, the unused codes 3, 5, 10 and any above 14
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

// Writes `length` characters of `text`, cut to `fieldSize` - 1, and a terminator into a
// field of `fieldSize` bytes; a field of no bytes gets nothing.
void WriteText(uint8_t* field, const char* text, size_t length, uint16_t fieldSize) {
  CopyBoundedText(reinterpret_cast<char*>(field), fieldSize, text, length);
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
      WriteText(field, area.text, BoundedLength(area.text, kTextLimit), binding.valueLength);
      return;
    case Kind::kShortText:
      WriteText(field, area.text, BoundedLength(area.text, kShortTextLimit), kShortTextFieldSize);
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
  if (dataFile->fileKind == kFileKindProcedure) return kPhysSuccess;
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

}  // namespace tamarind
