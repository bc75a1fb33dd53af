// Small helpers shared by the tests: a private temporary directory that is removed with
// everything in it, and scoped environment variables.
#ifndef TAMARIND_TESTS_SUPPORT_TEMP_DIR_H_
#define TAMARIND_TESTS_SUPPORT_TEMP_DIR_H_

#include <optional>
#include <string>
#include <vector>

namespace tamarind::testing {

class TempDir {
 public:
  TempDir();  // a new directory under $TMPDIR or /tmp
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes `content` into the file `name` (created or replaced) and returns its path.
  std::string Write(const std::string& name, const std::string& content) const;
  // Copies the file at `source` to `name` in this directory and returns the new path.
  std::string Copy(const std::string& source, const std::string& name) const;
  // Names of the entries of the directory, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

// Sets (or, with nullopt, unsets) an environment variable for the scope's life.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Names of the files in `directory` whose names start with `prefix`.
std::vector<std::string> FilesWithPrefix(const std::string& directory, const std::string& prefix);

}  // namespace tamarind::testing

#endif  // TAMARIND_TESTS_SUPPORT_TEMP_DIR_H_
