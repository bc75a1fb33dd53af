// `tamarind-host info`: initialises the plug-in and prints its interface version and the
// answers of its capability exports, then ends its use.
#include "commands.h"

#include <cstdio>
#include <cstring>

namespace tamarind::host {
namespace {

// A store through a pointer must be exactly as wide as the interface says: the answers are
// read from areas filled with a marker, so that a wider store shows.
constexpr uint8_t kMarker = 0xA5;

// An answer the plug-in leaves unwritten prints as the marker, -23131 for a 16-bit value and
// -1515870811 for a 32-bit one, and so cannot pass for a plausible 0 or 1.
template <typename T>
void Fill(T* values, size_t count) {
  std::memset(values, kMarker, sizeof(T) * count);
}

void PrintAnswer(const char* name, PhysResult result, const char* values) {
  std::printf("%-32s result %d  %s\n", name, static_cast<int>(result), values);
}

void PrintMissing(const char* name) { std::printf("%-32s (not exported)\n", name); }

}  // namespace

int RunInfo(PluginLibrary& plugin) {
  std::printf("plug-in: %s\n", plugin.Path().c_str());
  // The one export this command insists on; without it the exit status is 1. The others are tested
  // for null before each call, so a partial plug-in can still be examined.
  if (!Require(plugin.SQLInitPhysicalDatabase, "SQLInitPhysicalDatabase")) return 1;
  PluginSession session(plugin);

  // One buffer serves every answer, so each must be printed before the next is formatted.
  char text[128];
  if (plugin.PhysSQLVersionNumber != nullptr) {
    int16_t version[2];
    Fill(version, 2);
    PhysResult result = plugin.PhysSQLVersionNumber(&version[0], &version[1], 0);
    std::snprintf(text, sizeof text, "%d.%d", version[0], version[1]);
    PrintAnswer("PhysSQLVersionNumber", result, text);
  } else {
    PrintMissing("PhysSQLVersionNumber");
  }

  // Exports with the same signature share a table and one loop, so another of this shape needs
  // only a row. The pointer type fixes the width of the answer, which is why 16-bit, 32-bit and
  // paired answers have tables of their own.
  struct ShortAnswer {
    const char* name;
    PhysResult(TAMARIND_STDCALL* call)(int16_t*, HostSlot);
  } shortAnswers[] = {
      {"SQLCanRecognizeDataFile", plugin.SQLCanRecognizeDataFile},
      {"SQLCanFetchDataFileInfo", plugin.SQLCanFetchDataFileInfo},
      {"SQLCanFetchNRecurringRecords", plugin.SQLCanFetchNRecurringRecords},
      {"SQLCanReadSortedOrder", plugin.SQLCanReadSortedOrder},
      {"SQLCanReadRangeOfValues", plugin.SQLCanReadRangeOfValues},
  };
  for (const ShortAnswer& answer : shortAnswers) {
    if (answer.call == nullptr) {
      PrintMissing(answer.name);
      continue;
    }
    int16_t value;
    // Refilled on every pass, so one export's answer cannot show up as the next one's.
    Fill(&value, 1);
    PhysResult result = answer.call(&value, 0);
    std::snprintf(text, sizeof text, "%d", value);
    PrintAnswer(answer.name, result, text);
  }

  struct LongAnswer {
    const char* name;
    PhysResult(TAMARIND_STDCALL* call)(int32_t*, HostSlot);
  } longAnswers[] = {
      {"SQLCanFetchDataFileIndexInfo", plugin.SQLCanFetchDataFileIndexInfo},
      {"SQLCanBuildIndex", plugin.SQLCanBuildIndex},
  };
  for (const LongAnswer& answer : longAnswers) {
    if (answer.call == nullptr) {
      PrintMissing(answer.name);
      continue;
    }
    // Must be 32 bits wide, as the signature says; the cast to long below only matches the %ld
    // format.
    int32_t value;
    Fill(&value, 1);
    PhysResult result = answer.call(&value, 0);
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    PrintAnswer(answer.name, result, text);
  }

  struct PairAnswer {
    const char* name;
    PhysResult(TAMARIND_STDCALL* call)(int16_t*, int16_t*, HostSlot);
  } pairAnswers[] = {
      {"SQLCanUseRecordLocking", plugin.SQLCanUseRecordLocking},
      {"SQLCanUseFileLocking", plugin.SQLCanUseFileLocking},
  };
  for (const PairAnswer& answer : pairAnswers) {
    if (answer.call == nullptr) {
      PrintMissing(answer.name);
      continue;
    }
    int16_t values[2];
    // Both halves are marked, so an export that writes only its first answer shows the marker in
    // the second.
    Fill(values, 2);
    PhysResult result = answer.call(&values[0], &values[1], 0);
    std::snprintf(text, sizeof text, "%d, %d", values[0], values[1]);
    PrintAnswer(answer.name, result, text);
  }

  // The only capability export here with three answers, so it is called directly instead of
  // through a table.
  if (plugin.SQLServerCompatible != nullptr) {
    int16_t values[3];
    Fill(values, 3);
    PhysResult result = plugin.SQLServerCompatible(&values[0], &values[1], &values[2], 0);
    std::snprintf(text, sizeof text, "%d, %d, %d", values[0], values[1], values[2]);
    PrintAnswer("SQLServerCompatible", result, text);
  } else {
    PrintMissing("SQLServerCompatible");
  }

  // The operations this server does not offer.
  if (plugin.SQLUseRecordLocking != nullptr) {
    // Called with zeros just to show the result code; there is no answer to print. Unlike the
    // exports above, these three are passed over silently when absent.
    PrintAnswer("SQLUseRecordLocking", plugin.SQLUseRecordLocking(0, 0), "(not offered)");
  }
  if (plugin.SQLUseFileLocking != nullptr) {
    PrintAnswer("SQLUseFileLocking", plugin.SQLUseFileLocking(0, 0), "(not offered)");
  }
  if (plugin.SQLChooseSQLTable != nullptr) {
    PrintAnswer("SQLChooseSQLTable", plugin.SQLChooseSQLTable(0, 0, 0, 0), "(not offered)");
  }

  // The export list macro expands the counting macro once for each export, adding 1 for a pointer
  // that is not null. The total of 48 in the message is plain text, so it must be changed together
  // with the list.
  int offered = 0;
#define TAMARIND_COUNT_EXPORT(name, slots, params) offered += plugin.name != nullptr;
  TAMARIND_HOST_EXPORTS(TAMARIND_COUNT_EXPORT)
#undef TAMARIND_COUNT_EXPORT
  std::printf("exports offered: %d of 48\n", offered);
  // Reached whatever the single calls returned: a nonzero result is printed but does not change
  // the exit status.
  return 0;
}

}  // namespace tamarind::host
