# The ODBC layer of the plug-in on real drivers.
tamarind_add_test(statement_holder_test odbc/statement_holder_test.cpp INTERPOSE)
tamarind_add_test(logon_test odbc/logon_test.cpp INTERPOSE)
tamarind_add_test(driver_traits_test odbc/driver_traits_test.cpp INTERPOSE)
tamarind_add_test(data_sources_test odbc/data_sources_test.cpp INTERPOSE)
tamarind_add_test(logon_drivers_test odbc/logon_drivers_test.cpp INTERPOSE)
tamarind_add_test(driver_facts_test odbc/driver_facts_test.cpp INTERPOSE)
tamarind_add_test(result_codes_test odbc/result_codes_test.cpp INTERPOSE)
