/*
 * Checks what is said about presets: why one cannot be used, what the menu shows and what is asked
 * before one is replaced. Problems are built by hand as PresetProblem values and turned into text
 * in both languages, with no file touched. Where a problem comes from a name or a file, the test
 * compares the result with preset_name_fault_text or file_problem_text, so the wording stays in
 * one place and the preset texts must pass it on unchanged.
 */
#include "texts/preset_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/language.h"
#include "texts/file_texts.h"

namespace kelvo {
namespace {

// Every problem reads as one line in both languages, naming the preset as
// it was given (braces and all), and every reason a name is refused is
// said.
TEST(PresetProblemText, EveryProblemNamesThePresetInBothLanguages) {
    // The name looks like a placeholder on purpose. If the filling-in ran again over text already
    // put in, the braces would be replaced and the search for the whole name below would fail.
    const std::string name = "bench {name}";
    struct Case {
        PresetFault fault;
        PresetNameFault name_fault;
    };
    std::vector<Case> cases = {{PresetFault::NotFound, PresetNameFault::None},
                               {PresetFault::Shipped, PresetNameFault::None}};
    // Walks the name faults by number, which needs Empty to DeviceName to be consecutive. A fault
    // added after DeviceName is not reached until this bound is moved.
    for (int f = int(PresetNameFault::Empty); f <= int(PresetNameFault::DeviceName); ++f)
        cases.push_back({PresetFault::BadName, PresetNameFault(f)});
    std::vector<std::string> reasons;
    for (const Case& c : cases) {
        const PresetProblem p{c.fault, c.name_fault, name, {}};
        const std::string chinese = preset_problem_text(p, LanguageChinese);
        const std::string english = preset_problem_text(p, LanguageEnglish);
        SCOPED_TRACE(english);
        EXPECT_NE(chinese, english);
        for (const std::string& text : {chinese, english}) {
            EXPECT_NE(text.find(name), std::string::npos) << text;
            EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        }
        if (c.fault == PresetFault::BadName) {
            const std::string why = preset_name_fault_text(c.name_fault, LanguageEnglish);
            EXPECT_FALSE(why.empty());
            EXPECT_NE(english.find(why), std::string::npos);
            EXPECT_EQ(std::count(reasons.begin(), reasons.end(), why), 0) << "each reason its own words";
            reasons.push_back(why);
        }
    }
    // The limit is read from the constant, so the sentence must show the number that is in force.
    EXPECT_NE(preset_name_fault_text(PresetNameFault::TooLong, LanguageEnglish)
                  .find(std::to_string(PresetNameMaxBytes)),
              std::string::npos);
    // A default problem means that nothing went wrong, and it has no text.
    EXPECT_EQ(preset_problem_text({}, LanguageEnglish), "");
    EXPECT_FALSE(preset_problem_text({PresetFault::NoUserFolder, {}, name, {}}, LanguageChinese).empty());
}

// The file's own problem is said as the file problems are, naming the file.
TEST(PresetProblemText, AFileProblemIsSaidAsTheFileSaysIt) {
    const FileProblem file{FileStep::Remove, FileWhy::Errno, "/x/presets/bench.svo", EACCES, 0};
    const PresetProblem p{PresetFault::File, PresetNameFault::None, "bench", file};
    for (int language : {LanguageChinese, LanguageEnglish})
        EXPECT_EQ(preset_problem_text(p, language), file_problem_text(file, language));
    const ErrorTexts box = preset_error(PresetAction::Remove, p, LanguageEnglish);
    // Only the first line is fixed here, up to the newline; the file's own reason must appear
    // somewhere in the whole text.
    EXPECT_EQ(box.text.substr(0, box.text.find('\n')), "The preset bench was not removed.");
    EXPECT_NE(box.text.find(file_problem_text(file, LanguageEnglish)), std::string::npos);
}

TEST(PresetTexts, TheMenuMarksShippedPresetsAndTheQuestionNamesThePreset) {
    const Preset mine{"bench", PresetSource::User, "/u/bench.svo"};
    const Preset shipped{"servo-defaults", PresetSource::Shipped,
                         "/usr/share/kelvo/presets/servo-defaults.svo"};
    EXPECT_EQ(preset_item_text(mine, LanguageEnglish), "bench");
    EXPECT_EQ(preset_item_text(mine, LanguageChinese), "bench");
    for (int language : {LanguageChinese, LanguageEnglish}) {
        const std::string item = preset_item_text(shipped, language);
        EXPECT_NE(item.find("servo-defaults"), std::string::npos);
        // The marking may be worded freely: it is enough that the shipped name is in the item and
        // that something is added to it.
        EXPECT_NE(item, "servo-defaults");
        const QuestionTexts q = preset_replace_question("a {name}", language);
        EXPECT_NE(q.question.find("a {name}"), std::string::npos);
        EXPECT_FALSE(q.title.empty());
        EXPECT_NE(q.yes, q.no);
    }
}

}  // namespace
}  // namespace kelvo
