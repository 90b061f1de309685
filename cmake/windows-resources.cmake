# The Windows programs' resources (packaging/windows/kelvo.rc.in), compiled by
# MinGW's windres: the icon, drawn at build time from packaging/kelvo.svg
# (rsvg-convert) and packed into an .ico (icotool); the version; and the
# manifest (packaging/windows/kelvo.manifest.in). Only the MinGW build
# includes this file.
enable_language(RC)
find_program(KELVO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KELVO_ICOTOOL icotool REQUIRED)

set(KELVO_WINDOWS_RESOURCES ${CMAKE_BINARY_DIR}/windows-resources)
set(KELVO_ICON ${KELVO_WINDOWS_RESOURCES}/kelvo.ico)
# The sizes Explorer, the task bar and the Start menu ask for; the largest
# goes in as PNG, as Windows keeps it.
set(icon_pngs)
set(icon_commands)
foreach(size 16 24 32 48 64 256)
  set(png ${KELVO_WINDOWS_RESOURCES}/kelvo-${size}.png)
  list(APPEND icon_commands COMMAND ${KELVO_RSVG_CONVERT} -w ${size} -h ${size} -o ${png}
       ${CMAKE_SOURCE_DIR}/packaging/kelvo.svg)
  if(size EQUAL 256)
    list(APPEND icon_pngs --raw=${png})
  else()
    list(APPEND icon_pngs ${png})
  endif()
endforeach()
add_custom_command(OUTPUT ${KELVO_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVO_WINDOWS_RESOURCES}
  ${icon_commands}
  COMMAND ${KELVO_ICOTOOL} -c -o ${KELVO_ICON} ${icon_pngs}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/kelvo.svg VERBATIM)
add_custom_target(kelvo_windows_icon DEPENDS ${KELVO_ICON})

string(REPLACE "." "," version_commas "${PROJECT_VERSION},0")
set(KELVO_VERSION_COMMAS ${version_commas})
set(KELVO_VERSION_QUAD "${PROJECT_VERSION}.0")

# target: the program; exe: its file's name; description: what Explorer
# shows as its description.
function(kelvo_windows_resources target exe description)
  set(KELVO_TARGET ${target})
  set(KELVO_EXE ${exe})
  set(KELVO_DESCRIPTION ${description})
  set(KELVO_MANIFEST ${KELVO_WINDOWS_RESOURCES}/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/kelvo.manifest.in ${KELVO_MANIFEST} @ONLY)
  set(rc ${KELVO_WINDOWS_RESOURCES}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/kelvo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${KELVO_ICON};${KELVO_MANIFEST}")
  add_dependencies(${target} kelvo_windows_icon)
endfunction()

kelvo_windows_resources(kelvo-cli kelvo-cli.exe "Kelvo command line: servo configuration")
if(TARGET kelvo)
  kelvo_windows_resources(kelvo kelvo.exe "Kelvo: servo configuration")
endif()
