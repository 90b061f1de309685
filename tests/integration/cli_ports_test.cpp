// kelvo-cli ports over a fake sysfs tree: the same devices, one line each
// and as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/integration/cli_run.h"
#include "tests/support/fake_sysfs.h"

namespace kelvo::test {
namespace {

// One fake tree serves both output forms, so a difference between them comes from the formatting
// and not from the devices found.
TEST(CliPorts, ListsTheFakeTreesAdaptersAsLinesAndAsJson) {
    TempDir dir("ports");
    testing::FakeSysfs tree(dir.path);
    tree.add_usb_tty("ttyUSB0",
                     {"10c4", "ea60", "Silicon Labs", "CP2102 USB to UART Bridge Controller", "0001"},
                     "usb-Silicon_Labs_CP2102-if00-port0");
    // This adapter has no by-id link and no texts: the line form shows by-id=- and empty quotes,
    // the JSON form shows null for the manufacturer.
    tree.add_usb_tty("ttyACM3", {"2341", "0043", "", "", ""});
    // A port that is not on USB; it must stay out of both listings, which hold two devices each.
    tree.add_other_tty("ttyS0", tree.sys / "devices" / "platform" / "serial8250" / "ttyS0");
    const std::vector<std::string> roots = {"--sys-root", tree.sys.string(), "--dev-root", tree.dev.string()};

    std::vector<std::string> args = {"ports"};
    args.insert(args.end(), roots.begin(), roots.end());
    CliRun r = run_cli(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dev = tree.dev.string();
    // ttyACM3 is COM4, as no ttyUSB3 is there; the files are ours, so both
    // may be opened.
    EXPECT_EQ(
        r.out,
        "COM4 " + dev +
            "/ttyACM3 by-id=- usb=2341:0043 manufacturer=\"\" product=\"\" serial=\"\" open=yes\n"
            "COM1 " +
            dev + "/ttyUSB0 by-id=" + dev +
            "/serial/by-id/usb-Silicon_Labs_CP2102-if00-port0 "
            "usb=10c4:ea60 manufacturer=\"Silicon Labs\" product=\"CP2102 USB to UART Bridge Controller\" "
            "serial=\"0001\" open=yes\n");

    // The arguments before it stay as they were, so the same two roots are searched again.
    args.push_back("--json");
    r = run_cli(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json list = nlohmann::json::parse(r.out);
    ASSERT_EQ(list.size(), 2u);
    // The order is that of the lines: ttyACM3 comes first although ttyUSB0 was added to the tree
    // before it. The "com" value is an array even when it holds a single name.
    EXPECT_EQ(list[0]["com"], nlohmann::json::array({"COM4"}));
    EXPECT_EQ(list[0]["vendor_id"], "2341");
    EXPECT_TRUE(list[0]["manufacturer"].is_null());
    EXPECT_EQ(list[1]["com"], nlohmann::json::array({"COM1"}));
    EXPECT_EQ(list[1]["device"], dev + "/ttyUSB0");
    EXPECT_EQ(list[1]["product"], "CP2102 USB to UART Bridge Controller");
    EXPECT_EQ(list[1]["serial"], "0001");
    EXPECT_EQ(list[1]["can_open"], true);
    EXPECT_TRUE(list[1]["why_not"].is_null());

    // Nothing there: no lines, a word on standard error, still success.
    TempDir empty("ports");
    testing::FakeSysfs none(empty.path);
    // An empty list is an answer and not a failure, so a script reading standard output gets
    // nothing to parse, and the explanation goes to standard error.
    r = run_cli(empty, {"ports", "--sys-root", none.sys.string(), "--dev-root", none.dev.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no serial device"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kelvo::test
