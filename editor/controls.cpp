#include "editor/controls.h"

#include <algorithm>
#include <utility>

#include "editor/numtext.h"

namespace kelvo {

void set_text(Edit& e, std::string_view text) {
    if (e.guarded) return;
    // Cleared before the comparison, so setting an equal text also ends the user's edit.
    e.edited = false;
    if (e.text == text) return;
    e.text.assign(text);
    if (e.on_change) {
        // Keep the handler alive even if it detaches itself meanwhile.
        auto handler = e.on_change;
        handler();
    }
}

void input_text(Edit& e, std::string_view text) {
    if (e.text == text) return;
    if (!e.edited) {
        // Only the first change saves the old text: typing 1, 12, 120 over 82 keeps 82.
        e.before_input = e.text;
        e.edited = true;
    }
    e.text.assign(text);
    if (!e.on_change) return;
    auto handler = e.on_change;
    e.guarded = true;
    handler();
    e.guarded = false;
}

void set_text_detached(Edit& e, std::string_view text) {
    std::function<void()> detached = std::move(e.on_change);
    e.on_change = nullptr;
    set_text(e, text);
    e.on_change = std::move(detached);
}

void key_down(Edit& e, EditKey& key) {
    if (e.on_key_down) e.on_key_down(key);
    if (e.spinner && key != EditKey::None) user_step(*e.spinner, key == EditKey::Up ? 1 : -1);
}

void key_up(Edit& e, EditKey& key) {
    if (e.on_key_up) e.on_key_up(key);
}

namespace {
int clamp_to(const Spinner& s, long long v) {
    if (v < s.min) v = s.min;
    if (v > s.max) v = s.max;
    return int(v);
}
}  // namespace

int query(Spinner& s) {
    if (s.edit) {
        if (auto v = parse_int(s.edit->text); v && *v >= s.min && *v <= s.max) s.position = *v;
    }
    return s.position;
}

void set_position(Spinner& s, int v) {
    if (v == query(s)) return;
    s.position = clamp_to(s, v);
    if (s.edit) set_text(*s.edit, int_text(s.position));
}

void user_step(Spinner& s, int direction) {
    const long long current = query(s);
    s.position = clamp_to(s, direction > 0 ? current + s.step : current - s.step);
    if (s.edit) set_text(*s.edit, int_text(s.position));
}

std::string selected_text(const ListBox& l) {
    if (l.index < 0 || l.index >= int(l.items.size())) return {};
    return l.items[size_t(l.index)];
}

void set_checked(RadioButton& r, bool checked) {
    if (r.checked == checked) return;
    r.checked = checked;
    if (!checked) return;
    // Both flags are settled before the handler runs, so it never sees two checked buttons.
    if (r.sibling) r.sibling->checked = false;
    if (r.on_click) {
        auto handler = r.on_click;
        handler();
    }
}

void click(RadioButton& r) {
    r.checked = true;
    if (r.sibling) r.sibling->checked = false;
    if (r.on_click) {
        auto handler = r.on_click;
        handler();
    }
}

}  // namespace kelvo
