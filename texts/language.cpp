/*
 * Applies a language to the editor and words the result dialog. Captions come from TextTable by
 * control name, with the designed captions behind it. result_texts sorts a command's end into
 * success, cancel or failure, and leaves the reason for a failure to reason_text.
 */
#include "texts/language.h"

#include "editor/editor.h"
#include "texts/designed_captions.h"
#include "texts/reason_texts.h"
#include "texts/text_table.h"
#include "texts/window_texts.h"

namespace kelvo {

namespace {

// A control with a row shows the row's text; one without keeps its designed
// caption.
template <class Control>
void apply_captions(const std::vector<Control*>& controls, int language) {
    for (Control* c : controls) {
        std::string text = text_in(TextTable, c->name, language);
        // Set afresh from the name on each switch, never from the caption shown, so switching back
        // and forth loses nothing.
        c->caption = text.empty() ? designed_caption(c->name) : std::move(text);
    }
}

}  // namespace

void apply_editor_captions(Editor& ed, int language) {
    apply_captions(ed.labels, language);
    apply_captions(ed.unit_labels, language);
    apply_captions(ed.checks, language);
    apply_captions(ed.radios, language);
    // Must come last: the calls above overwrite the labels' captions, ranges included.
    RefreshRangeLabels(ed);
}

bool english_checked(int language) { return language != LanguageChinese; }

ResultTexts result_texts(std::string_view text, int language, int kind, const TransferFailure& reason) {
    const bool success = kind == 1;
    ResultTexts texts;
    texts.button = text_in(TextTable, "OkBtn", language);
    // Tested only when kind is not 1, so a success stays one whatever step reason holds.
    if (!success && reason.step == FailedStep::Cancelled) {
        // Stopped on request: no fault, and said as such.
        texts.caption = text_in(TextTable, "Info", language);
        texts.line = std::string(text) + ":" + text_in(WindowTexts, "Cancelled", language);
        texts.reason = text_in(WindowTexts, "Cancelled.Reason", language);
        texts.information = true;
        return texts;
    }
    texts.caption = text_in(TextTable, success ? "Info" : "Warn", language);
    texts.line = std::string(text) + ":" + text_in(TextTable, success ? "Succeed" : "Fault", language);
    // On success the reason stays empty, even if one was passed in.
    if (!success) texts.reason = reason_text(reason, language);
    texts.information = success;
    return texts;
}

}  // namespace kelvo
