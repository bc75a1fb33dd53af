/*
 * Sorts the arguments into log-on options and the rest, replacing the caller's list only when
 * every option had its value.
 */
#include "logon_options.h"

namespace tamarind::host {

bool TakeLogOnOptions(Arguments* arguments, bool takesDsn, LogOnOptions* options,
                      std::string* error) {
  Arguments rest;
  for (size_t i = 0; i < arguments->size(); ++i) {
    const std::string& argument = (*arguments)[i];
    std::optional<std::string>* slot = nullptr;
    if (argument == "--user") {
      slot = &options->user;
    } else if (argument == "--password") {
      slot = &options->password;
    } else if (argument == "--dsn" && takesDsn) {
      slot = &options->dataSource;
    }
    // Anything unrecognised stays for the caller to judge, including --dsn when it is not taken.
    if (slot == nullptr) {
      rest.push_back(argument);
      continue;
    }
    // Whatever follows is the value, even another option's name.
    if (i + 1 >= arguments->size()) {
      *error = argument + " needs a value";
      return false;
    }
    *slot = (*arguments)[++i];
  }
  *arguments = std::move(rest);
  return true;
}

}  // namespace tamarind::host
