/*
 * Puts a WriteComparison into lines for a dialog. comparison_lines fixes the order: changed
 * fields, the binding, changed bytes that no field shows, then the closing remarks. Each line is a
 * WindowTexts row with its places filled in. For the fields, caption_of finds the name in the
 * editor's present captions and shown_value turns the stored value into what the control would
 * show, so the captions must already be in the language asked for.
 */
#include "texts/comparison_texts.h"

#include <string_view>

#include "base/text_util.h"
#include "editor/editor.h"
#include "texts/window_texts.h"

namespace kelvo {

namespace {

// The caption the window shows before the field, without its range and its
// colon: "Neutral", "中点".
std::string caption_of(const Editor& ed, const FieldControl& f, int language) {
    std::string caption;
    // The later assignments win: a check box's caption replaces a label's, and the servo kind,
    // which is chosen by two buttons, takes a row of its own.
    if (f.label != nullptr) caption = (ed.*f.label).caption;
    if (f.check != nullptr) caption = (ed.*f.check).caption;
    if (f.kind == FieldControlKind::ServoKind) caption = text_in(WindowTexts, "Compare.ServoKind", language);
    // Each mark cuts off all that follows it. "中点(1360-1640)：" is cut at "(" to "中点", and the
    // colon is then gone already.
    for (const std::string_view end : {"(", "\xEF\xBC\x9A" /* full-width colon */, ":"})
        if (const size_t at = caption.find(end); at != std::string::npos) caption.erase(at);
    while (!caption.empty() && caption.back() == ' ') caption.pop_back();
    // A field left without a caption is still named in the list, by its field name.
    return caption.empty() ? std::string(f.field) : caption;
}

std::string shown_value(const Editor& ed, const FieldControl& f, const std::string& value, int language) {
    switch (f.kind) {
        case FieldControlKind::ServoKind:
            // Any value but "gyro" reads as the ordinary servo.
            return value == "gyro" ? ed.gyro_button.caption : ed.ordinary_button.caption;
        case FieldControlKind::Check:
            return text_in(WindowTexts, value == "1" ? "Compare.On" : "Compare.Off", language);
        case FieldControlKind::List:
            // An empty value would leave a gap in the sentence, so it gets words of its own.
            return value.empty() ? text_in(WindowTexts, "Compare.NoItem", language) : value;
        case FieldControlKind::Edit: break;
    }
    return value;
}

std::string binding_text(uint8_t id, int language) {
    // An id that means no adapter still shows its hex value, in parentheses after the word for
    // unbound.
    return adapter_id_is_none(id) ? text_in(WindowTexts, "Compare.Unbound", language) + " (" + hex2(id) + ")"
                                  : hex2(id);
}

}  // namespace

std::vector<std::string> comparison_lines(const WriteComparison& comparison, const Editor& captions,
                                          int language) {
    std::vector<std::string> lines;
    const std::string change = text_in(WindowTexts, "Compare.Change", language);
    // c.field is dereferenced here, so it must not be null.
    for (const FieldChange& c : comparison.changes)
        lines.push_back(fill(change, {{"field", caption_of(captions, *c.field, language)},
                                      {"servo", shown_value(captions, *c.field, c.servo, language)},
                                      {"written", shown_value(captions, *c.field, c.written, language)}}));
    if (comparison.binds)
        lines.push_back(fill(text_in(WindowTexts, "Compare.Binding", language),
                             {{"servo", binding_text(comparison.servo_binding, language)},
                              {"adapter", hex2(comparison.adapter_id)}}));
    const std::string hidden = text_in(WindowTexts, "Compare.Hidden", language);
    for (const HiddenChange& h : comparison.hidden)
        lines.push_back(
            fill(hidden,
                 {{"byte", std::to_string(h.byte)}, {"servo", hex2(h.servo)}, {"written", hex2(h.written)}}));
    if (comparison.changes_nothing()) lines.push_back(text_in(WindowTexts, "Compare.Nothing", language));
    // Added whether or not something changes, so this line can follow the one that says nothing
    // would.
    if (!comparison.kept.empty()) lines.push_back(text_in(WindowTexts, "Compare.Kept", language));
    return lines;
}

}  // namespace kelvo
