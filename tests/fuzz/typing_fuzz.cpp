// What a user does in the editor, in any order: typing and pasting into any
// edit, leaving it, arrow keys, the spinners' arrows, the kind buttons, the
// unit labels, the lists and the check boxes; then the block is encoded.
//
// Input: one byte choosing the decimal separator, then actions, each an
// action byte and what it needs (a control, a text).
//
// Checked: after every encode the reserved bits of the block are 0, byte 6
// is 04 and the kind is 0 or 1; and the block, opened in a fresh editor and
// saved, opens and saves unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/codec.h"
#include "editor/editor.h"
#include "tests/fuzz/fuzz_input.h"

namespace kelvo {
namespace {

// Mostly what a user types into a number field; now and then raw bytes.
std::string typed_text(fuzz::Input& in) {
    static constexpr char Keys[] = "0123456789.,-+eE ";
    const uint8_t head = in.byte();
    const size_t length = head % 16;
    if (head & 0x80) return std::string(in.text(length));
    std::string text;
    for (size_t i = 0; i < length; ++i) text += Keys[in.pick(sizeof Keys - 1)];
    return text;
}

ConfigBlock encode_and_check(Editor& ed) {
    ConfigBlock b;
    EncodeBlock(ed, b);
    KELVO_FUZZ_CHECK(b[6] == 0x04);
    KELVO_FUZZ_CHECK(get_field(b, field::servo_kind) <= 1u);
    for (size_t i = 0; i < b.size(); ++i) KELVO_FUZZ_CHECK((b[i] & ReservedMask[i]) == 0);
    return b;
}

}  // namespace
}  // namespace kelvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvo;
    fuzz::Input in(data, size);
    Editor ed;
    set_decimal_separator(ed, (in.byte() & 1) ? ',' : '.');
    while (!in.empty()) {
        const uint8_t action = in.byte();
        const bool then_leave = action & 0x80;
        switch (action % 11) {
            case 0: type_text(ed, *ed.edits[in.pick(ed.edits.size())], typed_text(in), then_leave); break;
            case 1: paste_text(ed, *ed.edits[in.pick(ed.edits.size())], typed_text(in), then_leave); break;
            case 2: leave(ed, *ed.edits[in.pick(ed.edits.size())]); break;
            case 3: {
                Edit& e = *ed.edits[in.pick(ed.edits.size())];
                EditKey key = (in.byte() & 1) ? EditKey::Up : EditKey::Down;
                if (then_leave)
                    key_up(e, key);
                else
                    key_down(e, key);
                break;
            }
            case 4: user_step(*ed.spinners[in.pick(ed.spinners.size())], then_leave ? 1 : -1); break;
            case 5: click(then_leave ? ed.gyro_button : ed.ordinary_button); break;
            case 6: {
                UnitLabel& u = *ed.unit_labels[in.pick(ed.unit_labels.size())];
                if (u.on_click) u.on_click();
                break;
            }
            case 7: {
                ListBox& l = *ed.lists[in.pick(ed.lists.size())];
                l.index = int(in.pick(l.items.size() + 1)) - 1;
                break;
            }
            case 8: {
                CheckBox& c = *ed.checks[in.pick(ed.checks.size())];
                c.checked = !c.checked;
                break;
            }
            case 9: commit_focused(ed); break;
            default: encode_and_check(ed); break;
        }
    }
    // Encoding twice need not give the same block here: after a kind switch
    // a spinner may keep a position outside its new range, and the first
    // encode's sync writes it into the edit.
    const ConfigBlock saved = encode_and_check(ed);
    // A typed value outside its field's range is cut to the field's width,
    // so the saved block need not open as what was typed; but what it opens
    // as saves the same again.
    Editor opened;
    DecodeBlock(opened, saved);
    const ConfigBlock resaved = encode_and_check(opened);
    DecodeBlock(opened, resaved);
    KELVO_FUZZ_CHECK(encode_and_check(opened) == resaved);
    return 0;
}
