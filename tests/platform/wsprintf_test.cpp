// wsprintf's subset, against what Windows' wsprintfA writes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace tamarind::platform {
namespace {

// Room for more than wsprintf may ever write, with a guard pattern after it.
struct Output {
  // The 76 bytes beyond the 1024-byte limit take an overrun inside the array, where a test can see
  // it.
  char text[1100];
  int length;
};

template <typename... Args>
Output Format(const char* format, Args... args) {
  Output out;
  // With no zero byte left in the buffer, the end of the text can only come from the terminator
  // that wsprintfA writes.
  std::memset(out.text, '#', sizeof out.text);
  out.length = wsprintfA(out.text, format, args...);
  return out;
}

TEST(WsprintfTest, Integers) {
  struct Case {
    const char* format;
    int32_t value;
    const char* expected;
  };
  // Precision sets the digits, then width pads the signed result: "%5.3d" turns -7 into "-007",
  // four characters, and adds one blank. The "0x" of '#' counts toward the width, so "%#06x" has
  // room for only two zeros before "ff". 'h' keeps the low 16 bits: 65535 reads as -1 and 65537 as
  // 1.
  const Case cases[] = {
      {"%d", 42, "42"},
      {"%d", -42, "-42"},
      {"%i", 0, "0"},
      {"%d", INT32_MIN, "-2147483648"},
      {"%ld", INT32_MIN, "-2147483648"},
      {"%u", -1, "4294967295"},
      {"%02d", 5, "05"},
      {"%02d", 123, "123"},
      {"%05d", -42, "-0042"},
      {"%5d", 42, "   42"},
      {"%-5d|", 42, "42   |"},
      {"%-05d|", 3, "3    |"},  // '-' wins over '0'
      {"%.3d", 7, "007"},
      {"%5.3d", -7, " -007"},
      {"%.0d", 0, "0"},
      {"%x", 255, "ff"},
      {"%X", 0xBEEF, "BEEF"},
      {"%x", -1, "ffffffff"},
      {"%#x", 255, "0xff"},
      {"%#X", 255, "0XFF"},
      {"%#06x", 255, "0x00ff"},
      {"%08X", 0x1A2B, "00001A2B"},
      {"%hd", 65535, "-1"},
      {"%hu", 65537, "1"},
      {"%hx", 0x12345, "2345"},
      {"[%4u]", 7, "[   7]"},
  };
  for (const Case& c : cases) {
    Output out = Format(c.format, c.value);
    EXPECT_STREQ(out.text, c.expected) << c.format << " " << c.value;
    EXPECT_EQ(out.length, static_cast<int>(std::strlen(c.expected))) << c.format;
  }
  // This value does not fit the table's int32_t column, so it is passed on its own as an unsigned
  // long.
  EXPECT_STREQ(Format("%lu", 4294967295UL).text, "4294967295");
}

TEST(WsprintfTest, StringsAndCharacters) {
  struct Case {
    const char* format;
    const char* value;
    const char* expected;
  };
  // Precision cuts the string before width pads it: "%10.2s" keeps "ab" of "abc" and puts eight
  // blanks in front.
  const Case cases[] = {
      {"%s", "abc", "abc"},
      {"<%s>", "", "<>"},
      {"%-5s|", "ab", "ab   |"},
      {"%5s|", "ab", "   ab|"},
      {"%.3s", "abcdef", "abc"},
      {"%.0s|", "abc", "|"},
      {"%10.2s|", "abc", "        ab|"},
      {"%.10s", "abc", "abc"},
      {"%s", nullptr, "(null)"},
      {"%05s", "ab", "   ab"},  // zeros fill numbers only
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(Format(c.format, c.value).text, c.expected) << c.format;
  }
  EXPECT_STREQ(Format("%c%c", 'o', 'k').text, "ok");
  EXPECT_STREQ(Format("%3c|%-3c|", 'x', 'y').text, "  x|y  |");
  Output nul = Format("%cz", 0);
  EXPECT_EQ(nul.length, 2) << "a NUL character is written and counted";
  // A comparison as C strings would stop at the leading NUL, so three bytes are compared by
  // length: the NUL, 'z' and the terminator.
  EXPECT_EQ(std::string(nul.text, 3), std::string("\0z\0", 3));
}

TEST(WsprintfTest, LiteralsAndUnknownConversions) {
  EXPECT_STREQ(Format("100%%").text, "100%");
  EXPECT_STREQ(Format("%y %5q").text, "y q") << "unknown types are copied, taking no argument";
  // The 9 reaches %d, which proves that %y consumed no argument.
  EXPECT_STREQ(Format("%y%d", 9).text, "y9");
  EXPECT_STREQ(Format("cut %").text, "cut ");
  EXPECT_STREQ(Format("%s=%d (%x)", "rows", 12, 12).text, "rows=12 (c)");
}

// Windows fills at most a 1024-byte buffer: 1023 characters and the terminator.
TEST(WsprintfTest, WritesAtMost1024BytesWithTheTerminator) {
  const std::string longText(2000, 'a');
  // The limit is reached in four ways: by literal text, by one string argument, by width padding,
  // and by a second argument that starts when the buffer is already full.
  for (const Output& out : {Format(longText.c_str()), Format("%s", longText.c_str()),
                            Format("%2000d", 1), Format("%s%s", longText.c_str(), "tail")}) {
    EXPECT_EQ(out.length, 1023);
    EXPECT_EQ(std::strlen(out.text), 1023u);
    // Index 1023 holds the terminator, so index 1024 is the first byte that must still carry the
    // guard pattern.
    EXPECT_EQ(out.text[1024], '#') << "nothing written past 1024 bytes";
  }
  // The longest text that fits uncut: 1023 characters plus the terminator fill the 1024 bytes
  // exactly.
  const std::string exact(1023, 'b');
  Output fits = Format("%s", exact.c_str());
  EXPECT_EQ(fits.length, 1023);
  EXPECT_EQ(fits.text, exact);
}

}  // namespace
}  // namespace tamarind::platform
