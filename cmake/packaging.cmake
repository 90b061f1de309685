# cmake --install and the Debian package (make package): the three programs,
# the desktop entry, the servo file's MIME type, the icon as SVG and PNG, the
# AppStream metainfo, the man pages, kelvo-cli's completion for bash and zsh,
# the licence, the changelog, the udev rule examples and the shipped presets.
include(GNUInstallDirs)

set(KELVO_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(KELVO_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS kelvo kelvo-cli kelvo-adapter-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The presets Kelvo ships, which the programs find beside their own folder
# (session/preset_folders.h).
install(FILES ${KELVO_SHIPPED_PRESETS} DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvo/presets)

install(FILES ${KELVO_PACKAGING_DIR}/org.kelvo.Kelvo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KELVO_PACKAGING_DIR}/org.kelvo.Kelvo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# *.svo as application/x-kelvo-servo; the desktop's MIME database takes it in
# when the package is installed (shared-mime-info's trigger).
install(FILES ${KELVO_PACKAGING_DIR}/kelvo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${KELVO_PACKAGING_DIR}/kelvo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The PNG sizes are drawn from the SVG at build time.
find_program(KELVO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KELVO_GZIP gzip REQUIRED)
set(KELVO_PACKAGING_FILES)
foreach(size 16 24 32 48 64 128 256)
  set(png ${KELVO_PACKAGING_OUT}/icons/${size}x${size}/kelvo.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVO_PACKAGING_OUT}/icons/${size}x${size}
    COMMAND ${KELVO_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${KELVO_PACKAGING_DIR}/kelvo.svg
    DEPENDS ${KELVO_PACKAGING_DIR}/kelvo.svg VERBATIM)
  list(APPEND KELVO_PACKAGING_FILES ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Man pages and the changelog (a native package's changelog.gz), compressed as Debian keeps them (-n: no name
# or time inside, so the package is the same from build to build).
foreach(page kelvo.1 kelvo-cli.1 kelvo-adapter-sim.1 changelog)
  set(gz ${KELVO_PACKAGING_OUT}/${page}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${KELVO_GZIP} -9n -c ${KELVO_PACKAGING_DIR}/${page} > ${gz}
    DEPENDS ${KELVO_PACKAGING_DIR}/${page} VERBATIM)
  list(APPEND KELVO_PACKAGING_FILES ${gz})
endforeach()
add_custom_target(kelvo_packaging_files ALL DEPENDS ${KELVO_PACKAGING_FILES})

install(FILES ${KELVO_PACKAGING_OUT}/kelvo.1.gz ${KELVO_PACKAGING_OUT}/kelvo-cli.1.gz
              ${KELVO_PACKAGING_OUT}/kelvo-adapter-sim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# kelvo-cli's completion (cli/CMakeLists.txt), where bash-completion and zsh
# look for it.
install(FILES ${CMAKE_BINARY_DIR}/completion/kelvo-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_BINARY_DIR}/completion/_kelvo-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
set(KELVO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kelvo)
install(FILES ${KELVO_PACKAGING_DIR}/copyright DESTINATION ${KELVO_DOC_DIR})
install(FILES ${KELVO_PACKAGING_DIR}/60-kelvo-adapter.rules ${KELVO_PACKAGING_DIR}/99-kelvo-adapter.rules
        DESTINATION ${KELVO_DOC_DIR}/examples)
install(FILES ${KELVO_PACKAGING_OUT}/changelog.gz DESTINATION ${KELVO_DOC_DIR} RENAME changelog.gz)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kelvo developers")
set(CPACK_PACKAGE_CONTACT "The Kelvo developers <maintainers@users.noreply.c-seed-760a52d2.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure PWM hobby servos through a USB programming adapter")
set(CPACK_PACKAGE_DESCRIPTION
    "Kelvo reads the 32-byte configuration block of an ordinary servo or a
tail-lock gyro servo through a USB programming adapter that shows up as a
serial port, shows it in microseconds, percent and seconds, writes an edited
block back with a byte-by-byte read-back check, or sends a whole block as
one initialisation message. Blocks are saved and opened as .svo files.
.
The package holds the window (kelvo), the command line (kelvo-cli) and a
simulated adapter for trying both without hardware (kelvo-adapter-sim).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts in Chinese, for the file dialogs and standard buttons; a
# font with the Chinese characters, without which every Chinese caption is
# a row of boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# One date on everything in the package (cmake/package-date.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package-date.cmake)
set(CPACK_KELVO_CHANGELOG ${KELVO_PACKAGING_DIR}/changelog)
include(CPack)
