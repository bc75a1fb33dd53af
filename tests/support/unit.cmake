# Unit tests of the plug-in's own support code: the allocator, the text conversions, the
# calendar and the bounded text copies.
tamarind_add_test(support_unit_test
  support/memory_test.cpp
  support/text_number_test.cpp
  support/calendar_test.cpp
  support/bounded_text_test.cpp)
