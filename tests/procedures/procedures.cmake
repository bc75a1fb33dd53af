# The stored-procedure parameter list and its value texts.
tamarind_add_test(proc_param_list_test procedures/proc_param_list_test.cpp)
