// The state a query leaves on each of its data files for reading: which result columns go
// where in the host's two record buffers, the memo spools, the row limit and the lookup key.
#ifndef TAMARIND_QUERY_QUERY_STATE_H_
#define TAMARIND_QUERY_QUERY_STATE_H_

#include <cstdint>

#include "query/parameter_list.h"
#include "tamarind/host_records.h"

namespace tamarind {

struct DataFile;
class MemoSpool;

// One column of the result set and where its value goes.
struct ColumnBinding {
  uint16_t columnNumber;  // 1-based, over the whole SELECT list of all tables
  uint16_t fieldNumber;   // 1-based index in the table's FieldDescriptor array
  uint16_t bufferOffset;  // recurringOffset, or flatOffset for a flat binding
  uint16_t valueLength;   // hostLength, or columnSize + 1 for a flat binding
  uint16_t hostType;
  int16_t sqlType;
  uint16_t columnSize;
};

// A memo text or a picture: its value is spooled and its field gets a MemoRef.
inline bool IsMemoType(int16_t hostType) {
  return hostType == kHostMemo || hostType == kHostBlob;
}

// Owned by the data file (DataFile::queryState); created by PrepareQueryState, released by
// ReleaseQueryState with everything it owns, spool files included.
struct QueryState {
  uint16_t bindingCount = 0;          // entries of bindings and of memoSpools
  ColumnBinding* bindings = nullptr;  // recurring columns, in SELECT-list order
  uint16_t flatBindingCount = 0;
  ColumnBinding* flatBindings = nullptr;  // flat columns, for the last table only
  MemoSpool** memoSpools = nullptr;       // entry k belongs to bindings[k]; null if no memo
  char* lookupPrefix = nullptr;           // 255 bytes: qualifier "." quoted key column
  FieldDescriptor* lookupKeyField = nullptr;  // 32-byte copy, name and word 8 null
  // Lookup mode: owned copies of the query's bound parameters (the date and timestamp values
  // of its selection), numbered by their markers in the saved statement; a lookup binds them
  // again, since the query's own list is released when the query call ends.
  ParameterList lookupParameters;
  // The receive area of memo chunks (kMemoChunkAreaSize bytes, read_forms.h), made at the
  // first memo value read through the data file and kept with the state.
  uint8_t* memoChunk = nullptr;
  // The reads of the bindings on the block path (read_forms::BlockRead, block_fetch.h): the
  // recurring bindings' first, then the flat ones'; valid for the row block `readsBlock` only.
  void* blockReads = nullptr;
  const void* readsBlock = nullptr;
  uint32_t recordsDelivered = 0;
  int32_t maxRecords = 0;  // the profile limit; 0 or negative: none
  uint16_t estimatedCount = 0;
  uint16_t fieldCount = 0;  // copy of DataFileInfo::fieldCount
  // Sizes the arrays were allocated with; a later query with larger counts re-sizes them.
  uint16_t bindingCapacity = 0;
  uint16_t flatBindingCapacity = 0;
};

// Creates the data file's QueryState when it has none, sets its counts from the info
// (recurringFieldCount, flatFieldCount, fieldCount; estimatedCount 0) and makes sure its
// arrays hold that many entries; every spool slot becomes empty (a spool still held from an
// earlier query is destroyed, not forgotten). Returns 0, or 2 with the state released.
PhysResult PrepareQueryState(DataFile* dataFile, const DataFileInfo& info);

// Releases the data file's QueryState with its spools (closing and deleting their files),
// arrays, lookup texts and lookup parameters; nothing when it has none.
void ReleaseQueryState(DataFile* dataFile);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_QUERY_STATE_H_
