/*
 * Reads and sets the editor's controls as text, reaching them through the member pointers of a
 * FieldControl row. The kind picks the pointer, since those a kind does not use are null. An
 * assignment passes through two stages: check_assignment resolves the text against an editor it
 * leaves unchanged, and apply_assignment then acts on the result, using the text for an edit and
 * the resolved index or flag for the other kinds. For a batch, apply_assignments settles the order
 * first and then applies one assignment at a time.
 */
#include "editor/field_values.h"

#include <algorithm>
#include <array>

namespace kelvo {

namespace {

// The words of the kind and of a check box.
constexpr const char* OrdinaryWord = "servo";
constexpr const char* GyroWord = "gyro";
constexpr const char* OffWord = "0";
constexpr const char* OnWord = "1";

// ok keeps its default of false, and the offending text is copied because the view may not outlive
// the caller's string.
AssignmentCheck refused(AssignmentFault fault, std::string_view text, const FieldControl* field = nullptr) {
    AssignmentCheck r;
    r.fault = fault;
    r.text = std::string(text);
    r.assignment.field = field;
    return r;
}

}  // namespace

const char* field_control_name(const Editor& ed, const FieldControl& f) {
    switch (f.kind) {
        case FieldControlKind::ServoKind: return (ed.*f.ordinary).name;
        case FieldControlKind::Edit: return (ed.*f.edit).name;
        case FieldControlKind::List: return (ed.*f.list).name;
        case FieldControlKind::Check: return (ed.*f.check).name;
    }
    return "";
}

std::string field_value(const Editor& ed, const FieldControl& f) {
    switch (f.kind) {
        // The gyro button alone decides the kind; the ordinary button's flag is not consulted.
        case FieldControlKind::ServoKind: return (ed.*f.gyro).checked ? GyroWord : OrdinaryWord;
        case FieldControlKind::Edit: return (ed.*f.edit).text;
        case FieldControlKind::List: return selected_text(ed.*f.list);
        case FieldControlKind::Check: return (ed.*f.check).checked ? OnWord : OffWord;
    }
    return {};
}

std::vector<std::string> field_value_choices(const Editor& ed, const FieldControl& f) {
    switch (f.kind) {
        case FieldControlKind::ServoKind: return {OrdinaryWord, GyroWord};
        case FieldControlKind::Edit: return {};
        case FieldControlKind::List: return (ed.*f.list).items;
        case FieldControlKind::Check: return {OffWord, OnWord};
    }
    return {};
}

std::vector<FieldLine> field_lines(const Editor& ed) {
    std::vector<FieldLine> lines;
    lines.reserve(field_controls().size());
    for (const FieldControl& f : field_controls()) lines.push_back({f.field, field_value(ed, f)});
    return lines;
}

AssignmentCheck check_assignment(const Editor& ed, std::string_view text) {
    // Later '=' signs belong to the value: "a=b=c" splits into "a" and "b=c".
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) return refused(AssignmentFault::NotAnAssignment, text);
    const std::string_view name = text.substr(0, eq);
    const std::string_view value = text.substr(eq + 1);
    const FieldControl* f = find_field_control(name);
    if (f == nullptr) return refused(AssignmentFault::UnknownField, name);

    AssignmentCheck r;
    r.assignment.field = f;
    r.assignment.value = std::string(value);
    switch (f->kind) {
        case FieldControlKind::ServoKind:
            if (value != OrdinaryWord && value != GyroWord)
                return refused(AssignmentFault::NotAKind, value, f);
            r.assignment.on = value == GyroWord;
            break;
        case FieldControlKind::Edit: break;
        case FieldControlKind::List: {
            // No text at all is no item selected, as a list shows a code
            // beyond its items.
            if (value.empty()) break;
            const ListBox& list = ed.*f->list;
            // The scan runs on after a match, so among items with equal text the last one wins; an
            // index still at -1 afterwards means no match.
            for (size_t i = 0; i < list.items.size(); ++i)
                if (list.items[i] == value) r.assignment.list_index = static_cast<int>(i);
            if (r.assignment.list_index < 0) return refused(AssignmentFault::NoSuchItem, value, f);
            break;
        }
        case FieldControlKind::Check:
            if (value != OffWord && value != OnWord) return refused(AssignmentFault::NotACheck, value, f);
            r.assignment.on = value == OnWord;
            break;
    }
    r.ok = true;
    return r;
}

CommitResult apply_assignment(Editor& ed, const FieldAssignment& a) {
    if (a.field == nullptr) return {};
    const FieldControl& f = *a.field;
    // The comparison is made when the assignment is applied, not when it is checked, so it sees
    // what earlier assignments in the batch changed, such as values converted by a kind switch.
    if (a.listed && field_value(ed, f) == a.value) return {};
    switch (f.kind) {
        // The conversion of ranges and values hangs on the buttons' on_click handler, so setting
        // the checked flag directly would skip it.
        case FieldControlKind::ServoKind: click(a.on ? ed.*f.gyro : ed.*f.ordinary); break;
        case FieldControlKind::Edit: {
            Edit& e = ed.*f.edit;
            paste_text(ed, e, a.value, false);
            return leave(ed, e, a.listed ? CommitSource::Listed : CommitSource::Typed);
        }
        case FieldControlKind::List: {
            ListBox& list = ed.*f.list;
            // The index was resolved earlier, so it is tested again against the list as it is now;
            // one out of range leaves the selection alone, and -1 clears it. Without the cast, -1
            // would be compared as a huge unsigned number and fail.
            if (a.list_index >= -1 && a.list_index < static_cast<int>(list.items.size()))
                list.index = a.list_index;
            break;
        }
        case FieldControlKind::Check: (ed.*f.check).checked = a.on; break;
    }
    return {};
}

std::vector<size_t> applying_order(std::span<const FieldAssignment> list) {
    // Each assignment's place: its own index, or that of the assignment it
    // waits for; ties keep the one waited for first, then the given order.
    struct Place {
        size_t anchor;
        bool waits;
        size_t index;
    };
    std::vector<Place> places;
    places.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const FieldControl* f = list[i].field;
        size_t anchor = i;
        if (f != nullptr && f->range_from != nullptr) {
            // There is no stop at the first match, so the anchor ends on the last one: a limit at
            // 0 with its neutral at 1 and again at 2 gets anchor 2.
            for (size_t j = i + 1; j < list.size(); ++j) {
                const FieldControl* g = list[j].field;
                if (g == nullptr) continue;
                // The kind switch converts what came before it.
                if (g->kind == FieldControlKind::ServoKind) break;
                if (std::string_view(g->field) == f->range_from) anchor = j;
            }
        }
        places.push_back({anchor, anchor != i, i});
    }
    // With pulse_lower, pulse_upper and neutral given in that order, all three have anchor 2 and
    // only the neutral does not wait, so the result is 2, 0, 1. The stable sort keeps the two
    // limits as given.
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        if (a.anchor != b.anchor) return a.anchor < b.anchor;
        return !a.waits && b.waits;
    });
    std::vector<size_t> order;
    order.reserve(places.size());
    for (const Place& p : places) order.push_back(p.index);
    return order;
}

void apply_assignments(Editor& ed, std::span<const FieldAssignment> list, const CommitReport& report) {
    for (const size_t i : applying_order(list)) {
        const CommitResult r = apply_assignment(ed, list[i]);
        // Calling an empty std::function throws, hence the test.
        if (report) report(list[i], r);
    }
}

}  // namespace kelvo
