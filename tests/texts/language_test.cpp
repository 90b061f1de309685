/*
 * Checks the words on the editor's controls and in the result box, in English (language 1) and
 * Chinese (language 0). The caption tests call apply_editor_captions on a new Editor and read its
 * caption fields back; the call changes that Editor, so a second call must replace what the first
 * one wrote. The result tests need no Editor: result_texts takes the action's text, the language,
 * the result kind and optionally a TransferFailure, and returns the strings together with an icon
 * flag.
 */
#include "texts/language.h"

#include <gtest/gtest.h>

#include "editor/editor.h"

namespace kelvo {
namespace {

TEST(ApplyEditorCaptions, EnglishCaptionsWithTheRangesWrittenIn) {
    Editor ed;
    apply_editor_captions(ed, 1);
    // The limits are part of the expected caption, so a change to a spinner's range has to be
    // matched here.
    EXPECT_EQ(ed.dead_band_label.caption, "Dead Band(0.4-13):");
    EXPECT_EQ(ed.boost_label.caption, "Boost(50-3000):");
    EXPECT_EQ(ed.pulse_upper_label.caption, "Pulse Upper(1500-2500):");
    EXPECT_EQ(ed.pulse_lower_label.caption, "Pulse Lower(500-1500):");
    EXPECT_EQ(ed.neutral_label.caption, "Neutral(1360-1640):");
    EXPECT_EQ(ed.uncontrolled_time_label.caption, "Uncontrolled Time(0.4-13):");
    EXPECT_EQ(ed.uncontrolled_pos_label.caption, "Uncontrolled Pos(500-2500):");
    // Rows whose ranges no spinner rewrites keep the written ones.
    EXPECT_EQ(ed.max_duty_label.caption, "Max. Duty(0-98):");
    EXPECT_EQ(ed.left_angle_label.caption, "Left Angle(0-255):");
    EXPECT_EQ(ed.stretch_label.caption, "Stretch:");
    EXPECT_EQ(ed.ordinary_button.caption, "Servo");
    EXPECT_EQ(ed.gyro_button.caption, "Gyro Servo");
    EXPECT_EQ(ed.allow_uncontrolled.caption, "Allow Uncontrolled");
    EXPECT_EQ(ed.reversion.caption, "Reversion");
}

TEST(ApplyEditorCaptions, ControlsWithoutARowKeepTheirDesignedCaptions) {
    Editor ed;
    apply_editor_captions(ed, 1);
    // These keep their full-width colons and unit signs after the switch to English: a caption
    // without a row is left alone, not blanked.
    EXPECT_EQ(ed.spd_label.caption, "SPD(0-100)：");
    EXPECT_EQ(ed.k20_sel.caption, "20k_sel");
    EXPECT_EQ(ed.dead_band_unit.caption, "μs");
    EXPECT_EQ(ed.uncontrolled_time_unit.caption, "s");
    EXPECT_EQ(ed.prot1_time_label.caption, "prot1_time(0.1-100s)：");
    EXPECT_EQ(ed.prot_pot_err_label.caption, "prot_pot_err：");
    EXPECT_EQ(ed.stretch.items[2], "4");
}

TEST(ApplyEditorCaptions, SwitchingBackRestoresEveryChineseCaption) {
    Editor ed;
    apply_editor_captions(ed, 1);
    // English goes on first so that this call has something to undo; a new Editor tested by itself
    // would say nothing about switching.
    apply_editor_captions(ed, 0);
    EXPECT_EQ(ed.dead_band_label.caption, "死区(0.4-13)：");
    EXPECT_EQ(ed.neutral_label.caption, "中点(1360-1640)：");
    // The colon here is the plain one, while the two captions above end in the full-width one. The
    // comparison is byte for byte, so the two are not interchangeable.
    EXPECT_EQ(ed.uncontrolled_time_label.caption, "失控时间(0.4-13):");
    EXPECT_EQ(ed.allow_uncontrolled.caption, "允许失控");
    EXPECT_EQ(ed.ordinary_button.caption, "普通舵机");
    EXPECT_EQ(ed.lock_label.caption, "锁舵：");
}

TEST(ApplyEditorCaptions, RangesFollowTheSpinnersInForce) {
    Editor ed;
    ed.ranges_in_force = RangesInForce::Gyro;
    // Most limits are halved for the gyro ranges: Boost goes from 50-3000 to 25-1500 and Neutral
    // from 1360-1640 to 680-820. Uncontrolled Time is the exception, keeping its lower limit of
    // 0.4 while the upper one drops from 13 to 6.5, so dividing both ends by two would fail below.
    rescale_ranges(ed, RangesInForce::Gyro);
    apply_editor_captions(ed, 1);
    EXPECT_EQ(ed.dead_band_label.caption, "Dead Band(0.2-6.5):");
    EXPECT_EQ(ed.boost_label.caption, "Boost(25-1500):");
    EXPECT_EQ(ed.neutral_label.caption, "Neutral(680-820):");
    EXPECT_EQ(ed.uncontrolled_time_label.caption, "Uncontrolled Time(0.4-6.5):");
}

TEST(ResultTexts, LineCaptionButtonAndIconInBothLanguages) {
    const ResultTexts read_ok = result_texts("Read Config", 1, 1);
    EXPECT_EQ(read_ok.caption, "Information");
    EXPECT_EQ(read_ok.line, "Read Config:Succeed!");
    EXPECT_EQ(read_ok.button, "OK");
    EXPECT_TRUE(read_ok.information);

    const ResultTexts write_bad = result_texts("写配置", 0, 0);
    EXPECT_EQ(write_bad.caption, "警告");
    EXPECT_EQ(write_bad.line, "写配置:出错！");  // a plain colon in Chinese too
    EXPECT_EQ(write_bad.button, "确定");
    EXPECT_FALSE(write_bad.information);

    // Any kind but 1 is a failure.
    EXPECT_EQ(result_texts("Initialize", 1, 7).line, "Initialize:Fault!");
    EXPECT_EQ(result_texts("Initialize", 1, -1).caption, "Warning");
}

TEST(ResultTexts, AFailureSaysWhyInTheLanguageAndASuccessSaysNothingMore) {
    const TransferFailure closed{FailedStep::Probe, {FailureCode::PortNotOpen, Exchange::Status}, {}};
    EXPECT_EQ(result_texts("Read Config", 1, 0, closed).reason,
              "the adapter does not answer: the port is not open");
    EXPECT_EQ(result_texts("读配置", 0, 0, closed).reason, "适配器无应答：端口未打开");
    EXPECT_EQ(result_texts("读配置", 0, 0, closed).line, "读配置:出错！") << "the line stays as it is";
    // Kind 1 outweighs the failure passed with it: closed is filled in, yet a success gives an
    // empty reason.
    EXPECT_EQ(result_texts("Read Config", 1, 1, closed).reason, "");
    EXPECT_EQ(result_texts("Read Config", 1, 0).reason, "") << "a failure without a reason";
}

// A transfer stopped on request is no fault: it is told as cancelled, with
// the information icon, in either language, whatever exchange it stopped
// before.
TEST(ResultTexts, ACancelIsToldAsCancelled) {
    struct Case {
        int language;
        const char* text;
        const char* caption;
        const char* line;
    } cases[] = {
        {1, "Write Config", "Information", "Write Config:Cancelled"},
        {0, "写配置", "提示", "写配置:已取消"},
    };
    for (const Case& c : cases) {
        for (const Exchange stopped : {Exchange::ReadByte, Exchange::WriteByte, Exchange::InitMessage}) {
            const TransferFailure cancel{FailedStep::Cancelled, {FailureCode::Cancelled, stopped, 7}, {}};
            // The kind passed is 0, a failure, so the information icon can come only from what the
            // cancel value says.
            const ResultTexts t = result_texts(c.text, c.language, 0, cancel);
            EXPECT_EQ(t.caption, c.caption);
            EXPECT_EQ(t.line, c.line);
            EXPECT_TRUE(t.information);
            EXPECT_FALSE(t.reason.empty());
            EXPECT_EQ(t.reason.find("Fault"), std::string::npos) << t.reason;
        }
    }
    // Any other failure keeps its warning.
    const TransferFailure probe{FailedStep::Probe, {FailureCode::NoReply, Exchange::Status}, {}};
    EXPECT_FALSE(result_texts("Write Config", 1, 0, probe).information);
}

}  // namespace
}  // namespace kelvo
