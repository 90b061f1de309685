#include "editor/codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "editor/editor.h"

namespace kelvo {
namespace {

ConfigBlock encode(Editor& ed) {
    ConfigBlock b;
    b.fill(0xEE);
    EncodeBlock(ed, b);
    return b;
}

// A block that holds the reference block with one field replaced.
ConfigBlock with(const FieldDef& f, uint32_t v, bool gyro = false) {
    ConfigBlock b = ReferenceBlock;
    set_field(b, f, v);
    if (gyro) set_field(b, field::servo_kind, 1);
    return b;
}

void paste(Editor& ed, Edit& e, const char* text) { paste_text(ed, e, text, false); }

TEST(EncodeBlock, DesignedDefaultsGiveTheReferenceBlock) {
    Editor ed;
    EXPECT_EQ(encode(ed), ReferenceBlock);
}

TEST(EncodeBlock, NeverWritesTheReservedBytesWhateverTheEditorHolds) {
    Editor ed;
    for (CheckBox* c : ed.checks) c->checked = true;
    ed.lock.index = 1;
    click(ed.gyro_button);
    const ConfigBlock b = encode(ed);  // over a block full of 0xEE
    for (int i = 0; i < BlockSize; ++i) EXPECT_EQ(b[size_t(i)] & ReservedMask[size_t(i)], 0) << "byte " << i;
    EXPECT_EQ(get_field(b, field::fixed_flags), 0x04u);
    EXPECT_EQ(get_field(b, field::adapter_id), 0u);
    EXPECT_EQ(get_field(b, field::servo_kind), 1u);
    EXPECT_EQ(b[1], b[2]);
}

TEST(Codec, MaxDutyRoundTrips) {
    const std::pair<const char*, uint8_t> cases[] = {{"0", 0}, {"1", 3}, {"82", 209}, {"98", 250}};
    for (auto [text, code] : cases) {
        Editor ed;
        paste(ed, ed.max_duty, text);
        const ConfigBlock b = encode(ed);
        EXPECT_EQ(b[1], code) << text;
        EXPECT_EQ(b[2], code) << text;
        Editor back;
        DecodeBlock(back, b);
        EXPECT_EQ(back.max_duty.text, text);
    }
}

// Codes 252 to 255 read as 99 and 100 %, above the field's 0-98: the field
// shows 98, the top of its range, and saves 98, whatever the editor held
// before (a fresh editor, an earlier block, a value typed); every code below
// shows its own percent and saves it again.
TEST(Codec, MaxDutyAboveTheRangeIsHeldAtTheTop) {
    const auto fresh = [](Editor&) {};
    const auto fifty = [](Editor& ed) { DecodeBlock(ed, with(field::max_duty_2, 128)); };
    const auto top = [](Editor& ed) { DecodeBlock(ed, with(field::max_duty_2, 255)); };
    const auto typed = [](Editor& ed) { paste_text(ed, ed.max_duty, "30", true); };
    const std::pair<const char*, void (*)(Editor&)> befores[] = {
        {"fresh", fresh}, {"after 50 %", fifty}, {"after 100 %", top}, {"after 30 typed", typed}};
    for (const auto& [before, prepare] : befores) {
        for (uint32_t code : {0u, 3u, 128u, 249u, 250u, 251u, 252u, 253u, 254u, 255u}) {
            Editor ed;
            prepare(ed);
            DecodeBlock(ed, with(field::max_duty_2, code));
            // The percent the code stands for, rounded half up (no code lies
            // on a half), held inside 0-98.
            const uint32_t percent = std::min<uint32_t>((code * 200 + 255) / 510, 98);
            const std::string where = std::string(before) + ", code " + std::to_string(code);
            EXPECT_EQ(ed.max_duty.text, std::to_string(percent)) << where;
            EXPECT_EQ(query(ed.max_duty_spinner), int(percent)) << where;
            const ConfigBlock saved = encode(ed);
            EXPECT_EQ(ed.max_duty.text, std::to_string(percent)) << where << ": the encode keeps it";
            EXPECT_EQ(saved[1], saved[2]) << where;
            if (percent == 98) {
                EXPECT_EQ(saved[2], 250) << where;
            }
            Editor opened;
            DecodeBlock(opened, saved);
            EXPECT_EQ(opened.max_duty.text, ed.max_duty.text) << where << ": what is shown is what is saved";
        }
    }
}

TEST(Codec, DecoderReadsByteTwoNotByteOne) {
    Editor ed;
    ConfigBlock b = ReferenceBlock;
    b[1] = 0;
    b[2] = 250;
    DecodeBlock(ed, b);
    EXPECT_EQ(ed.max_duty.text, "98");
}

TEST(Codec, ProtectionOutputRoundTrips) {
    const std::pair<const char*, uint8_t> cases[] = {{"1", 3},    {"2", 5},    {"3", 8},
                                                     {"50", 131}, {"96", 252}, {"97", 255}};
    for (auto [text, code] : cases) {
        Editor ed;
        paste(ed, ed.prot1_pwm, text);
        const ConfigBlock b = encode(ed);
        EXPECT_EQ(b[21], code) << text;
        Editor back;
        DecodeBlock(back, b);
        EXPECT_EQ(back.prot1_pwm.text, text);
    }
}

TEST(Codec, ProtectionOutputAboveRangeEncodesAsTheTop) {
    Editor ed;
    paste(ed, ed.prot1_pwm, "150");
    EXPECT_EQ(encode(ed)[21], 255);
    // Also when the spinner already stood at 97 and the text stays "150".
    set_position(ed.prot1_pwm_spinner, 97);
    paste(ed, ed.prot1_pwm, "150");
    EXPECT_EQ(encode(ed)[21], 255);
}

// A protection time of 0 comes back as the designed editor shows it, "0"
// with the spinner at its minimum, and is saved as 0 again, whatever block
// was decoded before.
TEST(Codec, ProtectionTimeCodeZeroComesBackAsItIsSaved) {
    Editor ed;
    DecodeBlock(ed, with(field::prot1_time, 25));
    EXPECT_EQ(ed.prot1_time.text, "2.5");
    DecodeBlock(ed, with(field::prot1_time, 0));
    EXPECT_EQ(ed.prot1_time.text, "0");
    EXPECT_EQ(ed.prot1_time_tenths.text, "1");
    EXPECT_EQ(get_field(encode(ed), field::prot1_time), 0u);
    // Left by the user, it takes the range's minimum.
    leave(ed, ed.prot1_time);
    EXPECT_EQ(ed.prot1_time.text, "0.1");
    EXPECT_EQ(get_field(encode(ed), field::prot1_time), 1u);
}

TEST(Codec, ProtectionTimeIsLimitedToItsRange) {
    const std::pair<const char*, uint32_t> cases[] = {{"150", 1000}, {"-3", 1}, {"12.3", 123}};
    for (auto [text, code] : cases) {
        Editor ed;
        paste(ed, ed.prot1_time, text);
        EXPECT_EQ(get_field(encode(ed), field::prot1_time), code) << text;
    }
}

TEST(Codec, OrdinaryBoost) {
    const std::pair<const char*, uint8_t> enc[] = {{"1000", 76}, {"1010", 77}};
    for (auto [text, code] : enc) {
        Editor ed;
        paste(ed, ed.boost, text);
        EXPECT_EQ(encode(ed)[3], code) << text;
    }
    const std::pair<uint8_t, const char*> dec[] = {{76, "1000"}, {77, "1012"}, {1, "62"}, {3, "88"}};
    for (auto [code, text] : dec) {
        Editor ed;
        DecodeBlock(ed, with(field::boost, code));
        EXPECT_EQ(ed.boost.text, text) << int(code);
    }
}

TEST(Codec, GyroDeadBandEveryTenthRoundTrips) {
    for (int tenths = 2; tenths <= 65; ++tenths) {
        Editor ed;
        click(ed.gyro_button);
        const std::string text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
        paste(ed, ed.dead_band, text.c_str());
        const ConfigBlock b = encode(ed);
        ASSERT_EQ(get_field(b, field::dead_band), uint32_t(65 - tenths)) << text;
        Editor back;
        DecodeBlock(back, b);
        EXPECT_EQ(back.dead_band.text, text);
    }
}

TEST(Codec, OrdinaryDeadBand) {
    for (int tenths = 4; tenths <= 130; tenths += 2) {
        Editor ed;
        const std::string text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
        paste(ed, ed.dead_band, text.c_str());
        const ConfigBlock b = encode(ed);
        ASSERT_EQ(get_field(b, field::dead_band), uint32_t((130 - tenths) / 2)) << text;
        Editor back;
        DecodeBlock(back, b);
        EXPECT_EQ(back.dead_band.text, text);
    }
    // Odd tenths lie between two codes; the extended arithmetic decides.
    // The dead band's change handler would pull a typed 0.3 up to the spinner's 0.4, so the
    // text is put in as it can stand when the spinner is already at its
    // minimum.
    const std::pair<const char*, uint32_t> odd[] = {{"0.3", 63}, {"0.9", 61}};
    for (auto [text, code] : odd) {
        Editor ed;
        ed.dead_band.text = text;  // as it stands after typing, whatever the spinner did
        EXPECT_EQ(get_field(encode(ed), field::dead_band), code) << text;
    }
}

TEST(Codec, DeadBandHalfStepsRoundUpAsTheDevicesConstantsMakeThem) {
    // A dead band half-way between two codes is a tie in exact arithmetic.
    // The device's 5/63 and 10/63 are held a little above the quotients, so
    // these ties round up; the plain quotients would give one code less.
    struct Case {
        bool gyro;
        const char* before;  // puts the spinner where the handler keeps the text
        const char* text;
        uint32_t code;
    } cases[] = {
        {false, "0.5", "0.5", 63}, {false, "2.5", "2.5", 53}, {false, "12.5", "12.5", 3},
        {true, "0.2", "0.25", 63}, {true, "1.2", "1.25", 53}, {true, "6.2", "6.25", 3},
    };
    for (const Case& c : cases) {
        Editor ed;
        if (c.gyro) click(ed.gyro_button);
        paste(ed, ed.dead_band, c.before);
        paste(ed, ed.dead_band, c.text);
        ASSERT_EQ(ed.dead_band.text, c.text) << "the encoder must see the half step";
        EXPECT_EQ(get_field(encode(ed), field::dead_band), c.code) << c.text << (c.gyro ? " gyro" : "");
    }
}

TEST(Codec, EveryKindDependentCodeReadsBackAndSavesUnchanged) {
    // Open a servo file and save it again, for every code of every field
    // whose unit depends on the kind: the second save equals the first. The
    // dead band and the boost show each code exactly, so they come back as
    // stored; the gyro's uncontrolled position is always saved even.
    const FieldDef* fields[] = {
        &field::dead_band,   &field::boost,       &field::uncontrolled_pos, &field::uncontrolled_time,
        &field::pulse_lower, &field::pulse_upper, &field::neutral};
    for (bool gyro : {false, true}) {
        for (const FieldDef* f : fields) {
            Editor ed;
            for (uint32_t v = 0; v < (1u << f->width()); ++v) {
                DecodeBlock(ed, with(*f, v, gyro));
                const ConfigBlock saved = encode(ed);
                DecodeBlock(ed, saved);
                const std::string what =
                    std::string(f->name) + " " + std::to_string(v) + (gyro ? " gyro" : "");
                ASSERT_EQ(encode(ed), saved) << what;
                if (f == &field::dead_band || f == &field::boost) {
                    ASSERT_EQ(get_field(saved, *f), v) << what;
                }
                if (gyro) {
                    ASSERT_EQ(get_field(saved, field::uncontrolled_pos) % 2, 0u) << what;
                }
            }
        }
    }
}

TEST(Codec, DeadBandTooNarrowStoresTheNarrowestCode) {
    // Below 0.4 us (ordinary) or 0.2 us (gyro) the code passes 63; cutting it
    // to 6 bits would store the widest dead band.
    struct Case {
        bool gyro;
        const char* text;
    } cases[] = {{false, "0.2"}, {false, "0"}, {false, "-5"}, {true, "0.1"}, {true, "0"}};
    for (const Case& c : cases) {
        Editor ed;
        if (c.gyro) click(ed.gyro_button);
        ed.dead_band.text = c.text;
        EXPECT_EQ(get_field(encode(ed), field::dead_band), 63u) << c.text;
    }
}

TEST(Codec, CodesThatDoNotFitTheirFieldSaturate) {
    struct Case {
        const char* edit;
        const char* text;
        const FieldDef* f;
        uint32_t code;
    } cases[] = {
        {"BTEdit", "10", &field::boost, 0},  // would wrap to 3212 us
        {"BTEdit", "99999", &field::boost, 255},
        {"NeuEdit", "3000", &field::neutral, 8191},
        {"NeuEdit", "100", &field::neutral, 0},
        {"SRUEdit", "4000", &field::pulse_upper, 4095},  // would wrap below neutral
        {"SRLEdit", "-5", &field::pulse_lower, 0},
    };
    for (const Case& c : cases) {
        Editor ed;
        Edit* e = find_edit(ed, c.edit);
        ASSERT_NE(e, nullptr);
        paste(ed, *e, c.text);  // as typed, before any exit handler ran
        EXPECT_EQ(get_field(encode(ed), *c.f), c.code) << c.edit << "=" << c.text;
    }
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

TEST(Codec, UnparsableTextsEncodeTheirDefaults) {
    struct Case {
        bool gyro;
        const char* edit;
        const FieldDef* f;
        uint32_t code;
    } cases[] = {
        {false, "DBEdit", &field::dead_band, 35},                 // 6.0 us
        {true, "DBEdit", &field::dead_band, 35},                  // 3.0 us
        {false, "uncontimeEdit", &field::uncontrolled_time, 20},  // 2.0 s
        {true, "uncontimeEdit", &field::uncontrolled_time, 20},   // 1.0 s
        {false, "BTEdit", &field::boost, 76},                     // 1000 us
        {true, "BTEdit", &field::boost, 76},                      // 500 us
        {false, "NeuEdit", &field::neutral, 3456},                // 1500 us
        {true, "NeuEdit", &field::neutral, 3456},                 // 750 us
        {false, "SRLEdit", &field::pulse_lower, 1250},            // 1000 us
        {true, "SRLEdit", &field::pulse_lower, 1250},             // 500 us
        {false, "SRUEdit", &field::pulse_upper, 2500},            // 2000 us
        {true, "SRUEdit", &field::pulse_upper, 2500},             // 1000 us
        {false, "poslEdit", &field::left_angle, 128},
    };
    for (const Case& c : cases) {
        Editor ed;
        if (c.gyro) click(ed.gyro_button);
        // Set directly: typed, the dead band's change handler would have
        // rewritten the text from its own default first.
        find_edit(ed, c.edit)->text = "abc";
        EXPECT_EQ(get_field(encode(ed), *c.f), c.code) << c.edit << (c.gyro ? " gyro" : "");
    }
}

TEST(Codec, PulseLimitsOnTheWrongSideOfNeutralEncodeFromNeutral) {
    Editor ed;
    paste(ed, ed.pulse_lower, "1600");
    paste(ed, ed.pulse_upper, "1400");
    const ConfigBlock b = encode(ed);
    EXPECT_EQ(get_field(b, field::pulse_lower), 1875u);  // 1500 us
    EXPECT_EQ(get_field(b, field::pulse_upper), 1875u);
    Editor gyro;
    click(gyro.gyro_button);
    paste(gyro, gyro.pulse_lower, "800");
    EXPECT_EQ(get_field(encode(gyro), field::pulse_lower), 1875u);  // 750 us
    EXPECT_EQ(get_field(encode(gyro), field::neutral), 3456u);
}

}  // namespace
}  // namespace kelvo
