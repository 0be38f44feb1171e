# Faults from outside, driven through a pseudo-terminal: signals, the
# shell's death, resizes, floods, a large paste and a hang-up.
if(NOT ZCG_TESTS)
  return()
endif()

add_library(zcg_steps zcg_steps.cpp)
target_link_libraries(zcg_steps PUBLIC zcg_under_test GTest::gtest)

zcg_add_tests(terminal_fault_tests
  SOURCES fault_test.cpp
  LIBS zcg_steps)
