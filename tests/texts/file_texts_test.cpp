/*
 * Checks how a FileProblem is put into words in Chinese and English. The first tests build
 * problems by hand and go through steps, reasons and languages, looking for properties the texts
 * share, such as the path being present and no placeholder left over. The last one provokes real
 * failures in a temporary folder and compares the text of each returned problem word for word, so
 * it covers both the reporting functions and the wording.
 */
#include "texts/file_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/servo_file.h"
#include "session/backups.h"
#include "session/settings_file.h"
#include "tests/support/temp_dir.h"
#include "texts/text_table.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// The text with its one mention of path taken out.
std::string without(std::string text, const std::string& path) {
    // Only the first mention goes; a text without the path comes back unchanged, which is why
    // callers check for the path on its own.
    const size_t at = text.find(path);
    if (at != std::string::npos) text.erase(at, path.size());
    return text;
}

// Every step and reason reads as one line in both languages, naming the
// path and the numbers; a path with braces in it is kept as it is.
TEST(FileProblemText, EveryStepNamesItsPathInBothLanguages) {
    // The {1} looks like a placeholder of the text table. If the path were filled in and the
    // result then searched for placeholders again, this part of the name would be replaced and the
    // path no longer found.
    const std::string path = "/tmp/bench {1}.svo";
    for (const FileStep step :
         {FileStep::Open, FileStep::Read, FileStep::Write, FileStep::WrongSize, FileStep::ReadSettings,
          FileStep::WriteSettings, FileStep::MakeBackups, FileStep::WriteLog, FileStep::WriteTrace,
          FileStep::Remove, FileStep::MakeFolder}) {
        for (const FileWhy why : {FileWhy::Errno, FileWhy::NotRegular, FileWhy::TooLarge}) {
            // The same error and number go into each combination, even where the text has no use
            // for them, so 4711 is demanded only further down.
            const FileProblem p{step, why, path, ENOENT, 4711};
            const std::string chinese = file_problem_text(p, LanguageChinese);
            const std::string english = file_problem_text(p, LanguageEnglish);
            SCOPED_TRACE(english);
            // Equal texts would mean that one language is missing and the other was given for it.
            EXPECT_NE(chinese, english);
            for (const std::string& text : {chinese, english}) {
                EXPECT_NE(text.find(path), std::string::npos) << text;
                // The path is taken out first because its own braces are legitimate; a brace that
                // remains belongs to a placeholder nobody filled.
                EXPECT_EQ(without(text, path).find_first_of("{}"), std::string::npos) << text;
                EXPECT_EQ(text.find('\n'), std::string::npos) << text;
            }
            // These are the cases whose text must tell a number: a wrong size whatever the reason,
            // and too large whatever the step.
            if (step == FileStep::WrongSize || why == FileWhy::TooLarge) {
                EXPECT_NE(chinese.find("4711"), std::string::npos) << chinese;
            }
        }
    }
    // A default problem stands for no failure and reads as nothing, so a caller can ask for the
    // text without checking first.
    EXPECT_EQ(file_problem_text({}, LanguageChinese), "");
    EXPECT_EQ(file_problem_text({}, LanguageEnglish), "");
}

// A name's control characters are shown as \xHH in either language, the
// window's and the command line's, whatever the step.
TEST(FileProblemText, ControlCharactersInANameAreShownAsTheirBytes) {
    const std::string path = "/tmp/a\x1B[2J\nb.svo";
    // The doubled backslashes make this the literal text to be shown. Escape becomes \x1B and the
    // newline \x0A; the b after it is the first letter of b.svo, not a third hex digit.
    const std::string shown = "/tmp/a\\x1B[2J\\x0Ab.svo";
    for (const FileWhy why : {FileWhy::Errno, FileWhy::ReadOnly})
        for (const int language : {LanguageChinese, LanguageEnglish}) {
            const std::string text = file_problem_text({FileStep::Open, why, path, ENOENT, 0}, language);
            EXPECT_NE(text.find(shown), std::string::npos) << text;
            // Finding the shown form is not enough: the raw byte must not turn up elsewhere in the
            // text, where a terminal would act on it.
            EXPECT_EQ(text.find('\x1B'), std::string::npos) << text;
        }
}

// Chinese words exist for some error numbers only. The rest is compared with strerror itself and
// not with fixed words, as those belong to the system's C library.
TEST(FileProblemText, TheSystemsWordsInChineseWhereKnown) {
    EXPECT_EQ(errno_text_in(ENOENT, LanguageChinese), "没有那个文件或目录");
    EXPECT_EQ(errno_text_in(EACCES, LanguageChinese), "权限不够");
    EXPECT_EQ(errno_text_in(ENOENT, LanguageEnglish), std::strerror(ENOENT));
    // A value without Chinese words keeps the system's own.
    EXPECT_EQ(errno_text_in(ECHILD, LanguageChinese), std::strerror(ECHILD));
    EXPECT_EQ(errno_text_in(ENOENT, 7), std::strerror(ENOENT)) << "any other language reads English";
}

// What the files report, in the window's Chinese and the command line's
// English.
TEST(FileProblemText, TheFilesReportTheirProblems) {
    const testing::TempDir dir("problem");
    ConfigBlock block{};
    const std::string missing = (dir / "missing.svo").string();
    // Nothing was written under this name, so opening fails with ENOENT, and the returned problem
    // alone must be enough to build both texts.
    const FileResult gone = read_servo_file(missing, block);
    EXPECT_EQ(file_problem_text(gone.problem, LanguageChinese),
              "无法打开 " + missing + "：没有那个文件或目录");
    EXPECT_EQ(file_problem_text(gone.problem, LanguageEnglish),
              "cannot open " + missing + ": No such file or directory");

    const std::string small = (dir / "small.svo").string();
    // Five characters are five bytes, since put adds no line end. The file opens and reads well,
    // so its size alone is the reason given, with both 5 and the expected 32 in the text.
    testing::put(small, "12345");
    const FileResult five = read_servo_file(small, block);
    EXPECT_EQ(file_problem_text(five.problem, LanguageChinese), small + " 有 5 字节；舵机文件正好是 32 字节");
    EXPECT_EQ(file_problem_text(five.problem, LanguageEnglish),
              small + " holds 5 bytes; a servo file holds exactly 32 bytes");

    // The folders no and no/such do not exist and are not made on the way, so the write ends in
    // ENOENT. The problem must name the file asked for.
    const FileResult written = replace_servo_file((dir / "no" / "such" / "x.svo").string(), block);
    EXPECT_EQ(written.problem.step, FileStep::Write);
    EXPECT_EQ(written.problem.path, (dir / "no" / "such" / "x.svo").string());
    EXPECT_EQ(written.problem.error, ENOENT);

    AppSettings settings;
    // A folder in the place of the settings file: the name exists, so this is told apart from a
    // missing file.
    fs::create_directory(dir / "kelvo.dat");
    const SettingsLoadResult load = LoadSettings(settings, dir / "kelvo.dat");
    // Windows refuses to open a folder as a file at all, and says so.
#ifdef _WIN32
    const char* not_regular[2] = {"是一个目录", "Is a directory"};
#else
    // Chinese first, then English, as the two checks below index it.
    const char* not_regular[2] = {"不是普通文件", "not a regular file"};
#endif
    EXPECT_EQ(file_problem_text(load.problem, LanguageChinese),
              "无法读取设置文件 " + (dir / "kelvo.dat").string() + "：" + not_regular[0]);
    EXPECT_EQ(file_problem_text(load.problem, LanguageEnglish),
              "cannot read the settings file " + (dir / "kelvo.dat").string() + ": " + not_regular[1]);

    // A plain file where a parent folder is needed, so the backups folder below it cannot be made
    // and the system answers that it is not a directory.
    testing::put(dir / "blocked", "x");
    const BackupResult backup = write_backup(dir / "blocked" / "backups", block, 5, {});
    EXPECT_EQ(backup.problem.step, FileStep::MakeBackups);
    EXPECT_EQ(file_problem_text(backup.problem, LanguageChinese),
              "无法创建备份文件夹 " + (dir / "blocked" / "backups").string() + "：不是目录");
    EXPECT_EQ(
        file_problem_text(backup.problem, LanguageEnglish),
        "cannot make the backups folder " + (dir / "blocked" / "backups").string() + ": Not a directory");

    // The two problems that name no system error.
    EXPECT_EQ(file_problem_text(write_backup({}, block, 5, {}).problem, LanguageEnglish),
              "no folder is given for the backups");
    // Built by hand, with error 0: the text has to explain itself without any words from the
    // system.
    const FileProblem kept{FileStep::SettingsKept, FileWhy::Errno, "/x/kelvo.dat", 0, 0};
    EXPECT_EQ(file_problem_text(kept, LanguageEnglish),
              "the settings were not saved: /x/kelvo.dat could not be read at start and is left as it was");
    EXPECT_EQ(file_problem_text(kept, LanguageChinese),
              "设置未保存：/x/kelvo.dat 在启动时无法读取，保持原样");
}

}  // namespace
}  // namespace kelvo
