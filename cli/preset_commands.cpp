// preset list, save, show, path and remove: the presets the window's
// Presets menu offers, from the command line, through the same store.

#include <string>
#include <vector>

#include "base/language.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/standard_streams.h"
#include "editor/codec.h"
#include "editor/editor.h"
#include "files/file_io.h"
#include "files/presets.h"
#include "session/preset_folders.h"
#include "texts/file_texts.h"
#include "texts/preset_texts.h"

namespace kelvo::cli {

namespace {

PresetStore store_for_this_run() { return PresetStore(preset_folders_for_this_run()); }

int failed(const PresetProblem& problem) {
    print_error(preset_problem_text(problem, LanguageEnglish));
    return ExitUsage;
}

}  // namespace

int run_preset_list(const Printing& printing) {
    const std::vector<Preset> presets = store_for_this_run().list();
    Output out;
    if (printing.json) {
        Json doc = Json::array();
        for (const Preset& p : presets) {
            Json item = Json::object();
            item["name"] = p.name;
            item["shipped"] = p.shipped();
            item["file"] = path_text(p.file);
            doc.push_back(std::move(item));
        }
        print_json(out, doc);
        return out.finish();
    }
    // A name holds no control character (files/presets.h), so the tab
    // before the mark tells it from the name: cut -f1 gives the names.
    for (const Preset& p : presets) out.line(p.shipped() ? p.name + "\t(shipped)" : p.name);
    return out.finish();
}

int run_preset_save(const std::string& name, const std::string& file, bool replace) {
    // The name first: a bad one is said before standard input is waited for.
    PresetStore store = store_for_this_run();
    if (const PresetResult where = store.user_file(name); !where.ok()) return failed(where.problem);
    ConfigBlock block{};
    const FileResult read = read_servo(file, block);
    if (!read.ok) {
        print_error(file_problem_text(read.problem, LanguageEnglish));
        return ExitUsage;
    }
    const PresetResult saved = store.save(name, block, replace ? PresetReplace::Replace : PresetReplace::Ask);
    if (saved.outcome == PresetOutcome::AskToReplace) {
        print_error("there is a preset named \"" + saved.preset.name + "\" already; use -f to replace it");
        return ExitUsage;
    }
    return saved.ok() ? ExitOk : failed(saved.problem);
}

int run_preset_show(const std::string& name, const Printing& printing) {
    Editor ed;
    ConfigBlock block{};
    const PresetResult read = store_for_this_run().read(name, block);
    if (!read.ok()) return failed(read.problem);
    DecodeBlock(ed, block);
    return show_opened(ed, block, "the preset \"" + read.preset.name + "\"", printing);
}

int run_preset_path(const std::string& name) {
    const PresetResult found = store_for_this_run().find(name);
    if (!found.ok()) return failed(found.problem);
    Output out;
    out.line(path_text(found.preset.file));
    return out.finish();
}

int run_preset_remove(const std::string& name) {
    const PresetResult removed = store_for_this_run().remove(name);
    return removed.ok() ? ExitOk : failed(removed.problem);
}

}  // namespace kelvo::cli
