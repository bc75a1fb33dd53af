# The catalog on real drivers: data files, field and index information.
tamarind_add_test(catalog_test
  catalog/data_file_test.cpp
  catalog/field_info_test.cpp
  catalog/index_info_test.cpp
  INTERPOSE)
