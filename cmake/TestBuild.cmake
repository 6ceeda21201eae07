# How the test executables build and in which order CTest starts them.

# Unity batches: each batch parses gtest, gmock and our headers once and compiles their
# templates once, which halves the sanitizer tree's biggest cost. Only scripts/test's
# sanitizer tree uses them; the plain tree builds each file alone, so a missing include
# still fails there. A name clash between two files of a batch (two file-local helpers
# of the same name) is no fault of either file: rename one, or keep the file out of the
# batches with set_source_files_properties(F PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON).
if(TOVRIN_UNITY_TESTS)
  set_target_properties(tovrin_engine_tests tovrin_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # Each shares a file-local helper's name with a file of its batch.
  set_source_files_properties(tests/game/SisterPilotTest.cpp tests/scenario/MenuScenarioTest.cpp
    TARGET_DIRECTORY tovrin_tests PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
