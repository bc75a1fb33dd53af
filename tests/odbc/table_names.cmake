# Splitting, quoting and recognising table and procedure names.
tamarind_add_test(table_names_test odbc/table_names_test.cpp)
