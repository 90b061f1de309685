# The Windows packages, from one set of files: the ZIP (the portable copy),
#   cmake --build build-win --target package
# and the installer, kelvo-<version>-windows-x86_64-setup.exe beside it,
#   cmake --build build-win --target installer
# (packaging/windows/kelvo.nsi.in, made by Debian's makensis). Both hold
# kelvo.exe (where the window is built) and kelvo-cli.exe, the shipped presets
# in presets\, README.txt (what
# a Windows user needs to know: packaging/windows/README.txt), LICENSE.txt,
# and in licences\ Qt's LGPL-3 with the GPL-3 it builds on, the third-party
# notices (packaging/windows/THIRD-PARTY-NOTICES.txt) and where the sources
# are and how to link Kelvo against another Qt (RELINKING.txt). Only the
# MinGW build includes this file. The programs carry their C++ runtime
# inside (-static), and kelvo.exe the static Qt of scripts/build-qt-mingw.sh
# with Qt's Chinese texts, so nothing else needs to go beside them. (A
# kelvo.exe built against a shared Qt, as MSYS2's, needs windeployqt's DLLs
# beside it instead.)
install(TARGETS kelvo-cli RUNTIME DESTINATION . COMPONENT kelvo_windows)
if(TARGET kelvo)
  install(TARGETS kelvo RUNTIME DESTINATION . COMPONENT kelvo_windows)
endif()

# Debian's copies of the GNU licences (base-files).
set(KELVO_LICENCE_TEXTS /usr/share/common-licenses CACHE PATH "The folder of the GNU licences' texts")
set(KELVO_WINDOWS_DOCS ${CMAKE_BINARY_DIR}/windows-docs)

# A text file with Windows' line ends, @VARIABLES@ filled when configure is
# TRUE; remade when its source changes.
function(kelvo_windows_text source destination configure)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "${source} is missing: the Windows packages need it")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  if(configure)
    string(CONFIGURE "${text}" text @ONLY)
  endif()
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${destination}.new "${text}")
  file(COPY_FILE ${destination}.new ${destination} ONLY_IF_DIFFERENT)
  file(REMOVE ${destination}.new)
endfunction()

# What RELINKING.txt says of the Qt inside: its version, and the Debian
# source and options scripts/build-qt-mingw.sh built it from.
set(KELVO_QT_VERSION "(none: this build has no window)")
set(KELVO_QT_DEBIAN_VERSION "unknown")
set(KELVO_QT_RECIPE "unknown: this Qt was not made by scripts/build-qt-mingw.sh")
if(TARGET kelvo)
  set(KELVO_QT_VERSION ${Qt6_VERSION})
  get_filename_component(qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
  if(EXISTS ${qt_prefix}/kelvo-qt-recipe.txt)
    file(STRINGS ${qt_prefix}/kelvo-qt-recipe.txt KELVO_QT_RECIPE LIMIT_COUNT 1)
    string(REGEX REPLACE "^qt6-base ([^ ]+) .*" "\\1" KELVO_QT_DEBIAN_VERSION "${KELVO_QT_RECIPE}")
  endif()
endif()
set(KELVO_SOURCE_COMMIT "unknown")
find_program(KELVO_GIT git)
if(KELVO_GIT)
  execute_process(COMMAND ${KELVO_GIT} -C ${CMAKE_SOURCE_DIR} rev-parse HEAD OUTPUT_VARIABLE commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0 AND commit)
    set(KELVO_SOURCE_COMMIT ${commit})
  endif()
endif()
set(KELVO_VERSION ${PROJECT_VERSION})

kelvo_windows_text(${CMAKE_SOURCE_DIR}/packaging/windows/README.txt ${KELVO_WINDOWS_DOCS}/README.txt TRUE)
kelvo_windows_text(${CMAKE_SOURCE_DIR}/LICENSE ${KELVO_WINDOWS_DOCS}/LICENSE.txt FALSE)
kelvo_windows_text(${KELVO_LICENCE_TEXTS}/LGPL-3 ${KELVO_WINDOWS_DOCS}/licences/LGPL-3.txt FALSE)
kelvo_windows_text(${KELVO_LICENCE_TEXTS}/GPL-3 ${KELVO_WINDOWS_DOCS}/licences/GPL-3.txt FALSE)
kelvo_windows_text(${CMAKE_SOURCE_DIR}/packaging/windows/THIRD-PARTY-NOTICES.txt
                   ${KELVO_WINDOWS_DOCS}/licences/THIRD-PARTY-NOTICES.txt FALSE)
kelvo_windows_text(${CMAKE_SOURCE_DIR}/packaging/windows/RELINKING.txt.in
                   ${KELVO_WINDOWS_DOCS}/licences/RELINKING.txt TRUE)
install(FILES ${KELVO_WINDOWS_DOCS}/README.txt ${KELVO_WINDOWS_DOCS}/LICENSE.txt DESTINATION .
        COMPONENT kelvo_windows)
install(DIRECTORY ${KELVO_WINDOWS_DOCS}/licences DESTINATION . COMPONENT kelvo_windows)
install(FILES ${KELVO_SHIPPED_PRESETS} DESTINATION presets COMPONENT kelvo_windows)

# The package builds everything of "all"; the screenshot maker is a Linux
# tool for the documentation, and would only cost another link of Qt.
if(TARGET kelvo-screenshot)
  set_target_properties(kelvo-screenshot PROPERTIES EXCLUDE_FROM_ALL ON)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kelvo)
set(CPACK_PACKAGE_VENDOR "Kelvo")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "kelvo-${PROJECT_VERSION}-windows-x86_64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL kelvo_windows)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
# The debugging information stays in the build folder, not in the ZIP.
set(CPACK_STRIP_FILES ON)
include(CPack)

# The installer: the package's files installed into a folder of the build
# (stripped, as in the ZIP), then packed by makensis.
find_program(KELVO_MAKENSIS makensis)
if(TARGET kelvo AND KELVO_MAKENSIS)
  set(KELVO_STAGE ${CMAKE_BINARY_DIR}/installer-files)
  set(KELVO_INSTALLER ${CMAKE_BINARY_DIR}/kelvo-${PROJECT_VERSION}-windows-x86_64-setup.exe)
  set(nsi ${CMAKE_BINARY_DIR}/kelvo.nsi)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/kelvo.nsi.in ${nsi} @ONLY)
  add_custom_command(OUTPUT ${KELVO_INSTALLER}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${KELVO_STAGE}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --component kelvo_windows --prefix ${KELVO_STAGE}
            --strip
    COMMAND ${KELVO_MAKENSIS} -V2 ${nsi}
    DEPENDS kelvo kelvo-cli ${nsi} ${KELVO_ICON} ${KELVO_WINDOWS_DOCS}/README.txt
            ${KELVO_WINDOWS_DOCS}/licences/RELINKING.txt
    COMMENT "Making the installer ${KELVO_INSTALLER}" VERBATIM)
  add_custom_target(installer DEPENDS ${KELVO_INSTALLER})
elseif(TARGET kelvo)
  message(STATUS "makensis not found (Debian's nsis): no installer target")
endif()
