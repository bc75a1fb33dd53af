# Test support: temporary directories and environment scopes, the private ODBC
# configuration with its SQLite data sources, and the ODBC persona and fault layer.
add_library(tamarind_test_support STATIC
  support/temp_dir.cpp)
target_include_directories(tamarind_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tamarind_test_support PUBLIC tamarind_core GTest::gtest)

# The ODBC persona and fault layer: definitions of the ODBC functions that the test binary's
# calls reach first, forwarding to the driver manager.
add_library(tamarind_odbc_interposer OBJECT
  support/odbc_interposer.cpp)
target_include_directories(tamarind_odbc_interposer PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tamarind_odbc_interposer PUBLIC ODBC::ODBC ${CMAKE_DL_LIBS})
