// A Connection made by the plug-in's own log-on, for tests of everything that works on one;
// logged off at the end of the scope.
#ifndef TAMARIND_TESTS_SUPPORT_PLUGIN_CONNECTION_H_
#define TAMARIND_TESTS_SUPPORT_PLUGIN_CONNECTION_H_

#include <cstring>
#include <string>

#include "odbc/connection.h"
#include "odbc/logon.h"
#include "support/odbc_environment.h"

namespace tamarind::testing {

class PluginConnection {
 public:
  // Logs on to `dataSource` through the driver connect (no password buffer).
  explicit PluginConnection(const std::string& dataSource, const std::string& user = "") {
    TestOdbc();
    LogOnInfo info;
    std::memset(&info, 0, sizeof info);
    std::strncpy(info.dataSourceName, dataSource.c_str(), sizeof info.dataSourceName - 1);
    std::strncpy(info.userId, user.c_str(), sizeof info.userId - 1);
    result_ = LogOn(&info, &connection_, nullptr, 0, errorText_);
  }
  ~PluginConnection() { LogOff(connection_); }
  PluginConnection(const PluginConnection&) = delete;
  PluginConnection& operator=(const PluginConnection&) = delete;

  bool ok() const { return result_ == 0 && connection_ != nullptr; }
  const char* error() const { return errorText_; }
  Connection* get() const { return connection_; }
  Connection* operator->() const { return connection_; }

 private:
  Connection* connection_ = nullptr;
  PhysResult result_ = -1;
  char errorText_[256] = "";
};

}  // namespace tamarind::testing

#endif  // TAMARIND_TESTS_SUPPORT_PLUGIN_CONNECTION_H_
