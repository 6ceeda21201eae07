# The settings store's kill test at scale: tools/kill-prefs runs the real game
# on a script of commits and SIGKILLs it at random moments. CTest runs a short
# round; a long one is `tools/kill-prefs --kills 1000`.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME kill_prefs.short
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/kill-prefs --exe $<TARGET_FILE:tovrin> --kills 25 --seed 25)
  set_tests_properties(kill_prefs.short PROPERTIES TIMEOUT 300)
endif()
