# The language resource module and the string loader.
# Test language resource modules, built from the plug-in's own module source: one with
# translated strings that the plug-in accepts, one that reports a version it must reject.
tamarind_language_module_for_tests(QRX4ODDE_test 0x03000000
  "${CMAKE_CURRENT_SOURCE_DIR}/resources/fixtures/strings_de.inc")
tamarind_language_module_for_tests(QRX4ODFR_test 0x02000000 "resources/strings.inc")
add_dependencies(tamarind_test_modules QRX4ODDE_test QRX4ODFR_test QRX4ODEN)

tamarind_add_test(resource_module_test resources/resource_module_test.cpp)
target_compile_definitions(resource_module_test PRIVATE
  TAMARIND_TEST_MODULE_DE="$<TARGET_FILE:QRX4ODDE_test>"
  TAMARIND_TEST_MODULE_FR="$<TARGET_FILE:QRX4ODFR_test>"
  TAMARIND_MODULE_EN="$<TARGET_FILE:QRX4ODEN>")

# The shipped language resource modules against the plug-in's own tables, and the German
# module chosen through the user's language in the reference host.
tamarind_add_test(language_module_test resources/language_module_test.cpp host/host_runner.cpp)
add_dependencies(tamarind_test_modules QRX4ODDE)
target_compile_definitions(language_module_test PRIVATE
  TAMARIND_MODULE_DE="$<TARGET_FILE:QRX4ODDE>")

# The named string ids against the string table.
tamarind_add_test(string_ids_test resources/string_ids_test.cpp)
