# The sanitizer tree of scripts/test builds faster than a plain one. The plain tree builds
# each file alone and as it is, so a missing include still fails there.

# Unity batches: each batch parses gtest, gmock and our headers once and compiles their
# templates once, which halves the sanitizer tree's biggest cost. A name clash between two
# files of a batch (two file-local helpers of the same name) is no fault of either file:
# rename one, or keep the file out of the batches with
# set_source_files_properties(F PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON).
if(TOVRIN_UNITY_TESTS)
  set_target_properties(tovrin_engine_tests tovrin_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # A fixture in a file's unnamed namespace is fine; GCC only warns about it because the
  # batch includes the file.
  target_compile_options(tovrin_engine_tests PRIVATE -Wno-subobject-linkage)
  target_compile_options(tovrin_tests PRIVATE -Wno-subobject-linkage)
  # Each shares a file-local helper's name with a file of its batch.
  set_source_files_properties(tests/game/SisterPilotTest.cpp tests/scenario/MenuScenarioTest.cpp
    TARGET_DIRECTORY tovrin_tests PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()

# Precompiled standard, JSON and GLM headers for the engine, game and content files, which
# include most of them anyway.
option(TOVRIN_PCH "Precompile the common headers of the engine, game and content (the sanitizer tree of scripts/test)" OFF)
if(TOVRIN_PCH)
  foreach(t tovrin_engine tovrin_game tovrin_content)
    target_precompile_headers(${t} PRIVATE <string> <vector> <algorithm> <cmath> <memory> <functional> <map>
      <filesystem> <nlohmann/json.hpp> <glm/glm.hpp>)
  endforeach()
endif()
