# The exports: the frame exports and the export list of the built library.
tamarind_add_test(plugin_test
  plugin/frame_exports_test.cpp
  plugin/export_list_test.cpp)
target_compile_definitions(plugin_test PRIVATE
  TAMARIND_MODULE_EN="$<TARGET_FILE:QRX4ODEN>"
  TAMARIND_EXPORT_MAP="${CMAKE_SOURCE_DIR}/src/plugin/exports.map")
