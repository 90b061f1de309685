/*
 * Checks the sentences that explain why a transfer failed and what it left on the servo. Most
 * tests build a TransferFailure by hand, from a step, a CommandFailure and sometimes a write
 * progress, an init outcome or a file problem, and render it with reason_text in both languages.
 * They compare whole renderings with one another: the failed command is rendered alone through
 * single(), then looked for inside the longer text. The last test takes its failures from real
 * transfers against a FakeAdapter whose answers are scripted.
 */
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
#include "texts/window_sentences.h"
#include "texts/window_texts.h"

namespace kelvo {
namespace {

using testing::Bytes;
using testing::FakeAdapter;
using Answer = FakeAdapter::Answer;

// Numbers that cannot be mistaken for one another or for the texts' own.
CommandFailure sample(FailureCode code, Exchange exchange) { return {code, exchange, 17, 43, 0xAB, 0xCD}; }

// Wraps a command's failure in the step that adds no words of its own, which gives the bare
// sentence the other tests look for inside longer ones.
TransferFailure single(const CommandFailure& cause) { return {FailedStep::Single, cause, {}}; }

// A brace still in the finished text means that a placeholder was not filled in. This holds only
// for inputs without braces, so the tests that use it pass none.
bool braces_left(const std::string& text) {
    return text.find('{') != std::string::npos || text.find('}') != std::string::npos;
}

TEST(ReasonTexts, NamesAreUniqueAndEveryRowHasBothTexts) {
    // Views are enough here: the names belong to the table, which outlives the set.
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
        // Changes one field to a value different from the sample's. If the text changes too, the
        // text depends on that field, so the test needs no list of which code shows which number.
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
    // Starts at 1 because code 0 is no failure. Both loops cast plain numbers, so the enumerators
    // must be consecutive and the Last constants must follow when one is added.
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
                // A number counts as shown when changing it alters the sentence. With index 17
                // turned into 18, for example, a text that names the byte differs and one that
                // does not stays equal.
                const bool in_english = reason_text(single(other), LanguageEnglish) != english;
                const bool in_chinese = reason_text(single(other), LanguageChinese) != chinese;
                EXPECT_EQ(in_chinese, in_english) << n.name << ": " << english << " / " << chinese;
                // The exchange has an empty shown value because it appears as words, so only the
                // agreement between the languages is checked for it.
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
    // Given to every step below, although only the two backup steps may show it. That is how the
    // test notices a step that mentions the file without cause.
    const FileProblem old_file{FileStep::WrongSize, FileWhy::Errno, "/bench/old.svo", 0, 5};
    const std::string file = "/bench/old.svo";
    for (int language : {LanguageChinese, LanguageEnglish}) {
        const std::string alone = reason_text(single(cause), language);
        for (int s = 1; s <= int(FailedStepLast); ++s) {
            const bool of_file =
                FailedStep(s) == FailedStep::BackupFile || FailedStep(s) == FailedStep::NotBackedUp;
            const std::string text = reason_text({FailedStep(s), cause, {}, old_file}, language);
            EXPECT_NE(text.find(of_file ? file : alone), std::string::npos) << s << ": " << text;
            // The reverse check: the path must be present for the two backup steps and absent for
            // all the others.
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
        // 13, 31 and 7 differ from each other and from the sample's numbers, and none is contained
        // in another, so a number found in the text can be traced to its field.
        const WriteProgress write{WriteOutcome(w), 13, 31, 7};
        // Indexed by the language itself, which works because Chinese is 0 and English is 1.
        std::string texts[2];
        for (int language : {LanguageChinese, LanguageEnglish}) {
            const std::string text = reason_text({FailedStep::WriteBlock, cause, write}, language);
            const std::string without = reason_text({FailedStep::WriteBlock, cause, {}}, language);
            SCOPED_TRACE(text);
            // rfind with position 0 can match only at the very start, so this asks whether the
            // text begins with the reason.
            EXPECT_EQ(text.rfind(without, 0), 0u) << "the reason comes first";
            // The Chinese semicolon takes three bytes in UTF-8 and the English one with its space
            // takes two. More than three extra bytes therefore means that words follow, not just a
            // separator.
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
                // Compares with the text stored above. If 13 becomes 12 and the sentence changes,
                // the stored one must contain 13; if it does not change, the outcome does not
                // mention that number, and the other language must not either.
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

// Every outcome of an Initialize follows the reason in both languages, a
// stop's too; those of a message that went out say the servo may hold the
// new block, the others that it holds its old one.
TEST(ReasonText, EveryInitOutcomeSaysWhatTheServoMayHold) {
    const CommandFailure cause = sample(FailureCode::NoReply, Exchange::InitMessage);
    const std::string english_may = "the servo may hold the new block";
    const std::string english_old = "the servo holds its old block";
    const std::string chinese_may = "舵机中可能已是新的配置";
    const std::string chinese_old = "舵机仍保持原来的配置";
    std::set<std::string> seen;
    for (int o = 1; o <= int(InitOutcomeLast); ++o) {
        const InitOutcome outcome = InitOutcome(o);
        // Decides which of the two phrases is expected. An outcome added later falls under "holds
        // its old block" unless it is named here, so one that leaves the servo in doubt has to be
        // added to this line.
        const bool may = outcome == InitOutcome::Unanswered || outcome == InitOutcome::ReplySeen;
        // The outcome must be told in the same way whatever the step, a stop included, since a
        // stop can also come after the message went out.
        for (const FailedStep step : {FailedStep::InitBlock, FailedStep::Cancelled, FailedStep::Single}) {
            for (int language : {LanguageChinese, LanguageEnglish}) {
                TransferFailure failure{step, cause, {}};
                const std::string without = reason_text(failure, language);
                // Set only after the first rendering, so that the two texts differ in nothing but
                // the outcome.
                failure.init = outcome;
                const std::string text = reason_text(failure, language);
                SCOPED_TRACE(text);
                EXPECT_EQ(text.rfind(without, 0), 0u) << "the reason comes first";
                EXPECT_GT(text.size(), without.size() + 3);
                EXPECT_FALSE(braces_left(text));
                const std::string& said = language == LanguageChinese ? (may ? chinese_may : chinese_old)
                                                                      : (may ? english_may : english_old);
                EXPECT_NE(text.find(said), std::string::npos);
                // Keeps just the part after the reason. The three steps must give the same ending,
                // so they add one entry per outcome and language; an ending that varied with the
                // step would make the set too large, and two outcomes with the same words would
                // make it too small.
                seen.insert(text.substr(without.size()));
            }
        }
    }
    EXPECT_EQ(seen.size(), size_t(InitOutcomeLast) * 2) << "each outcome its own words, in each language";
}

// A Restore of a backup from another adapter says so, in both languages,
// and the window's word for it holds the file and that sentence.
TEST(ReasonText, ARestoreNamesTheAdapterTheBackupWasMadeThrough) {
    EXPECT_EQ(restore_binding_text(0x07, 0x05, LanguageEnglish),
              "the backup was made through adapter 07; the servo is now bound to this adapter, 05");
    EXPECT_EQ(restore_binding_text(0x07, 0x05, LanguageChinese),
              "备份是通过适配器 07 制作的；舵机现已绑定到本适配器 05");
    // With either adapter unknown there is nothing to compare, so no sentence is given.
    EXPECT_EQ(restore_binding_text(std::nullopt, 0x05, LanguageEnglish), "");
    EXPECT_EQ(restore_binding_text(0x07, std::nullopt, LanguageChinese), "");
    EXPECT_EQ(restored_text("/b/old.svo", std::nullopt, 0x05, LanguageEnglish),
              "The servo holds /b/old.svo again.");
    EXPECT_EQ(
        restored_text("/b/old.svo", 0xA7, 0x3C, LanguageEnglish),
        "The servo holds /b/old.svo again (the backup was made through adapter A7; the servo is now bound "
        "to this adapter, 3C).");
    EXPECT_EQ(restored_text("/b/old.svo", 0xA7, 0x3C, LanguageChinese),
              "舵机已恢复为 /b/old.svo（备份是通过适配器 A7 制作的；舵机现已绑定到本适配器 3C）。");
    // The path contains both placeholders of this text. They must come out untouched, which fails
    // if the filled-in text is searched for placeholders again.
    EXPECT_EQ(restored_text("/b/{binding}{file}.svo", std::nullopt, 0x05, LanguageEnglish),
              "The servo holds /b/{binding}{file}.svo again.")
        << "a file name is shown as it is";
}

TEST(ReasonText, GoldenRows) {
    // The numbers are kept apart on purpose: the command failed at byte 14 of 31, while the
    // progress says that 13 were written. The text takes the first from the cause and the run 1–13
    // from the progress.
    const TransferFailure half_way{FailedStep::WriteBlock,
                                   {FailureCode::NoReply, Exchange::WriteByte, 14},
                                   {WriteOutcome::Part, 13, 31, 0}};
    EXPECT_EQ(reason_text(half_way, LanguageEnglish),
              "writing the block failed: no reply to the write of byte 14 (3 attempts); bytes 1–13 of 31 "
              "were written; the servo holds a mix of old and new settings");
    // Adapter numbers read as two hex digits, so 0x07 is shown as 07. The outcome Nothing adds its
    // phrase without a count, although a total of 31 is given.
    const TransferFailure bound{FailedStep::Single,
                                {FailureCode::BoundElsewhere, Exchange::None, 0, 0, 0x07, 0x05},
                                {WriteOutcome::Nothing, 0, 31, 0}};
    EXPECT_EQ(reason_text(bound, LanguageChinese), "舵机已绑定到适配器 07，本适配器为 05；未写入任何内容");
    // A stop says only that, whichever exchange it kept from going out.
    const TransferFailure cancelled{
        FailedStep::Cancelled, {FailureCode::Cancelled, Exchange::ReadByte, 12}, {}};
    EXPECT_EQ(reason_text(cancelled, LanguageEnglish), "Cancelled");
    EXPECT_EQ(reason_text(cancelled, LanguageChinese), "已取消");
    // The cause is left empty: for this step the reason comes from the file problem, with ENOENT
    // put into words in each language.
    const TransferFailure unreadable{
        FailedStep::BackupFile, {}, {}, {FileStep::Open, FileWhy::Errno, "/b/x.svo", ENOENT, 0}};
    EXPECT_EQ(reason_text(unreadable, LanguageEnglish),
              "the backup file cannot be used: cannot open /b/x.svo: No such file or directory");
    // The file's problem is said in the language of the rest.
    EXPECT_EQ(reason_text(unreadable, LanguageChinese),
              "备份文件无法使用：无法打开 /b/x.svo：没有那个文件或目录");
}

// A Write that stopped after its first byte names that one byte, not a run
// from 1 to 1; from the second byte on it names the run.
TEST(ReasonText, AWriteStoppedAfterItsFirstByteNamesThatByte) {
    const CommandFailure cause = sample(FailureCode::NoReply, Exchange::WriteByte);
    struct Case {
        // The optional fifth number is a byte that may have been written although its write was
        // not confirmed. In the second case 1 is certain and 2 is in doubt; where it is left out,
        // the sentence makes no mention of doubt.
        WriteProgress write;
        const char* english;
        const char* chinese;
    } cases[] = {
        {{WriteOutcome::Part, 1, 31, 0},
         "; byte 1 of 31 was written; the servo holds a mix of old and new settings",
         "；已写入第 1 字节（共 31 字节），舵机中新旧设置混杂"},
        {{WriteOutcome::Part, 1, 31, 0, 2},
         "; byte 1 of 31 was written and byte 2 may have been too; the servo holds a mix of old and new "
         "settings",
         "；已写入第 1 字节（共 31 字节），第 2 字节可能也已写入，舵机中新旧设置混杂"},
        {{WriteOutcome::Part, 2, 31, 0},
         "; bytes 1–2 of 31 were written; the servo holds a mix of old and new settings",
         "；已写入第 1–2 字节（共 31 字节），舵机中新旧设置混杂"},
    };
    for (const Case& c : cases) {
        const TransferFailure reason{FailedStep::WriteBlock, cause, c.write};
        const std::string english = reason_text(reason, LanguageEnglish);
        const std::string chinese = reason_text(reason, LanguageChinese);
        // Only the ending is compared, starting with the separator, because the reason before it
        // is covered by other tests.
        EXPECT_TRUE(english.ends_with(c.english)) << english;
        EXPECT_TRUE(chinese.ends_with(c.chinese)) << chinese;
        EXPECT_EQ(english.find("1–1"), std::string::npos) << english;
        EXPECT_EQ(chinese.find("1–1"), std::string::npos) << chinese;
    }
}

// The probe before a transfer says the adapter does not answer only when
// no reply came; a reply that came refused or spoilt says the check failed,
// and names what came.
TEST(ReasonText, AProbeThatMetAReplyDoesNotSayTheAdapterIsSilent) {
    struct Case {
        // The code alone decides between the two openings. DeviceGone and PortNotOpen count as
        // silent along with NoReply, since no reply came in those cases either.
        FailureCode code;
        bool silent;
    } cases[] = {
        {FailureCode::NoReply, true},  {FailureCode::DeviceGone, true},  {FailureCode::PortNotOpen, true},
        {FailureCode::Refused, false}, {FailureCode::ShortReply, false}, {FailureCode::MalformedReply, false},
    };
    for (const Case& c : cases) {
        const CommandFailure cause = sample(c.code, Exchange::Status);
        const TransferFailure probe{FailedStep::Probe, cause, {}};
        const std::string english = reason_text(probe, LanguageEnglish);
        const std::string chinese = reason_text(probe, LanguageChinese);
        SCOPED_TRACE(english);
        EXPECT_EQ(english.find("does not answer") != std::string::npos, c.silent);
        EXPECT_EQ(chinese.find("无应答") != std::string::npos, c.silent) << chinese;
        // The cause follows in both languages.
        EXPECT_TRUE(english.ends_with(reason_text(single(cause), LanguageEnglish)));
        EXPECT_TRUE(chinese.ends_with(reason_text(single(cause), LanguageChinese)));
    }
    const TransferFailure refused{FailedStep::Probe, {FailureCode::Refused, Exchange::Status}, {}};
    EXPECT_EQ(reason_text(refused, LanguageEnglish),
              "the quick check of the adapter failed: the adapter refused the status request");
    EXPECT_EQ(reason_text(refused, LanguageChinese), "适配器快速检查失败：适配器拒绝了状态查询");
}

TEST(ReasonText, NoStepNoTextAndAnyLanguageButChineseReadsEnglish) {
    EXPECT_EQ(reason_text({}, LanguageChinese), "");
    EXPECT_EQ(reason_text({}, LanguageEnglish), "");
    const TransferFailure closed{FailedStep::Probe, {FailureCode::PortNotOpen, Exchange::Status}, {}};
    // Only the Chinese value selects Chinese. A number outside the known languages, negative or
    // very large, must read as English and not be used to index past a table.
    for (int language : {1, 2, 7, -1, 1000000})
        EXPECT_EQ(reason_text(closed, language), "the adapter does not answer: the port is not open")
            << language;
    EXPECT_EQ(reason_text(closed, LanguageChinese), "适配器无应答：端口未打开");
}

// The English of real failures is the line the command line has always
// printed; a Write also says what it left on the servo, and an Initialize
// what the servo may hold.
TEST(ReasonText, TransfersFailuresReadAsTheCommandLineSaysThem) {
    struct Case {
        // Chooses the transfer in the loop below; a value other than 0 or 1 runs InitConfig.
        int which;  // 0 read, 1 write, 2 init
        // Picks the reply from the message's running number and its bytes. The order of the tests
        // in each function matters: the write case checks m[1] before it looks at m[2], and the
        // read case leaves message 0 answered normally without looking at m[2], so the transfer
        // gets past its first exchange and fails at byte 12.
        std::function<Answer(int, const Bytes&)> answer;
        const char* english;
    } cases[] = {
        {0, [](int, const Bytes&) { return Answer::Silent; },
         "the adapter does not answer: no reply to the status request"},
        {2, [](int, const Bytes&) { return Answer::Silent; },
         "no reply to the identity request; the block was not sent, so the servo holds its old block"},
        {2, [](int, const Bytes& m) { return m[1] == 0x31 ? Answer::Refuse : Answer::Normal; },
         "the initialisation failed: the adapter refused the initialisation message (3 attempts); the "
         "adapter "
         "refused the block every time it was sent, so the servo holds its old block"},
        {2, [](int, const Bytes& m) { return m[1] == 0x31 ? Answer::Silent : Answer::Normal; },
         "the initialisation failed: no reply to the initialisation message (3 attempts); the block went out "
         "with no acknowledgement, so the servo may hold the new block"},
        {1, [](int, const Bytes& m) { return m[1] == 0x21 && m[2] == 9 ? Answer::Short : Answer::Normal; },
         "writing the block failed: a short reply (4 bytes) to the write of byte 9 (3 attempts); bytes "
         "1–8 of 31 were written and byte 9 may have been too; the servo holds a mix of old and new "
         "settings"},
        {0, [](int i, const Bytes& m) { return i > 0 && m[2] == 12 ? Answer::BadLead : Answer::Normal; },
         "reading the servo's block failed: a malformed reply (24 instead of 23) to the read of byte 12 (3 "
         "attempts)"},
    };
    for (const Case& c : cases) {
        // A new adapter and a new Editor for each case, so that neither a scripted answer nor
        // settings from one transfer reach the next.
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        // Set after the opening, so the script governs only the transfer's own messages.
        a.answer = c.answer;
        Editor ed;
        const TransferResult r = c.which == 0   ? ReadConfig(ed, *a.port)
                                 : c.which == 1 ? WriteConfig(ed, *a.port)
                                                : InitConfig(ed, *a.port);
        // Checked apart from the text, since a transfer that wrongly succeeded would otherwise
        // show up just as a missing reason.
        EXPECT_EQ(r.kind, ResultFailure);
        EXPECT_EQ(reason_text(r.reason, LanguageEnglish), c.english);
    }
}

}  // namespace
}  // namespace kelvo
