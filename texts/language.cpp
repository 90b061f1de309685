/*
 * Applies a language to the editor's controls and words the result dialog, taking the texts from
 * the tables by name. Captions are overwritten in place, so switching language means running
 * apply_editor_captions again on the same editor. result_texts changes nothing and returns a fresh
 * set of strings.
 */
#include "texts/language.h"

#include "editor/editor.h"
#include "texts/reason_texts.h"
#include "texts/text_table.h"
#include "texts/window_texts.h"

namespace kelvo {

namespace {

template <class Control>
void apply_captions(const std::vector<Control*>& controls, int language) {
    for (Control* c : controls) {
        // The control's name is the key into the table; an empty answer counts as no row.
        std::string text = LookupText(c->name, language);
        if (!text.empty()) c->caption = std::move(text);
    }
}

}  // namespace

void apply_editor_captions(Editor& ed, int language) {
    apply_captions(ed.labels, language);
    apply_captions(ed.unit_labels, language);
    apply_captions(ed.checks, language);
    apply_captions(ed.radios, language);
    // Has to come last: the label pass above assigns whole captions and would wipe out the ranges
    // written into them.
    RefreshRangeLabels(ed);
}

bool english_checked(int language) { return language != LanguageChinese; }

ResultTexts result_texts(std::string_view text, int language, int kind, const TransferFailure& reason) {
    const bool success = kind == 1;
    ResultTexts texts;
    texts.button = LookupText("OkBtn", language);
    // Success is tested first, so a result of kind 1 is told as success even if reason carries the
    // cancelled step.
    if (!success && reason.step == FailedStep::Cancelled) {
        // Stopped on request: no fault, and said as such.
        texts.caption = LookupText("Info", language);
        texts.line = std::string(text) + ":" + window_text("Cancelled", language);
        texts.reason = window_text("Cancelled.Reason", language);
        texts.information = true;
        return texts;
    }
    texts.caption = LookupText(success ? "Info" : "Warn", language);
    texts.line = std::string(text) + ":" + LookupText(success ? "Succeed" : "Fault", language);
    if (!success) texts.reason = reason_text(reason, language);
    texts.information = success;
    return texts;
}

}  // namespace kelvo
