# Whole host flows through the exports with one allocation or one ODBC call failing at every
# position in turn.
tamarind_add_test(failure_sweep_test sweeps/failure_sweep_test.cpp
  sweeps/sweep_regressions_test.cpp INTERPOSE)
