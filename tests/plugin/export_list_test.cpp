// The library exports exactly the names of its export list, each of them a name of the host
// interface, and the language resource module exports only what the plug-in looks up.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <set>
#include <string>

#include "tamarind/host_records.h"

namespace {

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  std::string command = "nm -D --defined-only '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    // "address type name": keep the name of every symbol the library defines.
    char address[64], type[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
  }
  pclose(pipe);
  return names;
}

std::set<std::string> ExportListNames() {
  std::ifstream map(TAMARIND_EXPORT_MAP);
  std::string text((std::istreambuf_iterator<char>(map)), std::istreambuf_iterator<char>());
  std::string global = text.substr(text.find("global:"), text.find("local:") - text.find("global:"));
  // One "Name;" per line between "global:" and "local:".
  std::set<std::string> names;
  std::istringstream lines(global.substr(std::strlen("global:")));
  std::string line;
  while (std::getline(lines, line)) {
    size_t begin = line.find_first_not_of(" \t");
    size_t end = line.find(';');
    if (begin != std::string::npos && end != std::string::npos && end > begin) {
      names.insert(line.substr(begin, end - begin));
    }
  }
  return names;
}

std::set<std::string> HostInterfaceNames() {
  std::set<std::string> names;
#define TAMARIND_NAME(name, slots, params) names.insert(#name);
  TAMARIND_HOST_EXPORTS(TAMARIND_NAME)
#undef TAMARIND_NAME
  return names;
}

TEST(ExportList, HostInterfaceHasFortyEightNames) {
  EXPECT_EQ(HostInterfaceNames().size(), 48u);
}

TEST(ExportList, LibraryExportsExactlyTheListedHostNames) {
  std::set<std::string> exported = DefinedDynamicSymbols(TAMARIND_PLUGIN_PATH);
  std::set<std::string> listed = ExportListNames();
  std::set<std::string> host = HostInterfaceNames();
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(exported, listed);
  for (const std::string& name : listed) EXPECT_TRUE(host.count(name)) << name;
}

TEST(ExportList, LanguageModuleExportsOnlyItsVersionAndTable) {
  std::set<std::string> expected = {"GetResDllVersion", "TamarindResourceTable"};
  EXPECT_EQ(DefinedDynamicSymbols(TAMARIND_MODULE_EN), expected);
}

}  // namespace
