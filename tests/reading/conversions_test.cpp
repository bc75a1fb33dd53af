// The conversions the reading passes share: calendar dates to the host's day numbers (checked
// against an independent calendar over every day of the years 1 to 9999, and against
// DayNumberToDate, its inverse), timestamps to the host's 22-character text, and the search
// for a bitmap signature at the start of a picture.
#include <gtest/gtest.h>
#include <sql.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "query/literals.h"
#include "reading/value_conversion.h"

namespace tamarind {
namespace {

struct DayCase {
  int16_t year;
  uint16_t month;
  uint16_t day;
  int32_t dayNumber;
};

TEST(DateToDayNumber, KnownDaysAndInvalidDates) {
  const DayCase cases[] = {
      {2000, 1, 1, 2451544},
      {1970, 1, 1, 2440587},
      {1899, 12, 30, 2415018},
      {1582, 10, 15, 2299160},  // the first Gregorian day
      {1582, 10, 4, 2299159},   // the last Julian day before it
      {1996, 2, 29, 2450142},
      {1500, 2, 29, 2268991},  // before 1582 every fourth year is a leap year
      {1900, 2, 29, -1},
      {1997, 2, 29, -1},
      {1700, 2, 29, -1},  // a Julian leap year, but not a Gregorian one
      {2000, 2, 29, 2451603},
      {2023, 13, 1, -1},
      {2023, 0, 1, -1},
      {2023, 4, 31, -1},
      {2023, 4, 0, -1},
      {2023, 1, 32, -1},
      {-4714, 12, 31, -1},  // before -4713
      {-4713, 1, 1, 0},
      // Negative years count from 0, and every truncation goes toward zero: floor would give
      // 1721057 here.
      {-1, 1, 1, 1721058},
      {-1, 3, 1, 1721117},
      {-4, 2, 29, 1720021},  // -4 is divisible by 4: a leap year
      {-5, 2, 29, -1},
  };
  for (const DayCase& c : cases) {
    EXPECT_EQ(DateToDayNumber(c.year, c.month, c.day), c.dayNumber)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

// The Julian day number of a Gregorian date, through the days since 1970-01-01 of the usual
// civil-from-days algorithm (1970-01-01 is Julian day 2440588).
int64_t GregorianJulianDay(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468 + 2440588;
}

// The Julian day number of a date of the Julian calendar (years from 1).
int64_t JulianCalendarJulianDay(int64_t year, unsigned month, unsigned day) {
  int64_t a = (14 - static_cast<int64_t>(month)) / 12;
  int64_t y = year + 4800 - a;
  int64_t m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083;
}

unsigned MonthLength(int year, unsigned month) {
  static const unsigned kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = year >= 1582 ? (year % 4 == 0 && year % 100 != 0) || year % 400 == 0
                           : year % 4 == 0;
  return kLengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

TEST(DateToDayNumber, EveryDayOfTheYears1To9999) {
  int failures = 0;
  for (int year = 1; year <= 9999 && failures < 10; ++year) {
    for (unsigned month = 1; month <= 12; ++month) {
      unsigned length = MonthLength(year, month);
      for (unsigned day = 1; day <= length + 1; ++day) {
        int32_t got = DateToDayNumber(static_cast<int16_t>(year), static_cast<uint16_t>(month),
                                      static_cast<uint16_t>(day));
        if (day > length) {
          if (got != -1) {
            ADD_FAILURE() << year << "-" << month << "-" << day << " is no day, gave " << got;
            ++failures;
          }
          continue;
        }
        bool gregorian =
            year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15)));
        int64_t julianDay = gregorian ? GregorianJulianDay(year, month, day)
                                      : JulianCalendarJulianDay(year, month, day);
        if (got != julianDay - 1) {
          ADD_FAILURE() << year << "-" << month << "-" << day << ": " << got << ", expected "
                        << julianDay - 1;
          ++failures;
        }
        // The ten days that the calendar reform skipped (1582-10-05 to 14) are taken as Julian
        // dates, so they share their numbers with 15 to 24 October; every other day comes back.
        bool skipped = year == 1582 && month == 10 && day >= 5 && day <= 14;
        DATE_STRUCT back = DayNumberToDate(got);
        if (!skipped && (back.year != year || back.month != month || back.day != day)) {
          ADD_FAILURE() << year << "-" << month << "-" << day << " comes back as " << back.year
                        << "-" << back.month << "-" << back.day;
          ++failures;
        }
      }
    }
  }
}

std::string Formatted(const TIMESTAMP_STRUCT& stamp) {
  char text[kTimestampTextSize + 8];
  std::memset(text, 'x', sizeof text);
  FormatTimestamp(stamp, text);
  EXPECT_EQ(text[22], '\0');
  EXPECT_EQ(text[23], 'x');  // nothing beyond the terminator
  return text;
}

TEST(FormatTimestamp, TwentyTwoCharacters) {
  struct Case {
    TIMESTAMP_STRUCT stamp;
    const char* text;
  } cases[] = {
      {{1996, 7, 4, 13, 5, 9, 250000000}, "1996/07/04 13:05:09.25"},
      {{2001, 2, 3, 4, 5, 6, 0}, "2001/02/03 04:05:06.00"},
      {{5, 1, 1, 0, 0, 0, 9999999}, "0005/01/01 00:00:00.00"},  // hundredths truncated
      {{9999, 12, 31, 23, 59, 59, 999999999}, "9999/12/31 23:59:59.99"},
      {{1, 1, 1, 0, 0, 0, 10000000}, "0001/01/01 00:00:00.01"},
      // Values beyond their digits keep the last ones: the text never grows.
      {{12345, 123, 45, 100, 7, 8, 4000000000u}, "2345/23/45 00:07:08.00"},
      {{-5, 1, 2, 3, 4, 5, 0}, "-005/01/02 03:04:05.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(Formatted(c.stamp), c.text);
}

TEST(FindBitmapSignature, FirstBmInTheFirstHundredPositions) {
  auto at = [](size_t position, size_t length) {
    std::string bytes(length, 'x');
    bytes.replace(position, 2, "BM");
    return bytes;
  };
  struct Case {
    std::string bytes;
    size_t length;  // bytes searched
    int16_t expected;
  } cases[] = {
      {"BM rest of a bitmap", 19, 0},
      {"xxBMxxBM", 8, 2},
      {"BBMM", 4, 1},
      {"MB", 2, -1},
      {"B", 1, -1},
      {"", 0, -1},
      {at(99, 300), 300, 99},  // a "B" at 99 with its "M" at 100 still counts
      {at(100, 300), 300, -1},
      {at(10, 300), 11, -1},  // the "M" lies beyond the bytes given
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindBitmapSignature(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.length),
              c.expected)
        << c.bytes.substr(0, 20);
  }
}

}  // namespace
}  // namespace tamarind
