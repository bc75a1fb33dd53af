// The reference host's help: the program's usage with every command, and each command's own
// (`tamarind-host COMMAND --help`). Usage errors print the same texts on standard error.
#ifndef TAMARIND_TOOLS_HOST_USAGE_H_
#define TAMARIND_TOOLS_HOST_USAGE_H_

#include <cstdio>
#include <string>

namespace tamarind::host {

void PrintProgramUsage(std::FILE* out);
bool IsCommand(const std::string& name);
// False when there is no such command.
bool PrintCommandUsage(const std::string& command, std::FILE* out);

}  // namespace tamarind::host

#endif  // TAMARIND_TOOLS_HOST_USAGE_H_
