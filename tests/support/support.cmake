# Test support: temporary directories and environment scopes, the private ODBC
# configuration with its SQLite data sources, and the ODBC persona and fault layer.
add_library(tamarind_test_support STATIC
  support/temp_dir.cpp
  support/fixture_database.cpp
  support/odbc_environment.cpp
  support/raw_connection.cpp
  support/report_flow.cpp)
target_include_directories(tamarind_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tamarind_test_support PUBLIC tamarind_core GTest::gtest ODBC::ODBC
  ${CMAKE_DL_LIBS})

# The registration of the private ODBC configuration as a GoogleTest environment. Nothing refers
# to it, so taken from the archive it would be left out; its object file is added to every
# executable that links tamarind_test_support instead.
add_library(tamarind_test_odbc_environment OBJECT
  support/odbc_environment_registration.cpp)
target_include_directories(tamarind_test_odbc_environment PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tamarind_test_odbc_environment PRIVATE GTest::gtest)
target_sources(tamarind_test_support INTERFACE
  $<TARGET_OBJECTS:tamarind_test_odbc_environment>)

# The ODBC persona and fault layer: definitions of the ODBC functions that the test binary's
# calls reach first, forwarding to the driver manager. Linked as object files, so every
# definition is in the executable whether or not the test itself calls it; hidden, so none is
# exported (see odbc_interposer.h).
add_library(tamarind_odbc_interposer OBJECT
  support/odbc_layer.cpp
  support/odbc_interposer.cpp
  support/odbc_interposer_statement.cpp)
target_include_directories(tamarind_odbc_interposer PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tamarind_odbc_interposer PUBLIC ODBC::ODBC ${CMAKE_DL_LIBS})
set_target_properties(tamarind_odbc_interposer PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

tamarind_add_test(odbc_interposer_test support/odbc_interposer_test.cpp INTERPOSE)
tamarind_add_test(odbc_environment_test support/odbc_environment_test.cpp INTERPOSE)
