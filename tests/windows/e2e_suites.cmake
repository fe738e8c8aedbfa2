# The test support under Wine: its private ports folder goes with the process that made it.
add_executable(win_ports_dir_probe ${PROJECT_SOURCE_DIR}/tests/support/ports_dir_probe.cpp)
target_include_directories(win_ports_dir_probe PRIVATE ${PROJECT_SOURCE_DIR})
add_test(NAME win_support_ports_dir_removed
         COMMAND ${PROJECT_SOURCE_DIR}/tests/support/ports-dir-gone --wine
                 $<TARGET_FILE:win_ports_dir_probe>)
set_tests_properties(win_support_ports_dir_removed PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
  ENVIRONMENT "WINEPREFIX=${ZQV_WINE_PREFIX}")
