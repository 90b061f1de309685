#include "texts/language.h"

#include <gtest/gtest.h>

#include "editor/editor.h"

namespace kelvo {
namespace {

TEST(ApplyEditorCaptions, EnglishCaptionsWithTheRangesWrittenIn) {
    Editor ed;
    apply_editor_captions(ed, 1);
    EXPECT_EQ(ed.DBLabel.caption, "Dead Band(0.4-13):");
    EXPECT_EQ(ed.BTLabel.caption, "Boost(50-3000):");
    EXPECT_EQ(ed.SRULabel.caption, "Pulse Upper(1500-2500):");
    EXPECT_EQ(ed.SRLLabel.caption, "Pulse Lower(500-1500):");
    EXPECT_EQ(ed.NeuLabel.caption, "Neutral(1360-1640):");
    EXPECT_EQ(ed.uncontimeLabel.caption, "Uncontrolled Time(0.4-13):");
    EXPECT_EQ(ed.unconposLabel.caption, "Uncontrolled Pos(500-2500):");
    // Rows whose ranges no spinner rewrites keep the written ones.
    EXPECT_EQ(ed.MDLabel.caption, "Max. Duty(0-98):");
    EXPECT_EQ(ed.poslLabel.caption, "Left Angle(0-255):");
    EXPECT_EQ(ed.STLabel.caption, "Stretch:");
    EXPECT_EQ(ed.ServoSel.caption, "Servo");
    EXPECT_EQ(ed.GyroSel.caption, "Gyro Servo");
    EXPECT_EQ(ed.unconenCheck.caption, "Allow Uncontrolled");
    EXPECT_EQ(ed.eedirCheck.caption, "Reversion");
}

TEST(ApplyEditorCaptions, ControlsWithoutARowKeepTheirDesignedCaptions) {
    Editor ed;
    apply_editor_captions(ed, 1);
    EXPECT_EQ(ed.spdLabel.caption, "SPD(0-100)：");
    EXPECT_EQ(ed.k20_selCheck.caption, "20k_sel");
    EXPECT_EQ(ed.StaticText6.caption, "μs");
    EXPECT_EQ(ed.StaticText8.caption, "s");
    EXPECT_EQ(ed.prot1_timeLabel.caption, "prot1_time(0.1-100s)：");
    EXPECT_EQ(ed.pot_err_valueLabel.caption, "prot_pot_err：");
    EXPECT_EQ(ed.STBox.items[2], "4");
}

TEST(ApplyEditorCaptions, SwitchingBackRestoresEveryChineseCaption) {
    Editor ed;
    apply_editor_captions(ed, 1);
    apply_editor_captions(ed, 0);
    EXPECT_EQ(ed.DBLabel.caption, "死区(0.4-13)：");
    EXPECT_EQ(ed.NeuLabel.caption, "中点(1360-1640)：");
    EXPECT_EQ(ed.uncontimeLabel.caption, "失控时间(0.4-13):");
    EXPECT_EQ(ed.unconenCheck.caption, "允许失控");
    EXPECT_EQ(ed.ServoSel.caption, "普通舵机");
    EXPECT_EQ(ed.RSTLabel.caption, "锁舵：");
}

TEST(ApplyEditorCaptions, RangesFollowTheSpinnersInForce) {
    Editor ed;
    ed.ServoKind = 1;
    ScaleRanges(ed, 1);
    apply_editor_captions(ed, 1);
    EXPECT_EQ(ed.DBLabel.caption, "Dead Band(0.2-6.5):");
    EXPECT_EQ(ed.BTLabel.caption, "Boost(25-1500):");
    EXPECT_EQ(ed.NeuLabel.caption, "Neutral(680-820):");
    EXPECT_EQ(ed.uncontimeLabel.caption, "Uncontrolled Time(0.4-6.5):");
}

TEST(ResultTexts, LineCaptionButtonAndIconInBothLanguages) {
    const ResultTexts read_ok = result_texts("Read Config", 1, 1);
    EXPECT_EQ(read_ok.caption, "Infomation");
    EXPECT_EQ(read_ok.line, "Read Config:Succeed!");
    EXPECT_EQ(read_ok.button, "Ok");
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
    EXPECT_EQ(result_texts("Read Config", 1, 1, closed).reason, "");
    EXPECT_EQ(result_texts("Read Config", 1, 0).reason, "") << "a failure without a reason";
}

}  // namespace
}  // namespace kelvo
