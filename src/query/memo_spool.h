// MemoSpool: the temporary file into which the long values (memo texts and pictures) of one
// memo column are copied while rows are read; the host gets a MemoRef (length and position)
// instead of the value and fetches it back through it. Values lie back to back in the file,
// in the order they were read.
#ifndef TAMARIND_QUERY_MEMO_SPOOL_H_
#define TAMARIND_QUERY_MEMO_SPOOL_H_

#include <cstdint>

#include "platform/platform.h"

namespace tamarind {

class MemoSpool {
 public:
  // With both a name and a directory, opens the existing file directory + separator + name.
  // Otherwise creates a new empty file with a unique name ("memo" prefix) in the temporary
  // directory, created so that no other file is ever opened or overwritten. A file that
  // cannot be made or opened leaves a spool whose every append and read answers 0.
  MemoSpool(const char* name, const char* directory);
  // Closes the file and deletes it.
  virtual ~MemoSpool();
  MemoSpool(const MemoSpool&) = delete;
  MemoSpool& operator=(const MemoSpool&) = delete;

  // Appends `count` bytes at the end of the file; *position receives where they start and
  // *written how many were written. Returns 1, or 0 (with *position 0 and *written 0) when
  // there is no file, count is 0 or nothing could be written.
  virtual int16_t Append(const void* bytes, uint32_t count, uint32_t* written, int32_t* position);
  // Cuts the file back to its first `length` bytes (the values appended before a failed
  // append, so that no part of a value is left in it); false when there is no file or the
  // file system refuses.
  bool Truncate(int32_t length);
  // Reads up to `count` bytes at `position` into `buffer`; *got receives how many. Returns 1,
  // or 0 when there is no file, the position cannot be reached or nothing was read.
  virtual int16_t Read(void* buffer, uint32_t count, int32_t position, uint32_t* got);

  // Where the last Append found the end of the file (its bytes, or any part of them that was
  // written before it failed, start there); -1 before the first.
  int32_t LastAppendEnd() const { return lastAppendEnd_; }

  const char* FilePath() const { return filePath_; }
  bool IsOpen() const { return fileHandle_ != HFILE_ERROR; }
  // True when the spool has no file because memory for its path ran short (any file it had
  // made is deleted already).
  bool OutOfMemory() const { return outOfMemory_; }

 private:
  HFILE fileHandle_ = HFILE_ERROR;
  int32_t defaultPosition_ = 0;  // the position an append that writes nothing reports
  int32_t lastAppendEnd_ = -1;
  char* filePath_ = nullptr;     // owned (plug-in allocator); null: nothing to delete
  bool outOfMemory_ = false;
};

// A new spool on a new temporary file, allocated with the plug-in allocator; null when the
// object or its path cannot be allocated (the caller answers 2). A file that cannot be made
// is not a failure here: the spool then answers 0 to everything. Destroy it with
// DeleteMemoSpool (null is ignored).
MemoSpool* NewMemoSpool();
void DeleteMemoSpool(MemoSpool* spool);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_MEMO_SPOOL_H_
