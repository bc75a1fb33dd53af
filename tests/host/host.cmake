# The plug-in loaded by file name, and the reference host.
tamarind_add_test(host_test host/host_test.cpp)
target_compile_definitions(host_test PRIVATE
  TAMARIND_TEST_MODULE_DE="$<TARGET_FILE:QRX4ODDE_test>")
