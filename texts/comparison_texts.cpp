/*
 * Renders a finished WriteComparison as lines of text; the comparing itself is done before this
 * code is called. Each line starts as a window_text sentence whose marks are filled one after
 * another: what the servo holds, then what would be written. Changed fields come first, then the
 * binding, then the bytes in the hidden list, and the closing remarks last. Field names come from
 * the editor's present captions while the sentences follow language, so the two match only when
 * the editor was captioned in that same language.
 */
#include "texts/comparison_texts.h"

#include <string_view>

#include "base/text_util.h"
#include "editor/editor.h"
#include "texts/window_texts.h"

namespace kelvo {

namespace {

std::string replaced(std::string text, std::string_view key, const std::string& value) {
    // Here the key already includes its braces. Resuming after the value keeps an inserted text
    // from being searched again.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// The caption the window shows before the field, without its range and its
// colon: "Neutral", "中点".
std::string caption_of(const Editor& ed, const FieldControl& f, int language) {
    // The later source wins: a check box's caption replaces a label's, and the servo kind takes
    // its own table text whatever the control pointers hold. The pointers are pointers to members,
    // so they are applied to the editor passed in.
    std::string caption;
    if (f.label != nullptr) caption = (ed.*f.label).caption;
    if (f.check != nullptr) caption = (ed.*f.check).caption;
    if (f.kind == FieldControlKind::ServoKind) caption = window_text("Compare.ServoKind", language);
    for (const std::string_view end : {"(", "\xEF\xBC\x9A" /* full-width colon */, ":"})
        if (const size_t at = caption.find(end); at != std::string::npos) caption.erase(at);
    while (!caption.empty() && caption.back() == ' ') caption.pop_back();
    // A caption that is missing, or empty once cut, falls back to the field's own name, so that
    // the line still says which field it is about.
    return caption.empty() ? std::string(f.field) : caption;
}

// Turns a stored value into what the user sees in the control: the servo kind as a radio button's
// caption, "1" as on and any other check value as off, an empty list choice as the no-item text.
// An edit's text passes through unchanged.
std::string shown_value(const Editor& ed, const FieldControl& f, const std::string& value, int language) {
    switch (f.kind) {
        case FieldControlKind::ServoKind:
            return value == "gyro" ? ed.gyro_button.caption : ed.ordinary_button.caption;
        case FieldControlKind::Check:
            return window_text(value == "1" ? "Compare.On" : "Compare.Off", language);
        case FieldControlKind::List: return value.empty() ? window_text("Compare.NoItem", language) : value;
        case FieldControlKind::Edit: break;
    }
    return value;
}

std::string binding_text(uint8_t id, int language) {
    // The raw id stays visible in parentheses behind the word for unbound.
    return adapter_id_is_none(id) ? window_text("Compare.Unbound", language) + " (" + hex2(id) + ")"
                                  : hex2(id);
}

}  // namespace

std::vector<std::string> comparison_lines(const WriteComparison& comparison, const Editor& captions,
                                          int language) {
    std::vector<std::string> lines;
    // The sentence is looked up once; replaced takes its text by value, so the template stays
    // whole for the next change.
    const std::string change = window_text("Compare.Change", language);
    for (const FieldChange& c : comparison.changes) {
        std::string line = replaced(change, "{field}", caption_of(captions, *c.field, language));
        line = replaced(line, "{servo}", shown_value(captions, *c.field, c.servo, language));
        lines.push_back(replaced(line, "{written}", shown_value(captions, *c.field, c.written, language)));
    }
    if (comparison.binds) {
        std::string line = replaced(window_text("Compare.Binding", language), "{servo}",
                                    binding_text(comparison.servo_binding, language));
        // The adapter's id is shown as bare hex, without the unbound wording the servo's side can
        // get.
        lines.push_back(replaced(line, "{adapter}", hex2(comparison.adapter_id)));
    }
    for (const HiddenChange& h : comparison.hidden) {
        std::string line =
            replaced(window_text("Compare.Hidden", language), "{byte}", std::to_string(h.byte));
        line = replaced(line, "{servo}", hex2(h.servo));
        lines.push_back(replaced(line, "{written}", hex2(h.written)));
    }
    // Asked of the comparison and not of lines being empty. This test and the next are
    // independent, so both remarks can appear, this one first.
    if (comparison.changes_nothing()) lines.push_back(window_text("Compare.Nothing", language));
    if (!comparison.kept.empty()) lines.push_back(window_text("Compare.Kept", language));
    return lines;
}

}  // namespace kelvo
