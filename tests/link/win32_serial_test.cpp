// Win32Serial against kelvo-adapter-sim on a COM port, and the COM names on
// Windows. scripts/windows-lane.sh runs it under Wine with the simulator's
// pseudo-terminal as the port named in KELVO_TEST_COM (for example COM4).

#include "link/win32_serial.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "link/com_ports.h"
#include "link/system_serial.h"
#include "tests/support/serial_contract.h"

namespace kelvo {
namespace {

using testing::SerialContract;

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

TEST(Win32ComPorts, ComNumbersAreTheSystemsOwnNames) {
    EXPECT_EQ(com_device_path(1, "C:\\kelvo"), "\\\\.\\COM1");
    EXPECT_EQ(com_device_path(8, "C:\\kelvo"), "\\\\.\\COM8");
    // Above 9 only the \\.\ form opens at all.
    EXPECT_EQ(com_device_path(12, "C:\\kelvo"), "\\\\.\\COM12");
    LinkTarget target;
    target.PortIndex = 2;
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
