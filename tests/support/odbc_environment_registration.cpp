// Registers the private ODBC configuration (odbc_environment.h) as a GoogleTest global
// environment. This file is linked into every test executable as an object file of its own
// (see support.cmake), not taken from the archive, because nothing refers to it.
#include <gtest/gtest.h>

#include "support/odbc_environment.h"

namespace tamarind::testing {
namespace {

class OdbcEnvironment : public ::testing::Environment {
 public:
  // Before the first test; not when the tests are only listed (test discovery), so listing
  // leaves no directory behind.
  void SetUp() override { TestOdbc(); }
};

// GoogleTest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const kOdbcEnvironment =
    ::testing::AddGlobalTestEnvironment(new OdbcEnvironment);

}  // namespace
}  // namespace tamarind::testing
