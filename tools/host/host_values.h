// The host's value forms, as the reference host writes them into selection values and reads
// them back out of the record buffers the plug-in fills.
//
// Recurring record (the host's own forms, by host field type): 0/1 one byte, 2 a 16-bit
// integer, 4 a 32-bit integer, 6/7 an 8-byte double holding the value times 100, 8 a 16-bit
// integer holding a one-byte boolean, 9 a signed 32-bit day number (-1 for none), 11/12 text
// with its terminator (a timestamp read as text is the 22-character form
// yyyy/mm/dd hh:mm:ss.ff), 13/14 a 10-byte MemoRef.
//
// Flat record (the forms ODBC delivers): integers as above, floating columns as the double or
// float received (not scaled), decimal and numeric columns as their text, dates as the 6-byte
// DATE_STRUCT and timestamps as the 16-byte TIMESTAMP_STRUCT.
//
// Record buffers are byte arrays at any offset, so every value is copied out, never read
// through a cast pointer.
#ifndef TAMARIND_TOOLS_HOST_HOST_VALUES_H_
#define TAMARIND_TOOLS_HOST_HOST_VALUES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "tamarind/host_records.h"

namespace tamarind::host {

// The ODBC date and timestamp structures in their published layouts; the host does not
// include the ODBC headers.
struct TAMARIND_PACKED OdbcDate {
  int16_t year;
  uint16_t month;
  uint16_t day;
};
struct TAMARIND_PACKED OdbcTimestamp {
  int16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint32_t fraction;  // billionths of a second
};
static_assert(sizeof(OdbcDate) == 6, "DATE_STRUCT is 6 bytes");
static_assert(sizeof(OdbcTimestamp) == 16, "TIMESTAMP_STRUCT is 16 bytes");

// The host's day number of a calendar date: the Julian day number less one (2000-01-01 is
// 2451544), Julian calendar before 1582-10-15 and Gregorian from then on. -1 for a date that
// does not exist (1900-02-29, month 13, ...).
int32_t DateToDayNumber(int year, int month, int day);

struct CalendarDate {
  int year;
  int month;
  int day;
};
// The inverse of DateToDayNumber for every day number it gives.
CalendarDate DayNumberToDate(int32_t dayNumber);

// Reads "YYYY-MM-DD" (a leading '-' for years before 1 AD is not offered). False when the
// text is not of that form or names no real date.
bool ParseIsoDate(const std::string& text, CalendarDate* date);
// Reads "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" with an optional fraction of up to nine
// digits after a point.
bool ParseIsoTimestamp(const std::string& text, OdbcTimestamp* timestamp);

// One value decoded for display. `number` marks values a table aligns to the right,
// `longText` memo texts that a table cuts short.
struct Cell {
  bool isNull = false;
  bool number = false;
  bool longText = false;
  std::string text;
};

// The value of a recurring-record field of `hostType` at `bytes` (the field's own `length`
// bytes), its null flag already judged by the caller. Memo types are not decoded here.
Cell DecodeRecurringValue(int16_t hostType, const uint8_t* bytes, size_t length);

// The value of a flat-record field described by `field` at `bytes` (its columnSize + 1
// bytes).
Cell DecodeFlatValue(const FieldDescriptor& field, const uint8_t* bytes, size_t length);

// Display forms shared with the commands.
std::string FormatDate(const CalendarDate& date);             // YYYY-MM-DD
std::string FormatTimestamp(const OdbcTimestamp& timestamp);  // YYYY-MM-DD HH:MM:SS[.fff]
std::string FormatDouble(double value);                       // 15 significant digits

}  // namespace tamarind::host

#endif  // TAMARIND_TOOLS_HOST_HOST_VALUES_H_
