# The Windows build's third-party parts. Cross-built (cmake/mingw-w64.cmake)
# they come from the build machine: the header-only CLI11 and nlohmann/json,
# and GoogleTest built from Debian's sources with the cross compiler. Only
# their own headers are put on the include path, never the build machine's
# /usr/include as a whole.
#
# Cross-built, the Qt window is built when a Qt 6 for MinGW is found: the
# static one of scripts/build-qt-mingw.sh, through Qt's own toolchain file
# (-DCMAKE_TOOLCHAIN_FILE=<qt>/lib/cmake/Qt6/qt.toolchain.cmake
# -DQT_CHAINLOAD_TOOLCHAIN_FILE=cmake/mingw-w64.cmake). Without one the
# window is left out and the rest is built.
if(CMAKE_CROSSCOMPILING AND KELVO_BUILD_GUI)
  find_package(Qt6 COMPONENTS Widgets QUIET)
  if(NOT Qt6Widgets_FOUND)
    message(STATUS "No Qt 6 for MinGW found: the window is not built (scripts/build-qt-mingw.sh makes one)")
    # For this run only: a later one given a Qt builds the window.
    set(KELVO_BUILD_GUI OFF)
  endif()
endif()

if(NOT CMAKE_CROSSCOMPILING)
  # On Windows itself (MSYS2's MinGW-w64) the packages are found as on Linux.
  find_package(nlohmann_json 3 REQUIRED)
  find_package(CLI11 CONFIG REQUIRED)
  if(KELVO_BUILD_TESTS)
    find_package(GTest REQUIRED)
  endif()
  return()
endif()

set(KELVO_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${KELVO_HOST_HEADERS})
foreach(dir CLI nlohmann)
  if(NOT EXISTS ${KELVO_HOST_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${KELVO_HOST_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()

add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${KELVO_HOST_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${KELVO_HOST_HEADERS})

if(KELVO_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

