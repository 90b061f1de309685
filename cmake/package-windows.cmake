# The Windows package: a ZIP holding kelvo-cli.exe (and kelvo.exe where the
# window is built), the shipped presets in presets\ beside them, the README
# and the licence, made by
#   cmake --build build-win --target package
# Only the MinGW build includes this file. The programs carry their C++
# runtime inside (-static), and kelvo.exe the static Qt of
# scripts/build-qt-mingw.sh with Qt's Chinese texts, so nothing else needs to
# go beside them. (A kelvo.exe built against a shared Qt, as MSYS2's, needs
# windeployqt's DLLs beside it instead.)
install(TARGETS kelvo-cli RUNTIME DESTINATION . COMPONENT kelvo_windows)
if(TARGET kelvo)
  install(TARGETS kelvo RUNTIME DESTINATION . COMPONENT kelvo_windows)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT kelvo_windows)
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
