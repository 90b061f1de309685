// What the window and the command line say about presets (files/presets.h),
// in either language: why a name is no preset name, why a preset could not
// be found, read, saved or removed, the question before a preset is
// replaced, the error boxes, and a shipped preset's caption in the Presets
// menu. In English these are kelvo-cli's words too.
#pragma once

#include <string>
#include <string_view>

#include "files/presets.h"
#include "texts/window_sentences.h"

namespace kelvo {

// Why the name is no preset name, as the end of a sentence: "it holds / or
// \, which would name a folder"; "" for None.
std::string preset_name_fault_text(PresetNameFault fault, int language);

// The problem in one line, naming the preset (or its file): "cannot name a
// preset "a/b": it holds / or \, which would name a folder", "there is no
// preset named "bench""; "" when there is none.
std::string preset_problem_text(const PresetProblem& problem, int language);

enum class PresetAction { Open, Save, Remove };

// The error box when a preset could not be opened, saved or removed: the
// sentence naming it, then the problem on a line of its own.
ErrorTexts preset_error(PresetAction action, const PresetProblem& problem, int language);

// Asked before a save replaces the user's preset name.
QuestionTexts preset_replace_question(std::string_view name, int language);

// The Presets menu's item of a preset: the user's by its name, a shipped
// one marked as such, "servo-defaults (shipped)".
std::string preset_item_text(const Preset& preset, int language);

}  // namespace kelvo
