// Win32Serial against kelvo-adapter-sim on a COM port, and the COM names on
// Windows. scripts/windows-lane.sh runs it under Wine with the simulator's
// pseudo-terminal as the port named in KELVO_TEST_COM (for example COM4),
// and, when KELVO_TEST_STUCK_COM names one, on a COM port whose driver never
// completes a wait (Wine's COM1 on a serial line with no hardware behind it).
// Stand-in drivers that never complete anything, or hang outright, are
// checked everywhere.

#include "link/win32_serial.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "link/com_ports.h"
#include "link/system_serial.h"
#include "link/win32_port_calls.h"
#include "tests/support/serial_contract.h"

namespace kelvo {
namespace {

using testing::SerialContract;
using testing::StuckPort;

bool under_wine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

testing::SerialContractTarget win32_target() {
    testing::SerialContractTarget t;
    t.name = "Win32";
    t.make_device = [] { return std::make_unique<Win32Serial>(); };
    t.port = [](std::string& why_not) -> std::string {
        const char* com = std::getenv("KELVO_TEST_COM");
        if (com == nullptr || *com == '\0') {
            why_not = "KELVO_TEST_COM names no COM port with the simulated adapter on it";
            return {};
        }
        return std::string("\\\\.\\") + com;
    };
    t.missing_port = "\\\\.\\COM250";
    if (under_wine())
        t.exclusivity_untestable = "Wine lets a second CreateFile open a COM port that is already open";
    return t;
}

INSTANTIATE_TEST_SUITE_P(Windows, SerialContract, ::testing::Values(win32_target()),
                         testing::contract_target_name);

// Stand-in drivers: every call on the port succeeds, but what matters never ends.
namespace driver {

HANDLE WINAPI open_any(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    // A real handle, so that closing it is a real close.
    return ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}
BOOL WINAPI comm_state(HANDLE, LPDCB) { return TRUE; }
BOOL WINAPI setup(HANDLE, DWORD, DWORD) { return TRUE; }
BOOL WINAPI timeouts(HANDLE, LPCOMMTIMEOUTS) { return TRUE; }
BOOL WINAPI mask(HANDLE, DWORD) { return TRUE; }
BOOL WINAPI purge(HANDLE, DWORD) { return TRUE; }
BOOL WINAPI nothing_queued(HANDLE, LPDWORD errors, LPCOMSTAT stat) {
    if (errors) *errors = 0;
    if (stat) *stat = COMSTAT{};
    return TRUE;
}
BOOL WINAPI a_byte_queued(HANDLE h, LPDWORD errors, LPCOMSTAT stat) {
    nothing_queued(h, errors, stat);
    if (stat) stat->cbInQue = 1;
    return TRUE;
}
BOOL WINAPI pending_wait(HANDLE, LPDWORD, LPOVERLAPPED) {
    ::SetLastError(ERROR_IO_PENDING);
    return FALSE;
}
BOOL WINAPI pending_read(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
    ::SetLastError(ERROR_IO_PENDING);
    return FALSE;
}
BOOL WINAPI pending_write(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) {
    ::SetLastError(ERROR_IO_PENDING);
    return FALSE;
}
// As Wine's driver on a line with nothing behind it: asked to wait for the
// end, it waits for ever.
BOOL WINAPI never_done(HANDLE, LPOVERLAPPED, LPDWORD, BOOL wait) {
    if (wait) ::Sleep(INFINITE);
    ::SetLastError(ERROR_IO_INCOMPLETE);
    return FALSE;
}
BOOL WINAPI ignored_cancel(HANDLE, LPOVERLAPPED) { return TRUE; }
// A driver that keeps the thread inside the call.
BOOL WINAPI wait_that_blocks(HANDLE, LPDWORD, LPOVERLAPPED) {
    ::Sleep(INFINITE);
    return FALSE;
}

Win32PortCalls stuck_calls() {
    Win32PortCalls calls;
    calls.create_file = open_any;
    calls.get_comm_state = comm_state;
    calls.set_comm_state = comm_state;
    calls.setup_comm = setup;
    calls.set_comm_timeouts = timeouts;
    calls.set_comm_mask = mask;
    calls.purge_comm = purge;
    calls.clear_comm_error = nothing_queued;
    calls.wait_comm_event = pending_wait;
    calls.read_file = pending_read;
    calls.write_file = pending_write;
    calls.get_overlapped_result = never_done;
    calls.cancel_io_ex = ignored_cancel;
    return calls;
}

}  // namespace driver

testing::StuckPortTarget stand_in(const char* name, Win32PortCalls calls) {
    testing::StuckPortTarget t;
    t.name = name;
    t.make_device = [calls] { return std::make_unique<Win32Serial>(calls); };
    t.port = [](std::string&) -> std::string { return "\\\\.\\COM9"; };
    return t;
}

std::vector<testing::StuckPortTarget> stuck_targets() {
    std::vector<testing::StuckPortTarget> targets;
    // Waits for characters and writes that never end, cancelled or not.
    targets.push_back(stand_in("WaitAndWriteNeverEnd", driver::stuck_calls()));
    // A byte the driver says it holds and never hands over.
    Win32PortCalls unread = driver::stuck_calls();
    unread.clear_comm_error = driver::a_byte_queued;
    targets.push_back(stand_in("ReadNeverCompletes", unread));
    // A wait for characters that never returns from the driver at all.
    Win32PortCalls blocking = driver::stuck_calls();
    blocking.wait_comm_event = driver::wait_that_blocks;
    targets.push_back(stand_in("WaitNeverReturns", blocking));
    // The real driver, on the port the lane names.
    testing::StuckPortTarget real;
    real.name = "SystemDriver";
    real.make_device = [] { return std::make_unique<Win32Serial>(); };
    real.port = [](std::string& why_not) -> std::string {
        const char* com = std::getenv("KELVO_TEST_STUCK_COM");
        if (com == nullptr || *com == '\0') {
            why_not = "KELVO_TEST_STUCK_COM names no COM port whose driver never completes a wait";
            return {};
        }
        return std::string("\\\\.\\") + com;
    };
    targets.push_back(real);
    return targets;
}

INSTANTIATE_TEST_SUITE_P(Windows, StuckPort, ::testing::ValuesIn(stuck_targets()),
                         testing::stuck_target_name);

TEST(Win32ComPorts, ComNumbersAreTheSystemsOwnNames) {
    EXPECT_EQ(com_device_path(1, "C:\\kelvo"), "\\\\.\\COM1");
    EXPECT_EQ(com_device_path(8, "C:\\kelvo"), "\\\\.\\COM8");
    // Above 9 only the \\.\ form opens at all.
    EXPECT_EQ(com_device_path(12, "C:\\kelvo"), "\\\\.\\COM12");
    LinkTarget target;
    target.port_row = 2;
    const ComPortInfo info = describe_com_port(target, "C:\\kelvo");
    EXPECT_EQ(info.name, "COM3");
    EXPECT_EQ(info.path, "\\\\.\\COM3");
    EXPECT_EQ(info.group, "");
}

TEST(Win32ComPorts, TheSystemDeviceIsTheWin32One) {
    const std::unique_ptr<SerialDevice> dev = make_system_serial();
    EXPECT_NE(dynamic_cast<Win32Serial*>(dev.get()), nullptr);
    EXPECT_FALSE(dev->is_open());
}

}  // namespace
}  // namespace kelvo
