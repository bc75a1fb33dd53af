// tamarind-host: the reference host. It loads the plug-in by file name, resolves its exports
// by name and drives them in the order the report writer does, so that the plug-in can be
// used and checked without the real host.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "plugin_library.h"

namespace {

void PrintUsage() {
  std::fprintf(stderr,
               "usage: tamarind-host [--library PATH] COMMAND\n"
               "commands:\n"
               "  info [LIBRARY]   initialise the plug-in, print its version and capabilities\n"
               "The library defaults to libtamarind_odbc.so next to this program.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string library;
  int next = 1;
  while (next < argc && std::strncmp(argv[next], "--", 2) == 0) {
    if (std::strcmp(argv[next], "--library") == 0 && next + 1 < argc) {
      library = argv[next + 1];
      next += 2;
    } else if (std::strcmp(argv[next], "--help") == 0) {
      PrintUsage();
      return 0;
    } else {
      std::fprintf(stderr, "tamarind-host: unknown option %s\n", argv[next]);
      PrintUsage();
      return 2;
    }
  }
  if (next >= argc) {
    PrintUsage();
    return 2;
  }
  std::string command = argv[next++];
  if (command == "info" && next < argc && library.empty()) library = argv[next++];
  if (next < argc) {
    std::fprintf(stderr, "tamarind-host: unexpected argument %s\n", argv[next]);
    return 2;
  }
  if (library.empty()) library = tamarind::host::DefaultPluginPath(argv[0]);

  tamarind::host::PluginLibrary plugin(library);
  if (!plugin.Loaded()) {
    std::fprintf(stderr, "tamarind-host: %s\n", plugin.Error().c_str());
    return 1;
  }
  if (command == "info") return tamarind::host::RunInfo(plugin);
  std::fprintf(stderr, "tamarind-host: unknown command %s\n", command.c_str());
  PrintUsage();
  return 2;
}
