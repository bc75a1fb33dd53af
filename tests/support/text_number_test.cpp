// The two text-to-number conversions.
#include "support/text_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace tamarind {
namespace {

TEST(TextToInteger, Cases) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"250", 250},         {"  \t\n42", 42},   {"-1", -1},       {"+7", 7},
      {"12abc", 12},        {"abc", 0},         {"", 0},          {"-", 0},
      {" - 5", 0},          {"0042", 42},       {"3.9", 3},       {"1e3", 1},
      {"2147483647", INT32_MAX},                {"-2147483648", INT32_MIN},
      {"99999999999999999999", INT32_MAX},      {"-99999999999999999999", INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToInteger(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(TextToInteger(nullptr), 0);
}

TEST(TextToNumber, Cases) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"3.14159", 3.14159}, {"  -12.5", -12.5}, {".5", 0.5},     {"5.", 5.0},
      {"+2", 2.0},          {"1e3", 1000.0},    {"1.5E-2", 0.015}, {"2e", 2.0},
      {"2e+", 2.0},         {"7x", 7.0},        {"abc", 0.0},    {".", 0.0},
      {"", 0.0},            {"-", 0.0},         {"0x10", 0.0},   {"1,5", 1.0},
      {"1e-400", 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << c.text;
  EXPECT_TRUE(std::isinf(TextToNumber("1e400")));
  EXPECT_TRUE(std::isinf(TextToNumber("-1e400")) && TextToNumber("-1e400") < 0);
  EXPECT_EQ(TextToNumber(nullptr), 0.0);
  // "inf" and "nan" are not numbers here.
  EXPECT_EQ(TextToNumber("inf"), 0.0);
  EXPECT_EQ(TextToNumber("nan"), 0.0);
}

TEST(TextToNumber, IgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old != nullptr ? old : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no German locale on this machine";
  }
  EXPECT_DOUBLE_EQ(TextToNumber("1.25"), 1.25);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace tamarind
