#include "texts/reason_texts.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <functional>
#include <set>
#include <string>

#include "device/transfers.h"
#include "editor/editor.h"
#include "tests/support/fake_adapter.h"
#include "texts/text_table.h"

namespace kelvo {
namespace {

using testing::Bytes;
using testing::FakeAdapter;
using Answer = FakeAdapter::Answer;

// Numbers that cannot be mistaken for one another or for the texts' own.
CommandFailure sample(FailureCode code, Exchange exchange) { return {code, exchange, 17, 43, 0xAB, 0xCD}; }

TransferFailure single(const CommandFailure& cause) { return {FailedStep::Single, cause, {}}; }

bool braces_left(const std::string& text) {
    return text.find('{') != std::string::npos || text.find('}') != std::string::npos;
}

TEST(ReasonTexts, NamesAreUniqueAndEveryRowHasBothTexts) {
    std::set<std::string_view> names;
    for (const TextRow& row : ReasonTexts) {
        EXPECT_TRUE(names.insert(row.name).second) << "duplicate row " << row.name;
        EXPECT_FALSE(row.chinese.empty()) << row.name;
        EXPECT_FALSE(row.english.empty()) << row.name;
    }
}

// Every code in every exchange reads as a sentence in both languages, with
// each number the English shows also shown in Chinese, in its own form.
TEST(ReasonText, EveryCodeRendersWithItsNumbersInBothLanguages) {
    struct Number {
        const char* name;
        std::function<void(CommandFailure&)> change;
        const char* shown;  // how the sample's value reads
    };
    const Number numbers[] = {
        {"index", [](CommandFailure& f) { f.index = 18; }, "17"},
        {"count", [](CommandFailure& f) { f.count = 44; }, "43"},
        {"got", [](CommandFailure& f) { f.got = 0xAC; }, "AB"},
        {"wanted", [](CommandFailure& f) { f.wanted = 0xCE; }, "CD"},
        {"exchange", [](CommandFailure& f) { f.exchange = Exchange::Command; }, ""},
    };
    for (int c = 1; c <= int(FailureCodeLast); ++c) {
        for (int e = 0; e <= int(ExchangeLast); ++e) {
            const CommandFailure cause = sample(FailureCode(c), Exchange(e));
            SCOPED_TRACE("code " + std::to_string(c) + ", exchange " + std::to_string(e));
            const std::string chinese = reason_text(single(cause), LanguageChinese);
            const std::string english = reason_text(single(cause), LanguageEnglish);
            EXPECT_FALSE(chinese.empty());
            EXPECT_FALSE(english.empty());
            EXPECT_NE(chinese, english);
            EXPECT_FALSE(braces_left(chinese)) << chinese;
            EXPECT_FALSE(braces_left(english)) << english;
            for (const Number& n : numbers) {
                CommandFailure other = cause;
                n.change(other);
                const bool in_english = reason_text(single(other), LanguageEnglish) != english;
                const bool in_chinese = reason_text(single(other), LanguageChinese) != chinese;
                EXPECT_EQ(in_chinese, in_english) << n.name << ": " << english << " / " << chinese;
                if (in_english && *n.shown != '\0') {
                    EXPECT_NE(english.find(n.shown), std::string::npos) << n.name << ": " << english;
                    EXPECT_NE(chinese.find(n.shown), std::string::npos) << n.name << ": " << chinese;
                }
            }
        }
    }
}

// Every step puts the failed command in its place, in both languages; the
// step of a backup file that cannot be used puts the file's reason instead,
// and only that step shows it.
TEST(ReasonText, EveryStepHoldsTheFailedCommand) {
    const CommandFailure cause = sample(FailureCode::NoReply, Exchange::WriteByte);
    const FileProblem old_file{FileStep::WrongSize, FileWhy::Errno, "/bench/old.svo", 0, 5};
    const std::string file = "/bench/old.svo";
    for (int language : {LanguageChinese, LanguageEnglish}) {
        const std::string alone = reason_text(single(cause), language);
        for (int s = 1; s <= int(FailedStepLast); ++s) {
            const bool of_file =
                FailedStep(s) == FailedStep::BackupFile || FailedStep(s) == FailedStep::NotBackedUp;
            const std::string text = reason_text({FailedStep(s), cause, {}, old_file}, language);
            EXPECT_NE(text.find(of_file ? file : alone), std::string::npos) << s << ": " << text;
            EXPECT_EQ(text.find(file) != std::string::npos, of_file) << s << ": " << text;
            EXPECT_FALSE(braces_left(text)) << text;
        }
    }
}

// Every outcome of a Write follows the reason, with the same numbers in
// both languages.
TEST(ReasonText, EveryWriteOutcomeFollowsTheReasonWithItsNumbers) {
    const CommandFailure cause = sample(FailureCode::NoReply, Exchange::WriteByte);
    for (int w = 1; w <= int(WriteOutcomeLast); ++w) {
        const WriteProgress write{WriteOutcome(w), 13, 31, 7};
        std::string texts[2];
        for (int language : {LanguageChinese, LanguageEnglish}) {
            const std::string text = reason_text({FailedStep::WriteBlock, cause, write}, language);
            const std::string without = reason_text({FailedStep::WriteBlock, cause, {}}, language);
            SCOPED_TRACE(text);
            EXPECT_EQ(text.rfind(without, 0), 0u) << "the reason comes first";
            EXPECT_GT(text.size(), without.size() + 3);
            EXPECT_FALSE(braces_left(text));
            texts[language] = text;
        }
        // Changing one number changes both languages or neither, and a number
        // that shows is the one given.
        const struct {
            WriteProgress changed;
            int shown;
        } others[] = {
            {{WriteOutcome(w), 12, 31, 7}, 13},
            {{WriteOutcome(w), 13, 30, 7}, 31},
            {{WriteOutcome(w), 13, 31, 6}, 7},
        };
        for (const auto& other : others) {
            bool changed[2] = {};
            for (int language : {LanguageChinese, LanguageEnglish}) {
                changed[language] =
                    reason_text({FailedStep::WriteBlock, cause, other.changed}, language) != texts[language];
                if (changed[language]) {
                    EXPECT_NE(texts[language].find(std::to_string(other.shown)), std::string::npos)
                        << texts[language];
                }
            }
            EXPECT_EQ(changed[0], changed[1]) << other.shown << ": " << texts[1] << " / " << texts[0];
        }
    }
}

TEST(ReasonText, GoldenRows) {
    const TransferFailure half_way{FailedStep::WriteBlock,
                                   {FailureCode::NoReply, Exchange::WriteByte, 14},
                                   {WriteOutcome::Part, 13, 31, 0}};
    EXPECT_EQ(reason_text(half_way, LanguageEnglish),
              "writing the block failed: no reply to the write of byte 14 (3 attempts); bytes 1–13 of 31 "
              "were written; the servo holds a mix of old and new settings");
    const TransferFailure bound{FailedStep::Single,
                                {FailureCode::BoundElsewhere, Exchange::None, 0, 0, 0x07, 0x05},
                                {WriteOutcome::Nothing, 0, 31, 0}};
    EXPECT_EQ(reason_text(bound, LanguageChinese), "舵机已绑定到适配器 07，本适配器为 05；未写入任何内容");
    // A stop says only that, whichever exchange it kept from going out.
    const TransferFailure cancelled{
        FailedStep::Cancelled, {FailureCode::Cancelled, Exchange::ReadByte, 12}, {}};
    EXPECT_EQ(reason_text(cancelled, LanguageEnglish), "Cancelled");
    EXPECT_EQ(reason_text(cancelled, LanguageChinese), "已取消");
    const TransferFailure unreadable{
        FailedStep::BackupFile, {}, {}, {FileStep::Open, FileWhy::Errno, "/b/x.svo", ENOENT, 0}};
    EXPECT_EQ(reason_text(unreadable, LanguageEnglish),
              "the backup file cannot be used: cannot open /b/x.svo: No such file or directory");
    // The file's problem is said in the language of the rest.
    EXPECT_EQ(reason_text(unreadable, LanguageChinese),
              "备份文件无法使用：无法打开 /b/x.svo：没有那个文件或目录");
}

TEST(ReasonText, NoStepNoTextAndAnyLanguageButChineseReadsEnglish) {
    EXPECT_EQ(reason_text({}, LanguageChinese), "");
    EXPECT_EQ(reason_text({}, LanguageEnglish), "");
    const TransferFailure closed{FailedStep::Probe, {FailureCode::PortNotOpen, Exchange::Status}, {}};
    for (int language : {1, 2, 7, -1, 1000000})
        EXPECT_EQ(reason_text(closed, language), "the adapter does not answer: the port is not open")
            << language;
    EXPECT_EQ(reason_text(closed, LanguageChinese), "适配器无应答：端口未打开");
}

// The English of real failures is the line the command line has always
// printed; a Write now also says what it left on the servo.
TEST(ReasonText, TransfersFailuresReadAsTheCommandLineSaysThem) {
    struct Case {
        int which;  // 0 read, 1 write, 2 init
        std::function<Answer(int, const Bytes&)> answer;
        const char* english;
    } cases[] = {
        {0, [](int, const Bytes&) { return Answer::Silent; },
         "the adapter does not answer: no reply to the status request"},
        {2, [](int, const Bytes&) { return Answer::Silent; }, "no reply to the identity request"},
        {2, [](int, const Bytes& m) { return m[1] == 0x31 ? Answer::Refuse : Answer::Normal; },
         "the initialisation failed: the adapter refused the initialisation message (3 attempts)"},
        {1, [](int, const Bytes& m) { return m[1] == 0x21 && m[2] == 9 ? Answer::Short : Answer::Normal; },
         "writing the block failed: a short reply (4 bytes) to the write of byte 9 (3 attempts); bytes "
         "1–8 of 31 were written and byte 9 may have been too; the servo holds a mix of old and new "
         "settings"},
        {0, [](int i, const Bytes& m) { return i > 0 && m[2] == 12 ? Answer::BadLead : Answer::Normal; },
         "reading the servo's block failed: a malformed reply (24 instead of 23) to the read of byte 12 (3 "
         "attempts)"},
    };
    for (const Case& c : cases) {
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        a.answer = c.answer;
        Editor ed;
        const TransferResult r = c.which == 0   ? ReadConfig(ed, *a.port)
                                 : c.which == 1 ? WriteConfig(ed, *a.port)
                                                : InitConfig(ed, *a.port);
        EXPECT_EQ(r.kind, ResultFailure);
        EXPECT_EQ(reason_text(r.reason, LanguageEnglish), c.english);
    }
}

}  // namespace
}  // namespace kelvo
