# Unit tests of the plug-in's own support code: the allocator and the text conversions.
tamarind_add_test(support_unit_test
  support/memory_test.cpp
  support/text_number_test.cpp)
