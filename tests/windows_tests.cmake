# The Windows build's tests, run under Wine by scripts/windows-lane.sh: the
# core's unit tests that do not depend on POSIX, and the Win32 serial device
# against the simulated adapter on a COM port.
find_package(Threads REQUIRED)

# FILTER is what gtest leaves out: cases that check what only Linux does.
function(kelvo_windows_unit_tests name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  # Tests of POSIX pieces (pseudo-terminals, flock, modes, groups).
  cmake_parse_arguments(PARSE_ARGV 2 opt "" "FILTER" "SKIP")
  foreach(skip ${opt_SKIP})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${skip})
  endforeach()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE kelvo_core kelvo_test_support GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(opt_FILTER)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 --gtest_filter=-${opt_FILTER})
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS unit)
endfunction()

kelvo_windows_unit_tests(editor_tests editor)
# The ports/ folder and /dev/ttyUSB<n-1> are Linux's mapping of COMn; on
# Windows COMn is \\.\COMn (tests/link/win32_serial_test.cpp).
set(linux_port_mapping
  PortTest.OpenPortUsesPortIndexPlusOneAndKeepsTheReason:PortTest.OutOfRangePortIndexesNeverCrash:PortTest.DevicePathOverrideReplacesTheMapping)
# usb_sysfs_test.cpp: sysfs is Linux's; on Windows the listing is empty.
kelvo_windows_unit_tests(link_tests link SKIP posix_serial_test.cpp com_ports_test.cpp usb_sysfs_test.cpp win32_serial_test.cpp FILTER ${linux_port_mapping})
kelvo_windows_unit_tests(device_tests device)
# Left out: the tests of modes, FIFOs, flock, setenv and symbolic links, and
# of the settings' place, whose rights are checked as another POSIX user.
kelvo_windows_unit_tests(base_tests base)
kelvo_windows_unit_tests(files_tests files
  SKIP bench_log_test.cpp file_io_test.cpp file_problem_test.cpp servo_file_test.cpp)
target_link_libraries(files_tests PRIVATE nlohmann_json::nlohmann_json)
kelvo_windows_unit_tests(session_tests session
  SKIP backups_test.cpp config_place_test.cpp last_folder_test.cpp settings_file_test.cpp
  FILTER ConnectionTest.ConnectionPollStates:SessionTest.PortHelpNamesTheDeviceAndWhyItDidNotOpen:SessionTest.SavingReplacesTheFileAsAWhole)
# The ports/ folder is Linux's mapping of COMn.
kelvo_windows_unit_tests(texts_tests texts SKIP file_texts_test.cpp FILTER PortTexts.ARefusedOpeningSaysWhyAndWhatToDo)

# The serial device's contract against the simulated adapter: the lane
# starts kelvo-adapter-sim and names its COM port in KELVO_TEST_COM.
add_executable(win32_serial_tests ${CMAKE_CURRENT_SOURCE_DIR}/link/win32_serial_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/serial_contract.cpp)
target_link_libraries(win32_serial_tests PRIVATE kelvo_core GTest::gtest GTest::gtest_main)
set_target_properties(win32_serial_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
