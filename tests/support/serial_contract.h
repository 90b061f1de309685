// What every SerialDevice on a real port must do, checked against the
// simulated adapter answering on that port. Each system instantiates the
// suite with its device and a way to reach a running simulator:
//
//   INSTANTIATE_TEST_SUITE_P(Posix, SerialContract, ::testing::Values(target));
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "link/serial_device.h"

namespace kelvo::testing {

struct SerialContractTarget {
    std::string name;  // the instantiation's name: letters and digits only
    std::function<std::unique_ptr<SerialDevice>()> make_device;
    // The port where kelvo-adapter-sim answers, as the device's open takes
    // it; "" skips the suite, with why_not saying why.
    std::function<std::string(std::string& why_not)> port;
    // A port name that names no device on this system.
    std::string missing_port;
    // Non-empty: the reason the second-opener check cannot be made here.
    std::string exclusivity_untestable;
};

class SerialContract : public ::testing::TestWithParam<SerialContractTarget> {
protected:
    void SetUp() override;
    std::string port_;
    std::unique_ptr<SerialDevice> dev_;
};

// For INSTANTIATE_TEST_SUITE_P's name generator.
std::string contract_target_name(const ::testing::TestParamInfo<SerialContractTarget>& info);

// A port on which the device opens but nothing it waits for ever comes: no
// byte arrives and, where the target arranges it, the driver completes no
// read, wait or write, not even once cancelled (Wine's COM1 on a serial line
// with nothing behind it). Nothing the device does may then hang, closing
// least of all:
//
//   INSTANTIATE_TEST_SUITE_P(Posix, StuckPort, ::testing::Values(target), testing::stuck_target_name);
struct StuckPortTarget {
    std::string name;  // letters and digits only
    std::function<std::unique_ptr<SerialDevice>()> make_device;
    // "" skips the check, with why_not saying why.
    std::function<std::string(std::string& why_not)> port;
};

class StuckPort : public ::testing::TestWithParam<StuckPortTarget> {};

std::string stuck_target_name(const ::testing::TestParamInfo<StuckPortTarget>& info);

}  // namespace kelvo::testing
