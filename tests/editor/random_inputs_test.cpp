// Whatever a block or a user brings in, the editor neither crashes nor
// produces a block that breaks the encoder's invariants. Run under the
// sanitizer build too, where any undefined arithmetic fails the test.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "editor/codec.h"
#include "editor/editor.h"

namespace kelvo {
namespace {

// Holds for every block the encoder writes, whatever the editor contains: bytes 1 and 2 are equal,
// byte 6 is constant, the kind is only 0 or 1, and each bit set in ReservedMask is zero.
void expect_invariants(const ConfigBlock& b) {
    EXPECT_EQ(b[1], b[2]);
    EXPECT_EQ(b[6], 0x04);
    EXPECT_LE(get_field(b, field::servo_kind), 1u);
    EXPECT_EQ(get_field(b, field::adapter_id), 0u);
    for (int i = 0; i < BlockSize; ++i) EXPECT_EQ(b[size_t(i)] & ReservedMask[size_t(i)], 0) << "byte " << i;
}

// One text in ten is a whole number up to 2^40 either way, far beyond int. The rest are 0 to 8
// characters from the alphabet, so empty and malformed texts occur. sizeof counts the closing NUL,
// hence the - 2 for the last index.
std::string random_text(std::mt19937& rng) {
    static const char alphabet[] = "0123456789.-+e ,x";
    std::uniform_int_distribution<int> len(0, 8), pick(0, sizeof alphabet - 2), big(0, 9);
    if (big(rng) == 0)
        return std::to_string(std::uniform_int_distribution<long long>(-1LL << 40, 1LL << 40)(rng));
    std::string s;
    for (int n = len(rng); n > 0; --n) s += alphabet[pick(rng)];
    return s;
}

TEST(RandomInputs, DecodingAnyBlockThenEncodingKeepsTheInvariants) {
    // A fixed seed, so that a failing round can be run again.
    std::mt19937 rng(20261218);
    std::uniform_int_distribution<int> byte(0, 255);
    Editor ed;  // one editor throughout, so states pile up as in a long session
    for (int round = 0; round < 3000; ++round) {
        ConfigBlock b;
        for (uint8_t& x : b) x = uint8_t(byte(rng));
        DecodeBlock(ed, b);
        ConfigBlock out;
        EncodeBlock(ed, out);
        expect_invariants(out);
        // The low two bits of byte 31 hold the kind. Only 1 is the gyro; 0, 2 and 3 must all be
        // written as 0.
        EXPECT_EQ(get_field(out, field::servo_kind), (b[31] & 3) == 1 ? 1u : 0u);
        // The helper's EXPECTs do not stop the loop, so this ends it at the first bad round and
        // names it.
        if (::testing::Test::HasFailure()) FAIL() << "round " << round;
    }
}

TEST(RandomInputs, ABlockTheEditorWroteReadsBackAndSavesUnchanged) {
    std::mt19937 rng(20260107);
    std::uniform_int_distribution<int> byte(0, 255);
    Editor ed;
    for (int round = 0; round < 3000; ++round) {
        ConfigBlock b;
        for (uint8_t& x : b) x = uint8_t(byte(rng));
        DecodeBlock(ed, b);
        // The random block itself need not survive, since its codes may have no exact counterpart
        // in the editor. What the editor saved from it must: a second decode and encode may change
        // nothing.
        ConfigBlock saved, again;
        EncodeBlock(ed, saved);
        DecodeBlock(ed, saved);
        EncodeBlock(ed, again);
        ASSERT_EQ(again, saved) << "round " << round;
    }
}

TEST(RandomInputs, AnyTypingClickingAndSteppingThenEncodingKeepsTheInvariants) {
    std::mt19937 rng(7);
    Editor ed;
    std::uniform_int_distribution<size_t> edit(0, ed.edits.size() - 1), spinner(0, ed.spinners.size() - 1);
    std::uniform_int_distribution<int> action(0, 9);
    for (int round = 0; round < 5000; ++round) {
        // Half of the rounds, draws 5 to 9, paste a random text. The further draws compared with 5
        // are coin flips for direction, key or the paste's last argument.
        switch (action(rng)) {
            case 0: click(ed.gyro_button); break;
            case 1: click(ed.ordinary_button); break;
            case 2: user_step(*ed.spinners[spinner(rng)], action(rng) < 5 ? 1 : -1); break;
            case 3: {
                EditKey key = action(rng) < 5 ? EditKey::Up : EditKey::Down;
                key_down(*ed.edits[edit(rng)], key);
                break;
            }
            case 4: {
                ConfigBlock out;
                EncodeBlock(ed, out);
                expect_invariants(out);
                break;
            }
            default: paste_text(ed, *ed.edits[edit(rng)], random_text(rng), action(rng) < 5); break;
        }
        if (::testing::Test::HasFailure()) FAIL() << "round " << round;
    }
}

}  // namespace
}  // namespace kelvo
