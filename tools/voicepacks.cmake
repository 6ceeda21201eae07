# The sister's voice packs, generated at build time from the lines the game can
# say (tovrin_lines) by espeak-ng (tovrin_voicegen), one pack per command so the
# four run in parallel; nothing is remade while its inputs are unchanged.
# Also links the speech recognizer into the game when pocketsphinx is installed.

pkg_check_modules(POCKETSPHINX pocketsphinx)
if(POCKETSPHINX_FOUND)
  pkg_get_variable(POCKETSPHINX_MODELDIR pocketsphinx modeldir)
  if(NOT POCKETSPHINX_MODELDIR)
    set(POCKETSPHINX_MODELDIR /usr/share/pocketsphinx/model)
  endif()
  # The recognizer is the game's own (game/voice/PhraseRecognizer.cpp): nothing above
  # the game sees pocketsphinx's headers, the final links take its library.
  target_compile_definitions(tovrin_game PRIVATE TOVRIN_HAVE_POCKETSPHINX=1
    TOVRIN_POCKETSPHINX_MODELDIR="${POCKETSPHINX_MODELDIR}")
  # Debian's .pc names an include folder that the package does not ship: keep the real ones.
  set(ps_includes)
  foreach(d ${POCKETSPHINX_INCLUDE_DIRS})
    if(EXISTS ${d})
      list(APPEND ps_includes ${d})
    endif()
  endforeach()
  target_include_directories(tovrin_game SYSTEM PRIVATE ${ps_includes})
  target_link_libraries(tovrin_game PRIVATE ${POCKETSPHINX_LINK_LIBRARIES})
  foreach(lib ${POCKETSPHINX_LINK_LIBRARIES})
    target_link_libraries(tovrin_game INTERFACE $<LINK_ONLY:${lib}>)
  endforeach()
endif()

add_executable(tovrin_lines tools/ListSisterLines.cpp)
target_compile_options(tovrin_lines PRIVATE ${TOVRIN_WARNINGS})
# The catalogue is game code alone: linking it without content keeps the game from
# coming to need content's symbols.
target_link_libraries(tovrin_lines PRIVATE tovrin_game tovrin_engine)

if(ESPEAK_LIBRARY)
  add_executable(tovrin_voicegen tools/VoicePackGen.cpp)
  target_compile_options(tovrin_voicegen PRIVATE ${TOVRIN_WARNINGS})
  target_link_libraries(tovrin_voicegen PRIVATE tovrin_engine)
  # The generator runs at build time in the sanitizer build too; keep it quiet there.
  set(VOICE_ENV ASAN_OPTIONS=detect_leaks=0)

  set(VOICE_DIR ${CMAKE_BINARY_DIR}/generated/voice)
  set(VOICE_LINES ${VOICE_DIR}/lines.json)
  add_custom_command(OUTPUT ${VOICE_LINES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VOICE_DIR}
    COMMAND ${CMAKE_COMMAND} -E env ${VOICE_ENV} $<TARGET_FILE:tovrin_lines> ${VOICE_LINES}
    DEPENDS tovrin_lines
    COMMENT "Listing the sister's lines" VERBATIM)
  set(VOICE_MANIFESTS)
  foreach(pack cheerful shy bossy sleepy)
    add_custom_command(OUTPUT ${VOICE_DIR}/${pack}/manifest.json
      COMMAND ${CMAKE_COMMAND} -E env ${VOICE_ENV} $<TARGET_FILE:tovrin_voicegen> ${VOICE_LINES} ${VOICE_DIR}/${pack} ${pack}
      DEPENDS tovrin_voicegen ${VOICE_LINES}
      COMMENT "Voice pack ${pack}" VERBATIM)
    list(APPEND VOICE_MANIFESTS ${VOICE_DIR}/${pack}/manifest.json)
  endforeach()
  add_custom_target(voice_packs ALL DEPENDS ${VOICE_MANIFESTS})
  add_dependencies(tovrin voice_packs)
endif()
