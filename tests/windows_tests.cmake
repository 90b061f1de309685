# The Windows build's tests, run under Wine by scripts/windows-lane.sh: the
# core's unit tests that do not depend on POSIX, and the Win32 serial device
# against the simulated adapter on a COM port.
find_package(Threads REQUIRED)

function(kelvo_windows_unit_tests name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  # Tests of POSIX pieces (pseudo-terminals, flock, modes, groups).
  foreach(skip ${ARGN})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${skip})
  endforeach()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE kelvo_core kelvo_test_support GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS unit)
endfunction()

kelvo_windows_unit_tests(editor_tests editor)
kelvo_windows_unit_tests(link_tests link posix_serial_test.cpp com_ports_test.cpp)
kelvo_windows_unit_tests(device_tests device)
kelvo_windows_unit_tests(app_tests app ${KELVO_WINDOWS_SKIPPED_APP_TESTS})
target_link_libraries(app_tests PRIVATE nlohmann_json::nlohmann_json)

# The serial device's contract against the simulated adapter: the lane
# starts kelvo-adapter-sim and names its COM port in KELVO_TEST_COM.
add_executable(win32_serial_tests ${CMAKE_CURRENT_SOURCE_DIR}/link/win32_serial_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/serial_contract.cpp)
target_link_libraries(win32_serial_tests PRIVATE kelvo_core GTest::gtest GTest::gtest_main)
set_target_properties(win32_serial_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
