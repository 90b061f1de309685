#include "session/connection.h"
#include "texts/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "tests/support/fake_serial.h"
#include "tests/support/link_results.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const Bytes kMessage = {0x22, 0x10, 0x00, 0x00};

// A port over a fake device whose COM1 to COM8 are entries of a temporary
// ports/ folder, so no real device is involved.
class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest() {
        fs::create_directories(dir / "ports");
        for (int n = 1; n <= 8; ++n) std::ofstream(dir / "ports" / ("COM" + std::to_string(n)));
        auto device = std::make_unique<FakeSerial>();
        fake = device.get();
        port = std::make_unique<Port>(settings.link, std::move(device), dir.path);
    }
    testing::TempDir dir{"connection"};
    AppSettings settings;
    FakeSerial* fake = nullptr;
    std::unique_ptr<Port> port;
};

// The connection poll, as the window's timer sees it.
TEST_F(ConnectionTest, ConnectionPollStates) {
    bool last_connected = false;

    // Start without the adapter: the window stays "not connected", and every
    // tick tries to open the port again.
    fake->unplug();
    ConnectionChange change = poll_connection(*port, last_connected);
    EXPECT_FALSE(change.changed);
    EXPECT_FALSE(change.connected);
    poll_connection(*port, last_connected);
    EXPECT_EQ(fake->open_count(), 0);
    EXPECT_EQ(port->last_open_reason(), OpenError::NoSuchDevice);

    // Plugging in: one tick shows connected.
    fake->plug_in();
    change = poll_connection(*port, last_connected);
    EXPECT_TRUE(change.changed);
    EXPECT_TRUE(change.connected);
    EXPECT_TRUE(last_connected);
    EXPECT_EQ(port->last_open_reason(), OpenError::None);

    // An open port is not touched by later ticks.
    change = poll_connection(*port, last_connected);
    EXPECT_FALSE(change.changed);
    EXPECT_EQ(fake->open_count(), 1);
    EXPECT_TRUE(fake->writes().empty()) << "the adapter is never asked";

    // A board change: port stays open, indicator unchanged.
    select_board(settings, 2);
    change = poll_connection(*port, last_connected);
    EXPECT_FALSE(change.changed);
    EXPECT_TRUE(port->is_open());

    // Another port while connected: closed at once, reopened by the next tick
    // without a visible change.
    port->confirm_link();
    settings.changed = false;
    select_port(*port, settings, 4);
    EXPECT_FALSE(port->is_open());
    EXPECT_FALSE(port->link_confirmed());
    EXPECT_EQ(settings.link.port_row, 4);
    EXPECT_TRUE(settings.changed);
    change = poll_connection(*port, last_connected);
    EXPECT_FALSE(change.changed);
    EXPECT_TRUE(port->is_open());
    EXPECT_EQ(fake->last_path(), (dir / "ports" / "COM5").string());

    // Another port that does not open: the window switches to not connected.
    select_port(*port, settings, 5);
    fake->refuse_open(OpenError::PermissionDenied, "Permission denied");
    change = poll_connection(*port, last_connected);
    EXPECT_TRUE(change.changed);
    EXPECT_FALSE(change.connected);
    EXPECT_EQ(port->last_open_reason(), OpenError::PermissionDenied);

    // Back, then unplugged while open: the next tick closes the port and
    // shows it; later ticks open it again once it is back.
    fake->plug_in();
    ASSERT_TRUE(poll_connection(*port, last_connected).connected);
    port->confirm_link();
    fake->unplug();
    uint8_t buffer[4];
    EXPECT_FALSE(port->send(kMessage.data(), 4));
    EXPECT_EQ(port->receive(buffer, 4).status, ReceiveStatus::NoReply);
    EXPECT_TRUE(port->is_open()) << "a failed exchange alone does not close the port";
    change = poll_connection(*port, last_connected);
    EXPECT_TRUE(change.changed);
    EXPECT_FALSE(change.connected);
    EXPECT_FALSE(port->is_open());
    EXPECT_FALSE(port->link_confirmed());
    EXPECT_FALSE(poll_connection(*port, last_connected).connected);
    fake->plug_in();
    change = poll_connection(*port, last_connected);
    EXPECT_TRUE(change.changed);
    EXPECT_TRUE(change.connected);
}

TEST_F(ConnectionTest, ChoosingAPortWhileClosedOnlyStoresTheRow) {
    select_port(*port, settings, 3);
    EXPECT_EQ(settings.link.port_row, 3);
    EXPECT_TRUE(settings.changed);
    EXPECT_EQ(fake->open_count(), 0);
}

TEST(BoardChoice, StoresTheRowAndEnablesNodeAddrEditForCan) {
    AppSettings settings;
    struct Case {
        int row;
        bool enabled;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {-1, false}};
    for (const auto& c : cases) {
        settings.changed = false;
        EXPECT_EQ(select_board(settings, c.row), c.enabled) << c.row;
        EXPECT_EQ(settings.link.board_row, c.row);
        EXPECT_TRUE(settings.changed);
    }
}

TEST(NodeAddressText, ReadsTheTextAsHexadecimal) {
    struct Case {
        const char* text;
        bool accepted;
        uint8_t address;
    } cases[] = {
        {"7F", true, 0x7F},   {"25", true, 0x25},       {"00", true, 0x00},         {"1FF", true, 0xFF},
        {"ff", true, 0xFF},   {"FFFFFFFF", true, 0xFF}, {"0000000012", true, 0x12}, {"", false, 0x33},
        {"G1", false, 0x33},  {" 25", false, 0x33},     {"25 ", false, 0x33},       {"-1", false, 0x33},
        {"$25", false, 0x33}, {"0x25", false, 0x33},    {"100000000", false, 0x33},
    };
    for (const auto& c : cases) {
        AppSettings settings;
        settings.link.node_address = 0x33;
        EXPECT_EQ(take_node_address_text(settings, c.text), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(settings.link.node_address, c.address) << '"' << c.text << '"';
        EXPECT_EQ(settings.changed, c.accepted) << '"' << c.text << '"';
    }
}

TEST(ChooseLanguage, OnlyAnotherLanguageChangesAnything) {
    AppSettings s;
    s.language = 1;
    EXPECT_FALSE(choose_language(s, 1));
    EXPECT_FALSE(s.changed);
    EXPECT_TRUE(choose_language(s, 0));
    EXPECT_EQ(s.language, 0);
    EXPECT_TRUE(s.changed);

    // A stored language out of range counts as another language.
    AppSettings odd;
    odd.language = 5;
    EXPECT_TRUE(english_checked(odd.language));
    EXPECT_TRUE(choose_language(odd, 1));
    EXPECT_EQ(odd.language, 1);
}

}  // namespace
}  // namespace kelvo
