/*
 * Converts between calendar dates and the host's day numbers, parses ISO dates and timestamps, and
 * turns raw record bytes into display cells. The two decoders choose a form by host type, copy the
 * value out of the buffer and pass it to a small cell builder; the flat decoder hands integers to
 * the recurring one because their forms agree. Parsing checks a date by converting it to a day
 * number, so both directions rest on the same calendar arithmetic. The functions share no mutable
 * state and can be called in any order.
 */
#include "host_values.h"

#include <cstdio>
#include <cstring>

namespace tamarind::host {
namespace {

// Copying by memcpy allows a value at any offset; a cast pointer could be misaligned. The caller
// must make sure that sizeof(T) bytes are there.
template <typename T>
T Load(const uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

bool IsLeapYear(int year) {
  // The Julian calendar before 1582 (negative years included), the Gregorian one after.
  if (year >= 1582) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return year % 4 == 0;
}

// Reads exactly `count` decimal digits at text[*pos].
bool Digits(const std::string& text, size_t* pos, size_t count, int* value) {
  // The position and the value change only on success, so a failed read leaves both as they were.
  if (*pos + count > text.size()) return false;
  int result = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = text[*pos + i];
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  *pos += count;
  *value = result;
  return true;
}

bool Expect(const std::string& text, size_t* pos, char c) {
  if (*pos >= text.size() || text[*pos] != c) return false;
  ++*pos;
  return true;
}

Cell NumberCell(std::string text) {
  Cell cell;
  cell.number = true;
  cell.text = std::move(text);
  return cell;
}

// Stops at the first zero byte or at `length`, so text that fills its field needs no terminator.
Cell TextCell(const uint8_t* bytes, size_t length) {
  Cell cell;
  const char* text = reinterpret_cast<const char*>(bytes);
  cell.text.assign(text, strnlen(text, length));
  return cell;
}

Cell NullCell() {
  Cell cell;
  cell.isNull = true;
  return cell;
}

Cell DayNumberCell(int32_t dayNumber) {
  Cell cell;
  // -1 with a clear null flag is a date the database holds but the host cannot represent.
  cell.text = dayNumber == -1 ? "(invalid date)" : FormatDate(DayNumberToDate(dayNumber));
  return cell;
}

Cell TimestampCell(const uint8_t* bytes) {
  Cell cell;
  cell.text = FormatTimestamp(Load<OdbcTimestamp>(bytes));
  return cell;
}

}  // namespace

int32_t DateToDayNumber(int year, int month, int day) {
  static const int kMonthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The earliest date accepted, -4713-01-01, gives 0, so -1 cannot be mistaken for a real day
  // number.
  if (year < -4713 || month < 1 || month > 12 || day < 1) return -1;
  int length = kMonthLengths[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  if (day > length) return -1;
  int y = year < 0 ? year + 1 : year;  // there is no year 0
  int m = month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year. 2000-01-01 becomes y = 1999, m = 13.
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  int g = 0;
  // Compares year, month and day as one decimal number. The shifted months keep the order: January
  // 1583 reads as 15821301, which is past the limit.
  if ((y * 100.0 + m) * 100.0 + day >= 15821015.0) {  // from the Gregorian reform on
    int a = static_cast<int>(y * 0.01);
    g = 2 - a + a / 4;
  }
  // For 2000-01-01, g is 2 - 19 + 4 = -13 and the sum is 428 + 730134 + 1 - 13 + 1720994 =
  // 2451544.
  return static_cast<int32_t>((m + 1) * 30.6001) + static_cast<int32_t>(y * 365.25) + day + g +
         1720994;
}

CalendarDate DayNumberToDate(int32_t dayNumber) {
  // Every truncation is toward zero, as in the forward conversion.
  double z = static_cast<double>(dayNumber) + 1;
  // 2299161 is the day number of 1582-10-15 plus one. From there on the dropped century leap days
  // are added back, so that the Julian arithmetic below serves both calendars.
  if (z >= 2299161) {
    double a = static_cast<int32_t>((z - 1867216.25) * 2.7379070069885075e-05);
    z = z + 1 + a - static_cast<int32_t>(a / 4);
  }
  // The smaller offset takes off 366 days to step over the missing year 0: day number 1721423
  // gives 0001-01-01, and 1721422 gives December 31 of year -1.
  double b = z > 1721423 ? z + 1524 : z + 1158;
  double c = static_cast<int32_t>((b - 122.1) * 0.0027378507871321013);
  double d = static_cast<int32_t>(c * 365.25);
  double e = static_cast<int32_t>((b - d) * 0.03267963176590926);
  CalendarDate date;
  // For day number 2451544, b is 2453082, c is 6715, d is 2452653 and e is 14, so the day is 429 -
  // 428 = 1, the month 14 - 13 = 1 and the year 6715 - 4715 = 2000.
  date.day = static_cast<int>(b - d - static_cast<int32_t>(e * 30.6001));
  date.month = static_cast<int>(e < 13.5 ? e - 1 : e - 13);
  date.year = static_cast<int>(date.month > 2 ? c - 4716 : c - 4715);
  return date;
}

bool ParseIsoDate(const std::string& text, CalendarDate* date) {
  size_t pos = 0;
  CalendarDate parsed;
  if (!Digits(text, &pos, 4, &parsed.year) || !Expect(text, &pos, '-') ||
      !Digits(text, &pos, 2, &parsed.month) || !Expect(text, &pos, '-') ||
      !Digits(text, &pos, 2, &parsed.day) || pos != text.size()) {
    return false;
  }
  // The digits alone would admit 1900-02-29; the conversion refuses it. `date` is written only
  // after this check.
  if (DateToDayNumber(parsed.year, parsed.month, parsed.day) == -1) return false;
  *date = parsed;
  return true;
}

bool ParseIsoTimestamp(const std::string& text, OdbcTimestamp* timestamp) {
  CalendarDate date;
  // ParseIsoDate accepts exactly ten characters, so a shorter text fails here and position 10
  // below is always within the text or at its end.
  if (!ParseIsoDate(text.substr(0, 10), &date)) return false;
  OdbcTimestamp parsed = {};
  parsed.year = static_cast<int16_t>(date.year);
  parsed.month = static_cast<uint16_t>(date.month);
  parsed.day = static_cast<uint16_t>(date.day);
  size_t pos = 10;
  if (pos < text.size()) {
    int hour, minute, second;
    if ((text[pos] != ' ' && text[pos] != 'T') || !Digits(text, &++pos, 2, &hour) ||
        !Expect(text, &pos, ':') || !Digits(text, &pos, 2, &minute) || !Expect(text, &pos, ':') ||
        !Digits(text, &pos, 2, &second) || hour > 23 || minute > 59 || second > 59) {
      return false;
    }
    parsed.hour = static_cast<uint16_t>(hour);
    parsed.minute = static_cast<uint16_t>(minute);
    parsed.second = static_cast<uint16_t>(second);
    if (pos < text.size()) {
      // A point must be followed by one to nine digits, which also keeps the fraction within 32
      // bits.
      if (!Expect(text, &pos, '.') || pos == text.size() || text.size() - pos > 9) return false;
      uint32_t fraction = 0;
      size_t digits = text.size() - pos;
      for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9') return false;
        fraction = fraction * 10 + static_cast<uint32_t>(text[pos] - '0');
      }
      // Scales to billionths: ".5" is read as 5 with one digit and becomes 500000000.
      for (; digits < 9; ++digits) fraction *= 10;
      parsed.fraction = fraction;
    }
  }
  *timestamp = parsed;
  return true;
}

std::string FormatDate(const CalendarDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string FormatTimestamp(const OdbcTimestamp& timestamp) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", timestamp.year,
                static_cast<unsigned>(timestamp.month), static_cast<unsigned>(timestamp.day),
                static_cast<unsigned>(timestamp.hour), static_cast<unsigned>(timestamp.minute),
                static_cast<unsigned>(timestamp.second));
  std::string result = text;
  if (timestamp.fraction != 0) {
    std::snprintf(text, sizeof text, ".%09lu", static_cast<unsigned long>(timestamp.fraction));
    std::string fraction = text;
    // Trailing zeros go, so 500000000 prints as ".5". The test for a nonzero fraction guarantees a
    // digit remains after the point.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    result += fraction;
  }
  return result;
}

std::string FormatDouble(double value) {
  char text[64];
  // Fifteen digits hide binary rounding: 0.1 + 0.2 prints as 0.3.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

Cell DecodeRecurringValue(int16_t hostType, const uint8_t* bytes, size_t length) {
  switch (hostType) {
    case kHostSignedByte:
      return NumberCell(std::to_string(Load<int8_t>(bytes)));
    case kHostUnsignedByte:
      return NumberCell(std::to_string(Load<uint8_t>(bytes)));
    case kHostInteger16:
      return NumberCell(std::to_string(Load<int16_t>(bytes)));
    case kHostInteger32:
      return NumberCell(std::to_string(Load<int32_t>(bytes)));
    case kHostNumber:
    case kHostCurrency:
      // Recurring numbers are held times 100, so a stored 1234 shows as 12.34. The flat decoder
      // must not divide.
      return NumberCell(FormatDouble(Load<double>(bytes) / 100.0));
    case kHostBoolean: {
      Cell cell;
      cell.text = Load<int16_t>(bytes) != 0 ? "true" : "false";
      return cell;
    }
    case kHostDate:
      return DayNumberCell(Load<int32_t>(bytes));
    case kHostString:
    case kHostShortString:
      return TextCell(bytes, length);
    default:
      return NullCell();  // never written by the plug-in
  }
}

Cell DecodeFlatValue(const FieldDescriptor& field, const uint8_t* bytes, size_t length) {
  // These are the ODBC codes for FLOAT, REAL and DOUBLE. Other types read as numbers arrive as
  // text, so taking their bytes as a double would give nonsense.
  bool floating = field.sqlType == 6 || field.sqlType == 7 || field.sqlType == 8;
  switch (field.hostType) {
    case kHostSignedByte:
    case kHostUnsignedByte:
    case kHostInteger16:
    case kHostInteger32:
      return DecodeRecurringValue(field.hostType, bytes, length);
    case kHostNumber:
      if (floating && field.columnSize == 8) return NumberCell(FormatDouble(Load<double>(bytes)));
      if (floating) {
        char text[32];
        // Seven digits suit a float: 0.1f shows as 0.1, without the noise that widening to double
        // would reveal.
        std::snprintf(text, sizeof text, "%.7g", static_cast<double>(Load<float>(bytes)));
        return NumberCell(text);
      }
      return TextCell(bytes, length);  // the driver's text of a decimal value
    case kHostCurrency:
      return NumberCell(FormatDouble(Load<double>(bytes)));
    case kHostBoolean: {
      Cell cell;
      cell.text = Load<uint16_t>(bytes) != 0 ? "true" : "false";
      return cell;
    }
    case kHostDate:
      // The size tells the two structures apart: 6 bytes is the date alone, anything else is read
      // as the 16-byte timestamp.
      if (field.columnSize == 6) {
        OdbcDate date = Load<OdbcDate>(bytes);
        Cell cell;
        cell.text = FormatDate({date.year, date.month, date.day});
        return cell;
      }
      return TimestampCell(bytes);  // a timestamp column the host reads as a date
    case kHostString:
      // ODBC type 11 is a timestamp, which arrives as a binary structure even though the host
      // treats the field as a string.
      if (field.sqlType == 11) return TimestampCell(bytes);
      return TextCell(bytes, length);
    default:
      return NullCell();  // short strings, memos and pictures are never read flat
  }
}

}  // namespace tamarind::host
