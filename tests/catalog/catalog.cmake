# The catalog on real drivers: data files, field and index information.
tamarind_add_test(catalog_test
  catalog/data_file_test.cpp
  catalog/field_info_test.cpp
  catalog/index_info_test.cpp
  catalog/field_info_drivers_test.cpp
  catalog/table_list_test.cpp
  catalog/table_list_options_test.cpp
  catalog/table_list_drivers_test.cpp
  INTERPOSE)
tamarind_add_test(proc_param_list_test catalog/proc_param_list_test.cpp)
