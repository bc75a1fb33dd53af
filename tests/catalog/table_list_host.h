// The host's side of a table name list in tests: its options record with marks in the words
// the plug-in must leave alone, and its two arrays with guard entries after them.
#ifndef TAMARIND_TESTS_CATALOG_TABLE_LIST_HOST_H_
#define TAMARIND_TESTS_CATALOG_TABLE_LIST_HOST_H_

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/table_list.h"
#include "tamarind/host_records.h"

namespace tamarind::testing {

using Names = std::vector<std::string>;

struct Kinds {
  int16_t tables, views, systemTables, synonyms, procedures;
};

// A host record with marks in the words the plug-in must not touch.
inline TableListOptions MakeOptions(Kinds kinds, const char* tablePattern = "",
                                    const char* ownerPattern = "") {
  TableListOptions options;
  std::memset(&options, 0x5A, sizeof options);
  options.listTables = kinds.tables;
  options.listViews = kinds.views;
  options.listSystemTables = kinds.systemTables;
  options.listSynonyms = kinds.synonyms;
  options.listProcedures = kinds.procedures;
  std::strcpy(options.tableNamePattern, tablePattern);
  std::strcpy(options.ownerPattern, ownerPattern);
  options.showOptionsDialog = 0;
  options.hostWord272 = 0x1272;
  options.hostWord274 = 0x1274;
  return options;
}

// The host's two arrays with guard entries after them that the plug-in must never write.
class HostList {
 public:
  static constexpr int kGuards = 3;

  explicit HostList(uint16_t maxCount)
      : maxCount_(maxCount), names_(maxCount + kGuards, Marker()), kinds_(maxCount + kGuards, -7) {}
  ~HostList() { Free(); }
  HostList(const HostList&) = delete;
  HostList& operator=(const HostList&) = delete;

  PhysResult Fetch(Connection* connection, TableListOptions& options, char* errorText) {
    Free();
    count_ = -1;
    return FetchTableNameList(connection, names_.data(), kinds_.data(), maxCount_, &count_,
                              &options, errorText);
  }
  void Free() {
    if (count_ > 0) FreeTableNameList(names_.data(), count_);
    count_ = 0;
  }

  int32_t count() const { return count_; }
  Names names() const {
    Names listed;
    for (int32_t i = 0; i < count_ && i < maxCount_; ++i) {
      listed.push_back(names_[i] != nullptr ? names_[i] : "<null>");
    }
    return listed;
  }
  Names sortedNames() const {
    Names listed = names();
    std::sort(listed.begin(), listed.end());
    return listed;
  }
  std::vector<int16_t> kinds() const {
    return std::vector<int16_t>(kinds_.begin(), kinds_.begin() + std::max(count_, 0));
  }
  // Every slot from `from` to maxCount is null, and the guards are untouched.
  bool SlotsNullFrom(int32_t from) const {
    for (int32_t i = from; i < maxCount_; ++i) {
      if (names_[i] != nullptr) return false;
    }
    return GuardsIntact();
  }
  bool GuardsIntact() const {
    for (int i = maxCount_; i < maxCount_ + kGuards; ++i) {
      if (names_[i] != Marker() || kinds_[i] != -7) return false;
    }
    return true;
  }

 private:
  static char* Marker() {
    static char marker[] = "guard";
    return marker;
  }

  uint16_t maxCount_;
  std::vector<char*> names_;
  std::vector<int16_t> kinds_;
  int32_t count_ = 0;
};

}  // namespace tamarind::testing

#endif  // TAMARIND_TESTS_CATALOG_TABLE_LIST_HOST_H_
