# The presets shipped with Kelvo (packaging/presets/*.svo: the window's
# defaults for an ordinary servo and for a gyro servo), copied where the
# programs of the build folder find them, as an installed Kelvo finds its
# own (session/preset_folders.h): build/share/kelvo/presets/ beside
# build/bin/, and presets\ beside kelvo.exe in the Windows build. Installed
# into share/kelvo/presets/ (the Debian package, cmake/packaging.cmake) and
# into the ZIP's presets\ (cmake/package-windows.cmake).
file(GLOB KELVO_SHIPPED_PRESETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/presets/*.svo)
if(WIN32)
  set(KELVO_BUILD_PRESETS_DIR ${CMAKE_BINARY_DIR}/bin/presets)
else()
  set(KELVO_BUILD_PRESETS_DIR ${CMAKE_BINARY_DIR}/share/kelvo/presets)
endif()
set(copied_presets)
foreach(preset ${KELVO_SHIPPED_PRESETS})
  get_filename_component(name ${preset} NAME)
  add_custom_command(OUTPUT ${KELVO_BUILD_PRESETS_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVO_BUILD_PRESETS_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${preset} ${KELVO_BUILD_PRESETS_DIR}/${name}
    DEPENDS ${preset} VERBATIM)
  list(APPEND copied_presets ${KELVO_BUILD_PRESETS_DIR}/${name})
endforeach()
add_custom_target(kelvo_shipped_presets ALL DEPENDS ${copied_presets})
