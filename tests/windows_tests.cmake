# The Windows build's tests, run under Wine by scripts/windows-lane.sh: the
# core's unit tests that do not depend on POSIX, and the Win32 serial device
# against the simulated adapter on a COM port.
find_package(Threads REQUIRED)

# One program per room of scripts/rooms with tests in tests/<room>/, as on
# Linux. FILTER is what gtest leaves out and SKIP the files left out: cases
# and files that check what only Linux does. A file or a case named there
# that does not exist (renamed, moved) is an error, so that nothing is left
# out by a name that no longer means anything.
function(kelvo_windows_unit_tests name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  cmake_parse_arguments(PARSE_ARGV 2 opt "" "FILTER" "SKIP")
  foreach(skip ${opt_SKIP})
    if(NOT ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${skip} IN_LIST srcs)
      message(FATAL_ERROR "tests/windows_tests.cmake leaves out tests/${dir}/${skip}, which does not exist")
    endif()
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${skip})
  endforeach()
  string(REPLACE ":" ";" cases "${opt_FILTER}")
  foreach(case ${cases})
    string(REPLACE "." ";" parts "${case}")
    list(GET parts 0 suite)
    list(GET parts 1 test)
    set(found FALSE)
    foreach(src ${srcs})
      file(STRINGS ${src} hits REGEX "^TEST(_F)?\\(${suite}, ${test}\\)")
      if(hits)
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "tests/windows_tests.cmake leaves out ${case}, which tests/${dir}/ does not hold")
    endif()
  endforeach()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE kelvo_core kelvo_test_support GTest::gtest GTest::gtest_main)
  # GoogleTest's header, read once for every program, precompiled.
  kelvo_test_headers(${name})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${KELVO_UNITY_TESTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(opt_FILTER)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 --gtest_filter=-${opt_FILTER})
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS unit)
endfunction()

# What each room leaves out.
# link/: the POSIX device, the pseudo-terminals and Linux's COM mapping
# (the ports/ folder and /dev/ttyUSB<n-1> are Linux's mapping of COMn; on
# Windows COMn is \\.\COMn, tests/link/win32_serial_test.cpp, which runs
# below against the simulator); sysfs is Linux's, so on Windows the USB
# listing is empty.
set(windows_skip_link posix_serial_test.cpp com_ports_test.cpp usb_sysfs_test.cpp win32_serial_test.cpp)
set(windows_filter_link
  PortTest.OpenPortUsesPortIndexPlusOneAndKeepsTheReason:PortTest.OutOfRangePortIndexesNeverCrash:PortTest.DevicePathOverrideReplacesTheMapping)
# files/ and session/: the tests of modes, FIFOs, flock, setenv and symbolic
# links, of a program that ends without tidying up (a child process), and of
# the settings', the logs' and the presets' places, whose rights are checked
# as another POSIX user or whose folders are XDG's.
set(windows_skip_files bench_log_test.cpp file_io_test.cpp servo_file_test.cpp support_log_test.cpp
    preset_rights_test.cpp)
set(windows_skip_session backups_test.cpp config_place_test.cpp last_folder_test.cpp settings_file_test.cpp
    session_log_test.cpp open_windows_crash_test.cpp preset_folders_test.cpp recent_files_test.cpp)
set(windows_filter_session
  ConnectionTest.ConnectionPollStates:SessionTest.PortHelpNamesTheDeviceAndWhyItDidNotOpen:SessionTest.SavingReplacesTheFileAsAWhole:OpenWindows.TheFolderIsTheRuntimeFoldersElseTheStateFolders)
# texts/: the ports/ folder is Linux's mapping of COMn.
set(windows_skip_texts file_texts_test.cpp)
set(windows_filter_texts PortTexts.ARefusedOpeningSaysWhyAndWhatToDo)
# Rooms with no Windows program: ui/'s tests are the window's (gui_tests,
# below); sim/: the simulator runs on Linux only, and its core, of which the
# tests' adapter is made, is tried on Windows by every test that talks to
# that adapter.
set(windows_rooms_left_out ui sim)

file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/rooms room_lines REGEX "^[a-z_]+/ ")
set(rooms "")
foreach(line ${room_lines})
  string(REGEX REPLACE "/ .*" "" room "${line}")
  list(APPEND rooms ${room})
  file(GLOB room_tests ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.cpp)
  if(NOT room_tests OR room IN_LIST windows_rooms_left_out)
    continue()
  endif()
  kelvo_windows_unit_tests(${room}_tests ${room} SKIP ${windows_skip_${room}} FILTER "${windows_filter_${room}}")
endforeach()
foreach(room ${windows_rooms_left_out})
  if(NOT room IN_LIST rooms)
    message(FATAL_ERROR "tests/windows_tests.cmake leaves out ${room}/, which scripts/rooms does not name")
  endif()
endforeach()
target_link_libraries(files_tests PRIVATE nlohmann_json::nlohmann_json)

# The serial device's contract against the simulated adapter: the lane
# starts kelvo-adapter-sim and names its COM port in KELVO_TEST_COM.
add_executable(win32_serial_tests ${CMAKE_CURRENT_SOURCE_DIR}/link/win32_serial_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/serial_contract.cpp)
target_link_libraries(win32_serial_tests PRIVATE kelvo_core GTest::gtest GTest::gtest_main)
kelvo_test_headers(win32_serial_tests)
set_target_properties(win32_serial_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# The window's tests, where a Qt for MinGW is found: the Qt Test files of
# tests/ui in one program (a static Qt makes each program costly to link),
# gui_tests NAME [Qt Test options], one ctest each, on the offscreen
# platform with the host's Noto CJK fonts. Left out: the files that start
# the Linux kelvo-adapter-sim (adapter_sim_test.cpp, transfer_test.cpp), and
# the cases listed with their reasons in ui/windows_left_out: a file with
# any of them runs the rest by name.
if(TARGET kelvo_ui)
  find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
  set(KELVO_TEST_FONT_DIR /usr/share/fonts/opentype/noto CACHE PATH "The host's Noto CJK fonts, for the window's tests")
  file(GLOB gui_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*_test.cpp)
  foreach(linux_only adapter_sim_test.cpp transfer_test.cpp)
    if(NOT ${CMAKE_CURRENT_SOURCE_DIR}/ui/${linux_only} IN_LIST gui_test_sources)
      message(FATAL_ERROR "tests/windows_tests.cmake leaves out tests/ui/${linux_only}, which does not exist")
    endif()
    list(REMOVE_ITEM gui_test_sources ${CMAKE_CURRENT_SOURCE_DIR}/ui/${linux_only})
  endforeach()
  set(left_out_file ${CMAKE_CURRENT_SOURCE_DIR}/ui/windows_left_out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${left_out_file} ${gui_test_sources})
  file(STRINGS ${left_out_file} left_out REGEX "^[a-z_]+ [a-z_0-9]+")
  # A case left out that no test file holds is an error, as above.
  foreach(line ${left_out})
    string(REGEX MATCH "^([a-z_]+) ([a-z_0-9]+)" case "${line}")
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/ui/${CMAKE_MATCH_1}.cpp)
    set(slots "")
    if(source IN_LIST gui_test_sources)
      file(STRINGS ${source} slots REGEX "^    void ${CMAKE_MATCH_2}\\(\\) {")
    endif()
    if(NOT slots)
      message(FATAL_ERROR "tests/ui/windows_left_out leaves out ${case}, which tests/ui/ does not hold")
    endif()
  endforeach()
  set(gui_test_table "")
  foreach(source ${gui_test_sources})
    get_filename_component(name ${source} NAME_WE)
    # Each file's QTEST_MAIN becomes a function of the one program.
    set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS KELVO_GUI_MAIN=kelvo_gui_main_${name})
    string(APPEND gui_test_table "KELVO_GUI_TEST(${name})\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/gui_tests_table.h CONTENT "${gui_test_table}")
  add_executable(gui_tests ${CMAKE_CURRENT_SOURCE_DIR}/ui/one_program_main.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/harness.cpp
                 ${gui_test_sources})
  set_target_properties(gui_tests PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(gui_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ui ${CMAKE_CURRENT_BINARY_DIR})
  target_compile_definitions(gui_tests PRIVATE KELVO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  target_link_libraries(gui_tests PRIVATE kelvo_ui kelvo_test_support Qt6::Test)
  # Qt's headers, read once for every window test, precompiled.
  target_precompile_headers(gui_tests PRIVATE <QtTest> <QtWidgets>)
  qt_import_plugins(gui_tests INCLUDE Qt6::QOffscreenIntegrationPlugin)
  # Qt's Chinese texts as kelvo.exe carries them.
  kelvo_windows_qt_texts(gui_tests)
  foreach(source ${gui_test_sources})
    get_filename_component(name ${source} NAME_WE)
    set(functions "")
    set(skipped FALSE)
    foreach(line ${left_out})
      if(line MATCHES "^${name} ")
        set(skipped TRUE)
      endif()
    endforeach()
    if(skipped)
      # Every test function of the file (private slots, four spaces in),
      # but data, set-up and clean-up functions and those left out.
      file(STRINGS ${source} slots REGEX "^    void [a-z_0-9]+\\(\\) {")
      foreach(slot ${slots})
        string(REGEX REPLACE "^    void ([a-z_0-9]+)\\(\\).*" "\\1" function "${slot}")
        if(function MATCHES "_data$" OR function MATCHES "^(init|cleanup|initTestCase|cleanupTestCase)$")
          continue()
        endif()
        set(kept TRUE)
        foreach(line ${left_out})
          if(line MATCHES "^${name} ${function}[: ]")
            set(kept FALSE)
          endif()
        endforeach()
        if(kept)
          list(APPEND functions ${function})
        endif()
      endforeach()
    endif()
    # The platform and the fonts as arguments: Wine does not pass QT_
    # variables on to the program.
    add_test(NAME gui.${name} COMMAND gui_tests ${name} -fontdir Z:${KELVO_TEST_FONT_DIR} -platform offscreen
             ${functions})
    set_tests_properties(gui.${name} PROPERTIES LABELS gui TIMEOUT 300)
  endforeach()
endif()
