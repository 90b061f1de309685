#include "texts/window_sentences.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "editor/editor.h"
#include "texts/designed_captions.h"
#include "texts/file_texts.h"
#include "texts/window_texts.h"

namespace kelvo {
namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each question has its own title and the window's Yes and No; those that
// name a file name it as it is, braces and all.
TEST(QuestionTexts, TitleQuestionAndAnswersInTheLanguage) {
    const std::string file = "/home/u/{file} 舵机.svo";
    const QuestionTexts restore = question_texts(Question::Restore, LanguageEnglish, file);
    EXPECT_EQ(restore.title, "Replace the window's settings?");
    EXPECT_TRUE(restore.question.starts_with("Restore puts " + file + " back on the servo"))
        << restore.question;
    EXPECT_EQ(restore.yes, "Yes");
    EXPECT_EQ(restore.no, "No");
    const QuestionTexts dismiss = question_texts(Question::Dismiss, LanguageChinese, file);
    EXPECT_EQ(dismiss.title, "不再提供恢复？");
    EXPECT_TRUE(holds(dismiss.question, "不再提供恢复 " + file + "？")) << dismiss.question;
    EXPECT_EQ(dismiss.yes, "是");
    EXPECT_EQ(dismiss.no, "否");
    EXPECT_TRUE(
        holds(question_texts(Question::OpenDiscard, LanguageEnglish, "a.svo").question, "Open a.svo and"));
    EXPECT_TRUE(holds(question_texts(Question::ReadDiscard, LanguageEnglish).question,
                      "Read the servo's settings and discard the changes?"));
    EXPECT_TRUE(holds(question_texts(Question::ReadDiscard, LanguageChinese).question, "读取舵机的设置"));
    // Every question's title names what it asks, in both languages: none
    // is a bare "Warning".
    struct Title {
        Question question;
        const char* english;
        const char* chinese;
    } titles[] = {
        {Question::Initialize, "Initialize the servo?", "初始化舵机？"},
        {Question::Discard, "Discard the changes?", "放弃修改？"},
        {Question::CloseUnrestored, "Close without restoring?", "不恢复就关闭？"},
        {Question::Restore, "Replace the window's settings?", "替换窗口中的设置？"},
        {Question::Dismiss, "Stop offering the restore?", "不再提供恢复？"},
        {Question::OpenDiscard, "Open and discard the changes?", "打开并放弃修改？"},
        {Question::ReadDiscard, "Read and discard the changes?", "读取并放弃修改？"},
    };
    for (const Title& t : titles) {
        EXPECT_EQ(question_texts(t.question, LanguageEnglish, file).title, t.english);
        EXPECT_EQ(question_texts(t.question, LanguageChinese, file).title, t.chinese);
    }
}

TEST(QuestionTexts, AWriteWithoutBackupSaysWhyNot) {
    const FileProblem why{FileStep::MakeBackups, FileWhy::Errno, "/b/{error}", EROFS, 0};
    for (int language : {LanguageChinese, LanguageEnglish}) {
        const QuestionTexts q = no_backup_question(why, language);
        EXPECT_TRUE(holds(q.question, file_problem_text(why, language))) << q.question;
        EXPECT_TRUE(holds(q.question, "/b/{error}")) << q.question;
    }
    EXPECT_EQ(no_backup_question(why, LanguageEnglish).title, "Write without a backup?");
}

// An error box names the file, then gives the file system's reason after an
// empty line.
TEST(ErrorTexts, TheFileThenTheReasonOnALineOfItsOwn) {
    const FileProblem problem{FileStep::Open, FileWhy::Errno, "/x/{why}.svo", ENOENT, 0};
    const ErrorTexts open = servo_file_error(ServoFileAction::Open, "/x/{why}.svo", problem, LanguageEnglish);
    EXPECT_EQ(open.text, "The servo file /x/{why}.svo was not opened.\n\n" +
                             file_problem_text(problem, LanguageEnglish));
    const ErrorTexts save = servo_file_error(ServoFileAction::Save, "/x/a.svo", problem, LanguageChinese);
    EXPECT_TRUE(save.text.starts_with("未能保存舵机文件 /x/a.svo。\n\n")) << save.text;
    const ErrorTexts kept = settings_kept_error(problem, LanguageEnglish);
    EXPECT_TRUE(kept.text.starts_with(file_problem_text(problem, LanguageEnglish) + "\n\n")) << kept.text;
    EXPECT_EQ(folder_not_opened_error("/f/{folder}", LanguageEnglish).text,
              "The folder /f/{folder} could not be opened.");
}

// A box's title says what its icon shows: an error (a file not opened or
// not saved) is titled Error, a warning (the settings start from their
// defaults, a folder the file manager did not open) Warning, in both
// languages.
TEST(ErrorTexts, TheTitleAgreesWithTheKindOfBox) {
    const FileProblem problem{FileStep::Open, FileWhy::Errno, "/x/a.svo", ENOENT, 0};
    struct Box {
        const char* what;
        std::function<ErrorTexts(int language)> make;
        BoxKind kind;
    } boxes[] = {
        {"open", [&](int l) { return servo_file_error(ServoFileAction::Open, "/x/a.svo", problem, l); },
         BoxKind::Error},
        {"save", [&](int l) { return servo_file_error(ServoFileAction::Save, "/x/a.svo", problem, l); },
         BoxKind::Error},
        {"settings", [&](int l) { return settings_kept_error(problem, l); }, BoxKind::Warning},
        {"folder", [](int l) { return folder_not_opened_error("/f", l); }, BoxKind::Warning},
    };
    for (const Box& b : boxes) {
        const bool error = b.kind == BoxKind::Error;
        EXPECT_EQ(b.make(LanguageEnglish).kind, b.kind) << b.what;
        EXPECT_EQ(b.make(LanguageChinese).kind, b.kind) << b.what;
        EXPECT_EQ(b.make(LanguageEnglish).title, error ? "Error" : "Warning") << b.what;
        EXPECT_EQ(b.make(LanguageChinese).title, error ? "错误" : "警告") << b.what;
    }
}

TEST(AboutTexts, TheVersionAndTheNumberOfBackupsKept) {
    const AboutTexts en = about_texts(LanguageEnglish, 17);
    EXPECT_EQ(en.version, std::string("Kelvo ") + KELVO_VERSION);
    EXPECT_TRUE(holds(en.backups_how, "the newest 17 are kept")) << en.backups_how;
    EXPECT_EQ(en.ok, "OK");
    EXPECT_TRUE(holds(about_texts(LanguageChinese, 17).backups_how, "保留最新的 17 个"));
    EXPECT_EQ(not_made_yet_text("/s/{path}", LanguageEnglish), "/s/{path} (not made yet)");
}

// The stage with its byte, counted from 1 before the first one is done; the
// attempt only once a stage is tried again.
TEST(ProgressText, StageByteAndAttempt) {
    struct Case {
        TransferStage stage;
        int index;
        int attempt;
        int language;
        const char* text;
    };
    const Case cases[] = {
        {TransferStage::Writing, 13, 1, LanguageEnglish, "Writing byte 13 of 31"},
        {TransferStage::ReadingBlock, 0, 0, LanguageEnglish, "Reading byte 1 of 31"},
        {TransferStage::ReadingBlock, 7, 2, LanguageEnglish, "Reading byte 7 of 31, attempt 2 of 3"},
        {TransferStage::Checking, 31, 3, LanguageChinese,
         "正在校验第 31 字节（共 31 字节），第 3 次（共 3 次）"},
        {TransferStage::Probing, 0, 0, LanguageChinese, "正在询问适配器"},
        {TransferStage::Initializing, 0, 2, LanguageEnglish, "Sending the whole block, attempt 2 of 3"},
    };
    for (const Case& c : cases) {
        TransferProgress p;
        p.stage = c.stage;
        p.index = c.index;
        p.count = 31;
        p.attempt = c.attempt;
        p.attempts = 3;
        EXPECT_EQ(progress_text(p, c.language), c.text) << c.text;
    }
}

// The servo-file dialogs list servo files in the window's language; the
// pattern in the parentheses, which the dialog reads, is the same in both.
TEST(FileDialogTexts, TheFilterSpeaksTheLanguageAndKeepsItsPattern) {
    const std::string chinese = text_in(WindowTexts, "ServoFileDialog.Filter", LanguageChinese);
    const std::string english = text_in(WindowTexts, "ServoFileDialog.Filter", LanguageEnglish);
    EXPECT_EQ(english, "Servo files(*.svo)");
    EXPECT_NE(chinese, english);
    for (const std::string& filter : {chinese, english}) EXPECT_TRUE(filter.ends_with("(*.svo)")) << filter;
}

TEST(KeyTipText, TheCaptionAndItsKeys) {
    EXPECT_EQ(key_tip_text("Open Config", "Ctrl+O"), "Open Config (Ctrl+O)");
    EXPECT_EQ(key_tip_text("语言/Language", "Alt+L"), "语言/Language (Alt+L)");
}

// Every control of the editor that shows a caption is made with one; those
// without a text-table row keep it in both languages.
TEST(DesignedCaptions, EveryCaptionedControlOfTheEditorHasOne) {
    Editor ed;
    give_designed_captions(ed);
    const auto check = [](const auto& controls) {
        for (const auto* c : controls) EXPECT_FALSE(c->caption.empty()) << c->name;
    };
    check(ed.labels);
    check(ed.unit_labels);
    check(ed.checks);
    check(ed.radios);
    EXPECT_EQ(ed.ordinary_button.caption, "普通舵机");
    EXPECT_EQ(ed.allow_uncontrolled.caption, "失控保护");
    EXPECT_EQ(ed.uncontrolled_time_label.caption,
              "失控时间(0.4-13)：");  // unlike its row, a full-width colon
    EXPECT_EQ(ed.spd_unit.caption, "%");
    EXPECT_EQ(designed_caption("PortLabel"), "vpcom：");
    EXPECT_EQ(designed_caption("pEnglish"), "ENGLISH");
    EXPECT_EQ(designed_caption("NoSuchControl"), "");
}

}  // namespace
}  // namespace kelvo
