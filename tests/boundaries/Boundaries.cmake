# The layers, checked by the compiler: game and content code (and the app, tools and
# tests that are built like them) see the engine's public headers only. Each case below
# is a one-line source built with the game library's usage requirements, outside the
# normal build; its test builds it and passes only on the refusal it names. The control
# builds every public engine header the same way, so a refusal is never a broken set-up
# (and a public header that leaks SDL, GL or an engine-internal header fails it).
set(TOVRIN_BOUNDARY_CASES
  # name               source                      the refusal expected
  engine_detail        IncludesEngineDetail.cpp    "engine-internal header: game and content code"
  sdl                  IncludesSdl.cpp             "SDL\\.h: No such file|'SDL\\.h' file not found"
  sdl_system           IncludesSdlFromSystem.cpp   "<SDL2/SDL\\.h> is the engine's own dependency"
  gl                   IncludesGl.cpp              "<epoxy/gl\\.h> is the engine's own dependency"
  sqlite               IncludesSqlite.cpp          "<sqlite3\\.h> is the engine's own dependency"
  bullet               IncludesBullet.cpp          "btBulletDynamicsCommon\\.h: No such file|'btBulletDynamicsCommon\\.h' file not found"
)

function(tovrin_boundary_target name)
  add_library(boundary_${name} OBJECT EXCLUDE_FROM_ALL ${ARGN})
  target_link_libraries(boundary_${name} PRIVATE tovrin_game)
endfunction()

function(tovrin_boundary_test name)
  add_test(NAME boundary.${name}
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target boundary_${name})
  # One build at a time in the tree: concurrent builds would race on its logs.
  set_tests_properties(boundary.${name} PROPERTIES RESOURCE_LOCK tovrin_build_tree TIMEOUT 300 ${ARGN})
endfunction()

file(GLOB_RECURSE ENGINE_PUBLIC_HEADERS CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/engine/*.h)
list(FILTER ENGINE_PUBLIC_HEADERS EXCLUDE REGEX "/detail/")
set(public_headers_source "// Every public engine header, as game code sees them (tests/boundaries/Boundaries.cmake).\n")
foreach(h ${ENGINE_PUBLIC_HEADERS})
  string(APPEND public_headers_source "#include \"${h}\"\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/boundaries/EnginePublicHeaders.cpp CONTENT "${public_headers_source}")
tovrin_boundary_target(public_headers ${CMAKE_BINARY_DIR}/boundaries/EnginePublicHeaders.cpp)
tovrin_boundary_test(public_headers)

list(LENGTH TOVRIN_BOUNDARY_CASES n)
foreach(i RANGE 0 ${n} 3)
  if(i EQUAL n)
    break()
  endif()
  math(EXPR j "${i} + 1")
  math(EXPR k "${i} + 2")
  list(GET TOVRIN_BOUNDARY_CASES ${i} name)
  list(GET TOVRIN_BOUNDARY_CASES ${j} source)
  list(GET TOVRIN_BOUNDARY_CASES ${k} refusal)
  tovrin_boundary_target(${name} ${CMAKE_CURRENT_LIST_DIR}/${source})
  tovrin_boundary_test(${name} PASS_REGULAR_EXPRESSION "${refusal}")
endforeach()
