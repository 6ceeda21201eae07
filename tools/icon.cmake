# The desktop icon, drawn by the game's own code at the hicolor theme's sizes.
set(TOVRIN_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(TOVRIN_APP_ID org.tovrin.Tovrin)
set(TOVRIN_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
add_executable(tovrin_icon tools/icon/IconTool.cpp content/GameIcon.cpp)
target_compile_options(tovrin_icon PRIVATE ${TOVRIN_WARNINGS})
target_link_libraries(tovrin_icon PRIVATE tovrin_engine)
set(TOVRIN_ICON_FILES)
foreach(s ${TOVRIN_ICON_SIZES})
  list(APPEND TOVRIN_ICON_FILES ${TOVRIN_ICON_DIR}/${s}x${s}/apps/${TOVRIN_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${TOVRIN_ICON_FILES}
  COMMAND tovrin_icon ${TOVRIN_ICON_DIR} ${TOVRIN_APP_ID} ${TOVRIN_ICON_SIZES}
  DEPENDS tovrin_icon
  COMMENT "Drawing the desktop icons")
add_custom_target(tovrin_icons ALL DEPENDS ${TOVRIN_ICON_FILES})
