// The fixed answers of the plug-in frame, with the exact width of every store: each answer
// is read from an area filled with a marker, so a store one byte too wide shows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tamarind/host_records.h"

namespace {

// None of the answers expected below contains this byte, so an answer that was not stored cannot
// pass for one that was.
constexpr uint8_t kMarker = 0xA5;

// Eight marker bytes; the answer goes to offset 0.
struct Area {
  uint8_t bytes[8];
  Area() { std::memset(bytes, kMarker, sizeof bytes); }
  int16_t* Short() { return reinterpret_cast<int16_t*>(bytes); }
  int32_t* Long() { return reinterpret_cast<int32_t*>(bytes); }
  // The number of bytes at the start that differ from the marker, and the rest untouched.
  bool UntouchedFrom(size_t offset) const {
    // Offset 2 checks the six bytes after a short answer, offset 4 the four bytes after a long
    // one, and offset 0 the whole area.
    for (size_t i = offset; i < sizeof bytes; ++i) {
      if (bytes[i] != kMarker) return false;
    }
    return true;
  }
  // Passes the area's address as a host slot. An export that wrote through an argument it should
  // ignore would then change marker bytes that the test checks.
  tamarind::HostSlot Slot() { return static_cast<tamarind::HostSlot>(reinterpret_cast<uintptr_t>(bytes)); }
};

// The two pointer types differ only in the width of the answer. Filling the case tables with the
// exports also makes the compiler check their signatures.
typedef tamarind::PhysResult(TAMARIND_STDCALL* ShortAnswerFn)(int16_t*, tamarind::HostSlot);
typedef tamarind::PhysResult(TAMARIND_STDCALL* LongAnswerFn)(int32_t*, tamarind::HostSlot);

TEST(FrameExports, ShortAnswersStoreTwoBytes) {
  struct Case {
    const char* name;
    ShortAnswerFn call;
    int16_t expected;
  } cases[] = {
      {"SQLCanRecognizeDataFile", SQLCanRecognizeDataFile, 1},
      {"SQLCanFetchDataFileInfo", SQLCanFetchDataFileInfo, 1},
      {"SQLCanFetchNRecurringRecords", SQLCanFetchNRecurringRecords, 1},
      {"SQLCanReadSortedOrder", SQLCanReadSortedOrder, 1},
      {"SQLCanReadRangeOfValues", SQLCanReadRangeOfValues, 1},
  };
  for (const Case& c : cases) {
    // Fresh areas for each export keep one export's answer from being mistaken for that of the
    // next.
    Area answer;
    Area ignored;
    EXPECT_EQ(c.call(answer.Short(), ignored.Slot()), 0) << c.name;
    EXPECT_EQ(*answer.Short(), c.expected) << c.name;
    // The value check alone would miss a store that is too wide: on a little-endian machine a
    // four-byte 1 still reads as 1 through the short, but it zeroes bytes 2 and 3.
    EXPECT_TRUE(answer.UntouchedFrom(2)) << c.name;
    EXPECT_TRUE(ignored.UntouchedFrom(0)) << c.name;
  }
}

TEST(FrameExports, IndexAnswersStoreFourBytes) {
  struct Case {
    const char* name;
    LongAnswerFn call;
    int32_t expected;
  } cases[] = {
      {"SQLCanFetchDataFileIndexInfo", SQLCanFetchDataFileIndexInfo, 3},
      {"SQLCanBuildIndex", SQLCanBuildIndex, 0},
  };
  for (const Case& c : cases) {
    Area answer;
    // The slot argument is 0 here, so these exports must answer without needing anything from it.
    EXPECT_EQ(c.call(answer.Long(), 0), 0) << c.name;
    EXPECT_EQ(*answer.Long(), c.expected) << c.name;
    EXPECT_TRUE(answer.UntouchedFrom(4)) << c.name;
  }
}

TEST(FrameExports, PairAndTripleAnswers) {
  Area a, b, c;
  EXPECT_EQ(PhysSQLVersionNumber(a.Short(), b.Short(), 0), 0);
  EXPECT_EQ(*a.Short(), 1);
  EXPECT_EQ(*b.Short(), 17);
  EXPECT_TRUE(a.UntouchedFrom(2) && b.UntouchedFrom(2));

  // Both exports have the same signature, which lets the braced list deduce a single pointer type.
  // Their answers are zeros that must really be stored, since an untouched area would read as
  // marker bytes.
  for (auto call : {SQLCanUseRecordLocking, SQLCanUseFileLocking}) {
    Area x, y;
    EXPECT_EQ(call(x.Short(), y.Short(), 0), 0);
    EXPECT_EQ(*x.Short(), 0);
    EXPECT_EQ(*y.Short(), 0);
    EXPECT_TRUE(x.UntouchedFrom(2) && y.UntouchedFrom(2));
  }

  EXPECT_EQ(SQLServerCompatible(a.Short(), b.Short(), c.Short(), 0), 0);
  EXPECT_EQ(*a.Short(), 1);
  EXPECT_EQ(*b.Short(), 1);
  EXPECT_EQ(*c.Short(), 0);
  EXPECT_TRUE(a.UntouchedFrom(2) && b.UntouchedFrom(2) && c.UntouchedFrom(2));
}

// The refusal is told by the return value 8 alone, so no argument may be written, not even with a
// zero.
TEST(FrameExports, NotOfferedOperationsAnswerEightAndWriteNothing) {
  Area a, b, c, d;
  EXPECT_EQ(SQLUseRecordLocking(a.Slot(), b.Slot()), 8);
  EXPECT_EQ(SQLUseFileLocking(a.Slot(), b.Slot()), 8);
  EXPECT_EQ(SQLChooseSQLTable(a.Slot(), b.Slot(), c.Slot(), d.Slot()), 8);
  for (Area* area : {&a, &b, &c, &d}) EXPECT_TRUE(area->UntouchedFrom(0));
}

// The call itself succeeds with 0. That the file was not recognised is told by the zero in the
// short answer and by the null data file pointer.
TEST(FrameExports, OpenDataAndIndexFileNeverRecognises) {
  Area recognized;
  // Both elements start non-null: the first shows that null is really stored, the second guards
  // the memory right behind it.
  void* dataFile[2] = {&recognized, &recognized};
  Area others[6];
  EXPECT_EQ(SQLOpenDataAndIndexFileIfRecog(others[0].Slot(), others[1].Slot(), others[2].Slot(),
                                           others[3].Slot(), recognized.Short(),
                                           others[4].Slot(), &dataFile[0], others[5].Slot()),
            0);
  EXPECT_EQ(*recognized.Short(), 0);
  EXPECT_TRUE(recognized.UntouchedFrom(2));
  EXPECT_EQ(dataFile[0], nullptr);
  EXPECT_EQ(dataFile[1], &recognized);  // a pointer-sized store, no more
  for (Area& area : others) EXPECT_TRUE(area.UntouchedFrom(0));
}

}  // namespace
