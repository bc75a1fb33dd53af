// The host's calendar: day numbers (a date as the Julian day number less one) in both
// directions, and the host's timestamp text yyyy/mm/dd hh:mm:ss.ff written from and read into
// an ODBC timestamp. Query building turns host values into ODBC dates and timestamps with
// these; reading turns ODBC values into host values.
#ifndef TAMARIND_SUPPORT_CALENDAR_H_
#define TAMARIND_SUPPORT_CALENDAR_H_

#include <sql.h>

#include <cstddef>
#include <cstdint>

namespace tamarind {

// The host's day number of a calendar date (the Julian day number less one): Julian calendar
// before 1582-10-15, Gregorian from then on. -1 for a year before -4713, a month outside 1 to
// 12 or a day outside the month.
int32_t DateToDayNumber(int16_t year, uint16_t month, uint16_t day);

// The calendar date of a host day number (the Julian day number less one; Julian calendar
// before 1582-10-15, Gregorian from then on). Day numbers 0 and -1 give 1900-01-01.
DATE_STRUCT DayNumberToDate(int32_t dayNumber);

// Writes yyyy/mm/dd hh:mm:ss.ff (22 characters) and a terminator into `text` (at least 23
// bytes); ff is the fraction (billionths) in hundredths, truncated. A field beyond its digits
// keeps its last digits, so the text is always 22 characters.
constexpr size_t kTimestampTextSize = 23;
void FormatTimestamp(const TIMESTAMP_STRUCT& stamp, char* text);

// True when `text` has the host's timestamp form yyyy/mm/dd hh:mm:ss.ff: 22 characters with
// "/" at positions 4 and 7, a blank at 10, ":" at 13 and 16 and "." at 19. Digits are not
// checked. Null is not.
bool IsTimestampText(const char* text);

// True when `text` can be sent as a timestamp parameter: the full form of IsTimestampText
// or one of its leading parts that end with a field (yyyy/mm/dd, yyyy/mm/dd hh:mm,
// yyyy/mm/dd hh:mm:ss), with a digit at every other position. The missing fields are 0.
bool IsUsableTimestampText(const char* text);

// The timestamp of a text in the form of IsTimestampText: year from position 0, month from
// 5, day from 8, hour from 11, minute from 14, second from 17, each read with TextToInteger,
// and the fraction in nanoseconds from the hundredths read from position 20. A field whose
// position lies beyond the end of a shorter text is 0; nothing past the terminator is read.
TIMESTAMP_STRUCT ParseTimestampText(const char* text);

}  // namespace tamarind

#endif  // TAMARIND_SUPPORT_CALENDAR_H_
