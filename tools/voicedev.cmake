# The speech recognizer's development set (tools/VoiceDevSet.cpp): not part of the
# build's default targets nor of the tests; build it with --target tovrin_voicedev.
add_executable(tovrin_voicedev EXCLUDE_FROM_ALL tools/VoiceDevSet.cpp)
target_compile_options(tovrin_voicedev PRIVATE ${TOVRIN_WARNINGS})
target_link_libraries(tovrin_voicedev PRIVATE tovrin_game tovrin_engine)
