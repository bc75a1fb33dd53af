// Temporary files and the old "_l" file calls over POSIX descriptors. An HFILE is the file
// descriptor itself; every descriptor is opened close-on-exec so that no child process of the
// host inherits the plug-in's spool files.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace tamarind::platform {
namespace {

constexpr size_t kMaxPath = 260;  // MAX_PATH, terminator included
constexpr int kCreateAttempts = 100;

// Numbers for new temporary names. They start from an unpredictable value and are mixed
// again for each attempt, so that names cannot be guessed and planted in a shared
// directory beforehand (O_EXCL refuses such a file anyway; unpredictable names keep the
// retries few).
uint32_t NextTemporaryNumber() {
  static uint64_t state = 0;
  static bool seeded = false;
  if (!seeded) {
    if (getrandom(&state, sizeof state, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof state)) {
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      state = (static_cast<uint64_t>(now.tv_sec) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
              (static_cast<uint64_t>(getpid()) << 16);
    }
    seeded = true;
  }
  // splitmix64
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<uint32_t>(z);
}

// Writes path + separator + prefix + 8 hex digits + ".tmp" into `name` (kMaxPath bytes);
// false when it does not fit.
bool FormatTemporaryName(const char* path, const char* prefix, uint32_t number, char* name) {
  size_t pathLength = std::strlen(path);
  const char* separator = (pathLength > 0 && path[pathLength - 1] != '/') ? "/" : "";
  int length = std::snprintf(name, kMaxPath, "%s%s%s%08X.tmp", path, separator, prefix,
                             static_cast<unsigned>(number));
  return length > 0 && static_cast<size_t>(length) < kMaxPath;
}

}  // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  const char* directory = getenv("TMPDIR");
  if (directory == nullptr || directory[0] == '\0') directory = "/tmp";
  size_t length = std::strlen(directory);
  bool addSeparator = directory[length - 1] != '/';
  size_t total = length + (addSeparator ? 1 : 0);
  // Like Windows: when the buffer is too small, nothing is written and the size needed
  // (terminator included) is returned.
  if (buffer == nullptr || static_cast<size_t>(size) < total + 1) {
    return static_cast<DWORD>(total + 1);
  }
  std::memcpy(buffer, directory, length);
  if (addSeparator) buffer[length] = '/';
  buffer[total] = '\0';
  return static_cast<DWORD>(total);
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
  if (path == nullptr || tempFileName == nullptr) return 0;
  if (prefix == nullptr) prefix = "";
  // The name is built apart and copied only on success: callers may pass the same buffer as
  // path and result.
  char name[kMaxPath];
  if (unique != 0) {
    // Windows only forms the name then; the caller creates the file.
    if (!FormatTemporaryName(path, prefix, unique, name)) return 0;
    std::memcpy(tempFileName, name, std::strlen(name) + 1);
    return unique;
  }
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    uint32_t number = NextTemporaryNumber();
    if (number == 0) continue;  // 0 is the failure answer
    if (!FormatTemporaryName(path, prefix, number, name)) return 0;
    int fd;
    do {
      fd = open(name, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return 0;
    }
    // The umask may take bits from 0600; the plug-in must be able to write and read back its
    // own spool file, so the mode is set exactly.
    fchmod(fd, 0600);
    close(fd);
    std::memcpy(tempFileName, name, std::strlen(name) + 1);
    return number;
  }
  return 0;
}

HFILE _lopen(LPCSTR path, int mode) {
  if (path == nullptr) return HFILE_ERROR;
  int flags;
  switch (mode & 0x3) {  // the higher bits are Windows sharing modes, which have no meaning here
    case OF_READ:
      flags = O_RDONLY;
      break;
    case OF_WRITE:
      flags = O_WRONLY;
      break;
    case OF_READWRITE:
      flags = O_RDWR;
      break;
    default:
      return HFILE_ERROR;
  }
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return HFILE_ERROR;
  // Windows cannot open a directory as a file; Linux could (for reading), so refuse it here.
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return HFILE_ERROR;
  }
  return fd;
}

// Reads until `count` bytes, the end of the file or an error. An error makes the whole call
// fail even after a part was read: the caller cannot tell a short read from the end of the
// file otherwise.
UINT _lread(HFILE file, LPVOID buffer, UINT count) {
  if (count == 0) return 0;
  if (buffer == nullptr) return static_cast<UINT>(HFILE_ERROR);
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t got = read(file, bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return static_cast<UINT>(HFILE_ERROR);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<UINT>(done);
}

// Writes all `count` bytes or fails. A count of 0 writes nothing (16-bit Windows cut the file
// at the current position then; nothing here relies on that, and it would lose data).
UINT _lwrite(HFILE file, LPCSTR buffer, UINT count) {
  if (count == 0) return 0;
  if (buffer == nullptr) return static_cast<UINT>(HFILE_ERROR);
  size_t done = 0;
  while (done < count) {
    ssize_t put = write(file, buffer + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return static_cast<UINT>(HFILE_ERROR);
    }
    if (put == 0) return static_cast<UINT>(HFILE_ERROR);
    done += static_cast<size_t>(put);
  }
  return static_cast<UINT>(done);
}

BOOL TruncateFile(HFILE file, LONG length) {
  if (length < 0 || ftruncate(file, static_cast<off_t>(length)) != 0) return FALSE;
  return lseek(file, static_cast<off_t>(length), SEEK_SET) == static_cast<off_t>(length);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  int whence;
  switch (origin) {
    case FILE_BEGIN:
      whence = SEEK_SET;
      break;
    case FILE_CURRENT:
      whence = SEEK_CUR;
      break;
    case FILE_END:
      whence = SEEK_END;
      break;
    default:
      return HFILE_ERROR;
  }
  off_t before = lseek(file, 0, SEEK_CUR);
  if (before < 0) return HFILE_ERROR;
  off_t after = lseek(file, static_cast<off_t>(offset), whence);
  if (after < 0) return HFILE_ERROR;
  if (after > static_cast<off_t>(INT32_MAX)) {
    // The position cannot be answered in a LONG: stay where the file was.
    lseek(file, before, SEEK_SET);
    return HFILE_ERROR;
  }
  return static_cast<LONG>(after);
}

HFILE _lclose(HFILE file) {
  // On Linux the descriptor is released even when close reports EINTR; closing again could
  // close a descriptor opened meanwhile by someone else.
  if (close(file) != 0 && errno != EINTR) return HFILE_ERROR;
  return 0;
}

BOOL DeleteFileA(LPCSTR path) {
  if (path == nullptr) return 0;
  return unlink(path) == 0 ? 1 : 0;
}

}  // namespace tamarind::platform
