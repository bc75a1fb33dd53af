/*
 * Walks the described fields in order and grows a zeroed block by one entry for each field whose
 * host type can be a key. Each entry owns a separately allocated array holding its field number,
 * so freeing releases those arrays before the entries and the block. The field record must be
 * filled beforehand, because its host types decide what is indexed.
 */
#include "catalog/index_info.h"

#include <cstring>

#include "catalog/data_file.h"
#include "odbc/result_codes.h"
#include "support/memory.h"

namespace tamarind {
namespace {

// Long values (short strings, memos, pictures) are never keys.
bool IsLongValue(int16_t hostType) {
  return hostType == kHostShortString || hostType == kHostMemo || hostType == kHostBlob;
}

// Appends an index on field `fieldNumber`; the constant words are what the host expects of
// a plain one-field index. Returns 0 or 2.
PhysResult AddSingleFieldIndex(IndexInfo* info, int16_t fieldNumber) {
  // Both allocations come before any change to info, so a shortage of memory leaves the earlier
  // entries intact and still freeable.
  auto* grown = AllocateArray<IndexDescriptor>(info->indexCount + 1u);
  if (grown == nullptr) return kPhysOutOfMemory;
  auto* keyFields = AllocateArray<int16_t>(1);
  if (keyFields == nullptr) {
    Release(grown);
    return kPhysOutOfMemory;
  }
  keyFields[0] = fieldNumber;
  IndexDescriptor entry = {};
  entry.word0 = 0;
  entry.keyFieldCount = 1;
  entry.keyFields = keyFields;
  entry.word16 = 1;
  entry.word18 = 1;
  entry.word28 = 1;
  entry.word30 = 1;
  if (info->indexCount > 0) {
    // The byte copy carries the keyFields pointers into the new array, so only the old entry array
    // is released here.
    std::memcpy(grown, info->indexes, info->indexCount * sizeof(IndexDescriptor));
    Release(info->indexes);
  }
  grown[info->indexCount] = entry;
  info->indexes = grown;
  ++info->indexCount;
  return kPhysSuccess;
}

}  // namespace

PhysResult FetchDataFileIndexInfo(const DataFile& dataFile, const DataFileInfo& info,
                                  IndexInfo** out) {
  *out = static_cast<IndexInfo*>(AllocateZeroed(kIndexInfoBlockSize));
  if (*out == nullptr) return kPhysOutOfMemory;
  if (dataFile.fileKind == kFileKindProcedure) return kPhysSuccess;
  for (uint16_t i = 0; i < info.fieldCount; ++i) {
    if (IsLongValue(info.fields[i].hostType)) continue;
    // Field numbers are zero-based positions in info.fields: with a memo second of three fields,
    // the entries get 0 and 2.
    if (AddSingleFieldIndex(*out, static_cast<int16_t>(i)) != kPhysSuccess) return kPhysCannotDo;
  }
  return kPhysSuccess;
}

void FreeDataFileIndexInfo(IndexInfo** info) {
  if (info == nullptr || *info == nullptr) return;
  IndexInfo* block = *info;
  for (uint16_t i = 0; i < block->indexCount; ++i) {
    Release(block->indexes[i].keyFields);
    block->indexes[i].keyFields = nullptr;
  }
  Release(block->indexes);
  Release(block);
  *info = nullptr;
}

}  // namespace tamarind
