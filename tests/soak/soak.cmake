# The soak (scripts/reliability runs it; not a CTest test): whole report runs in one process
# through the plug-in loaded by file name.
add_executable(tamarind-soak soak/soak_main.cpp ${CMAKE_SOURCE_DIR}/tools/host/plugin_library.cpp)
target_link_libraries(tamarind-soak PRIVATE tamarind_test_support ${CMAKE_DL_LIBS})
target_include_directories(tamarind-soak PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
  ${CMAKE_SOURCE_DIR}/tools/host ${CMAKE_SOURCE_DIR}/include)
target_compile_definitions(tamarind-soak PRIVATE ${TAMARIND_TEST_DEFINITIONS})
add_dependencies(tamarind-soak tamarind_odbc)
