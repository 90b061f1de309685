/*
 * Works out what a write would change on the servo and puts it into lines for the user. The
 * servo's block and the block that would be written are each decoded into an editor, and the
 * fields are compared by the values shown. A byte mask of differing bits runs alongside: whatever
 * no field or binding accounts for is reported as a hidden byte change. The servo's block and
 * adapter id come from one reading step, and the finished comparison is turned into text
 * separately, so neither the comparison nor the text needs the port.
 */
#include "session/compare.h"

#include <algorithm>

#include "base/text_util.h"
#include "device/commands.h"
#include "editor/codec.h"
#include "editor/editor.h"
#include "texts/window_texts.h"

namespace kelvo {

namespace {

// True only when the control stores something and each of its non-null stored fields is in the
// plan's from_servo list. One field outside that list is enough for the control to be compared as
// usual.
bool kept_from_servo(const FieldControl& f) {
    const std::span<const FieldDef* const> from_servo = write_plan().from_servo;
    for (const FieldDef* stored : f.stored)
        if (stored != nullptr && std::find(from_servo.begin(), from_servo.end(), stored) == from_servo.end())
            return false;
    return f.stored[0] != nullptr;
}

// A field may be split over several bytes, so each piece clears its own bits and leaves its
// neighbours' bits in the mask.
void clear_bits(ConfigBlock& mask, const FieldDef& f) {
    for (int i = 0; i < f.piece_count; ++i) mask[f.pieces[i].byte] &= uint8_t(~piece_mask(f.pieces[i]));
}

// The search resumes after the inserted value, so a value that itself contains the key is not
// expanded again and the loop ends.
std::string replaced(std::string text, std::string_view key, const std::string& value) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// The caption the window shows before the field, without its range and its
// colon: "Neutral", "中点".
std::string caption_of(const Editor& ed, const FieldControl& f, int language) {
    std::string caption;
    if (f.label != nullptr) caption = (ed.*f.label).caption;
    if (f.check != nullptr) caption = (ed.*f.check).caption;
    if (f.kind == FieldControlKind::ServoKind) caption = window_text("Compare.ServoKind", language);
    // Each cut works on what the one before left: "Neutral (0-9):" becomes "Neutral " at the
    // bracket, and the loop below drops the space.
    for (const std::string_view end : {"(", "\xEF\xBC\x9A" /* full-width colon */, ":"})
        if (const size_t at = caption.find(end); at != std::string::npos) caption.erase(at);
    while (!caption.empty() && caption.back() == ' ') caption.pop_back();
    // A control without a usable caption is named by its field name, so a line never lacks its
    // subject.
    return caption.empty() ? std::string(f.field) : caption;
}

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
    return adapter_id_is_none(id) ? window_text("Compare.Unbound", language) + " (" + hex2(id) + ")"
                                  : hex2(id);
}

}  // namespace

WriteComparison compare_write(const ConfigBlock& n, const ConfigBlock& servo, uint8_t adapter_id,
                              char decimal_separator) {
    // The comparison is against the merged block, not n, because the merge takes some fields from
    // the servo.
    const ConfigBlock written = merge_for_write(n, servo, adapter_id);
    Editor before, after;
    // Values are compared as text further down, so both editors must be set up alike before
    // decoding.
    set_decimal_separator(before, decimal_separator);
    set_decimal_separator(after, decimal_separator);
    DecodeBlock(before, servo);
    DecodeBlock(after, written);

    WriteComparison out;
    // The bits that change, byte 0 aside (never sent). The window shows the
    // bits the decoder reads, so their changes are the fields' changes
    // (bits that change with the kind while the value shown stays are no
    // change); a field that changes accounts for all of its bits.
    ConfigBlock unexplained{};
    // With 5A on the servo and 58 to be written the mask is 02; a field covering that bit clears
    // it, otherwise the byte ends up in hidden.
    for (int i = 1; i < BlockSize; ++i) unexplained[i] = servo[i] ^ written[i];
    for (const FieldControl& f : field_controls()) {
        if (f.stored[0] != nullptr) clear_bits(unexplained, *f.stored[0]);
        if (kept_from_servo(f)) {
            // The result holds pointers to the control entries, not copies, so it depends on those
            // entries staying alive.
            out.kept.push_back(&f);
            continue;
        }
        const std::string was = field_value(before, f);
        const std::string will = field_value(after, f);
        if (was == will) continue;
        out.changes.push_back({&f, was, will});
        for (const FieldDef* stored : f.stored)
            if (stored != nullptr) clear_bits(unexplained, *stored);
    }
    const FieldDef& binding = *write_plan().binding;
    // An unchanged binding is not reported; a changed one is cleared from the mask so that it does
    // not show up again as a hidden byte.
    if (get_field(servo, binding) != get_field(written, binding)) {
        out.binds = true;
        out.servo_binding = uint8_t(get_field(servo, binding));
        out.adapter_id = adapter_id;
        clear_bits(unexplained, binding);
    }
    for (int i = 1; i < BlockSize; ++i)
        if (unexplained[i] != 0) out.hidden.push_back({i, servo[i], written[i]});
    return out;
}

// ReadConfig needs an editor to fill, but only the raw block is wanted, so the scratch one is
// dropped.
TransferResult read_servo_block(Port& port, ConfigBlock& servo, uint8_t& adapter_id,
                                TransferControl* control) {
    Editor scratch;
    ConfigBlock block{};
    TransferResult r = ReadConfig(scratch, port, &block, control);
    if (r.kind != ResultSuccess) return r;
    CommandFailure why;
    uint8_t id = 0;
    if (!ReadAdapterId(port, id, &why, control)) {
        r.kind = ResultFailure;
        // A cancel during the id read is reported as a cancel, not as a failed command.
        r.reason.step = why.code == FailureCode::Cancelled ? FailedStep::Cancelled : FailedStep::Single;
        r.reason.cause = why;
        return r;
    }
    // The outputs are set only once both reads have succeeded; on failure the caller's values stay
    // as they were.
    servo = block;
    adapter_id = id;
    return r;
}

std::vector<std::string> comparison_lines(const WriteComparison& comparison, const Editor& captions,
                                          int language) {
    std::vector<std::string> lines;
    const std::string change = window_text("Compare.Change", language);
    for (const FieldChange& c : comparison.changes) {
        std::string line = replaced(change, "{field}", caption_of(captions, *c.field, language));
        line = replaced(line, "{servo}", shown_value(captions, *c.field, c.servo, language));
        lines.push_back(replaced(line, "{written}", shown_value(captions, *c.field, c.written, language)));
    }
    if (comparison.binds) {
        std::string line = replaced(window_text("Compare.Binding", language), "{servo}",
                                    binding_text(comparison.servo_binding, language));
        lines.push_back(replaced(line, "{adapter}", hex2(comparison.adapter_id)));
    }
    for (const HiddenChange& h : comparison.hidden) {
        std::string line =
            replaced(window_text("Compare.Hidden", language), "{byte}", std::to_string(h.byte));
        line = replaced(line, "{servo}", hex2(h.servo));
        lines.push_back(replaced(line, "{written}", hex2(h.written)));
    }
    if (comparison.changes_nothing()) lines.push_back(window_text("Compare.Nothing", language));
    // One line stands for all kept fields, however many there are, and it can follow the line
    // saying nothing changes.
    if (!comparison.kept.empty()) lines.push_back(window_text("Compare.Kept", language));
    return lines;
}

}  // namespace kelvo
