// The process-wide cursor and the active window.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace tamarind::testing {
namespace {

using platform::GetCursor;
using platform::LoadCursorA;
using platform::SetCursor;

// Each test here leaves the arrow as the current cursor, so this holds in a shared process
// too (CTest runs every test in a process of its own).
TEST(CursorTest, ProcessStartsWithTheArrow) {
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

TEST(CursorTest, SystemCursorsHaveStableDistinctHandles) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  EXPECT_NE(arrow, nullptr);
  EXPECT_NE(wait, nullptr);
  EXPECT_NE(arrow, wait);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), wait);
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(32513)), nullptr);  // IDC_IBEAM: none
  int module = 0;
  EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(&module), IDC_WAIT), nullptr);
}

TEST(CursorTest, SetCursorAnswersThePreviousOneSoItCanBeRestored) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  HCURSOR previous = SetCursor(wait);
  EXPECT_EQ(previous, arrow);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(SetCursor(wait), wait);
  EXPECT_EQ(SetCursor(nullptr), wait);  // no cursor at all is a cursor state too
  EXPECT_EQ(GetCursor(), nullptr);
  SetCursor(previous);
  EXPECT_EQ(GetCursor(), arrow);
}

TEST(CursorTest, NoActiveWindowOutsideDialogs) { EXPECT_EQ(platform::GetActiveWindow(), nullptr); }

}  // namespace
}  // namespace tamarind::testing
