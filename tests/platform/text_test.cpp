// UTF-8 text: stepping over characters and classifying them, and the OEM copy.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"

namespace tamarind::platform {
namespace {

TEST(CharNextTest, StepsOverOneCharacter) {
  struct Case {
    const char* text;
    int step;
  };
  const Case cases[] = {
      {"a", 1},
      {"\xC3\xB6x", 2},         // ö
      {"\xE2\x82\xAC", 3},      // €
      {"\xF0\x9F\x98\x80", 4},  // U+1F600
      {"", 0},                  // the terminator: no step
      {"\x80\x80", 1},          // stray continuation byte
      {"\xE2\x82", 1},          // cut by the terminator: never past it
      {"\xE2\x41", 1},          // cut by an ASCII character (A)
      {"\xC0\x80", 1},          // overlong
      {"\xED\xA0\x80", 1},      // surrogate
      {"\xF4\x90\x80\x80", 1},  // beyond U+10FFFF
      {"\xFF", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharNextA(c.text) - c.text, c.step) << ::testing::PrintToString(c.text);
  }
}

TEST(CharNextTest, WalksATextCharacterByCharacter) {
  const char* text = "a\xC3\xB6\xE2\x82\xAC\xF0\x9F\x98\x80\x80z";
  int characters = 0;
  for (const char* p = text; *p != '\0'; p = CharNextA(p)) ++characters;
  EXPECT_EQ(characters, 6);
}

TEST(IsAlphaNumericAtTest, ClassifiesTheWholeCharacter) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"a", true},
      {"Z", true},
      {"7", true},
      {"_", false},
      {" ", false},
      {"-", false},
      {"", false},
      {"\xC3\xB6", true},       // ö
      {"\xC3\x84", true},       // Ä
      {"\xC3\x9F", true},       // ß
      {"\xD0\x96", true},       // Cyrillic Zhe
      {"\xE2\x82\xAC", false},  // €
      {"\xC2\xA0", false},      // no-break space
      {"\xC3\x97", false},      // multiplication sign
      {"\xB6", false},          // continuation byte alone
      {"\xC3", false},          // cut sequence
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAlphaNumericAt(c.text), c.expected) << ::testing::PrintToString(c.text);
  }
}

TEST(OemToCharTest, CopiesTheTextUnchanged) {
  char destination[16] = "xxxxxxxxxxxxxxx";
  EXPECT_EQ(OemToCharA("gr\xC3\xBC\xC3\x9F", destination), 1);
  EXPECT_STREQ(destination, "gr\xC3\xBC\xC3\x9F");
  char same[] = "in place";
  EXPECT_EQ(OemToCharA(same, same), 1);
  EXPECT_STREQ(same, "in place");
}

}  // namespace
}  // namespace tamarind::platform
