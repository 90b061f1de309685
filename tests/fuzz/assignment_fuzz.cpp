// FIELD=VALUE assignments and the number texts under them.
//
// Input: one byte choosing the decimal separator, then lines. A line whose
// first byte is below 0x80 is taken as it is; otherwise that byte names a
// field and the rest of the line is its value.
//
// Checked for every line: parse_int and parse_num accept exactly their
// grammar (sign, digits, one point, exponent; no spaces), parse_int exactly
// the values within int, and agree with int_or and num_or; int_text and
// general_text read back; fixed_text has exactly one decimal.
// check_assignment accepts exactly a known field with a value its control
// can take, and after apply_assignment a list, a check box or the kind shows
// that value. At the end the editor encodes a block with the reserved bits 0
// and byte 6 at 04.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "editor/codec.h"
#include "editor/editor.h"
#include "editor/field_values.h"
#include "editor/numtext.h"
#include "tests/fuzz/fuzz_input.h"
#include "texts/values_texts.h"

namespace kelvo {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// [+-]digits, judged here: the whole number's canonical text ("-0" is "0"),
// or nothing when the text is no whole number or lies outside int.
std::optional<std::string> whole_number(std::string_view t) {
    std::string sign;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        if (t[0] == '-') sign = "-";
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    for (const char c : t)
        if (!digit(c)) return std::nullopt;
    while (t.size() > 1 && t[0] == '0') t.remove_prefix(1);
    if (t == "0") return std::string("0");
    const std::string_view limit = sign.empty() ? "2147483647" : "2147483648";
    if (t.size() > limit.size() || (t.size() == limit.size() && t > limit)) return std::nullopt;
    return sign + std::string(t);
}

// The grammar of a decimal number, judged here, as a C-locale text for
// strtold; nothing when the text is none.
std::optional<std::string> decimal_number(std::string_view t, char sep) {
    std::string c;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) c += t[i++];
    size_t digits = 0;
    while (i < t.size() && digit(t[i])) c += t[i++], ++digits;
    if (i < t.size() && (t[i] == '.' || t[i] == sep)) {
        c += '.';
        ++i;
        while (i < t.size() && digit(t[i])) c += t[i++], ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        c += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) c += t[i++];
        size_t exp_digits = 0;
        while (i < t.size() && digit(t[i])) c += t[i++], ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    return c;
}

void check_numbers(std::string_view text, char sep) {
    const std::optional<int> i = parse_int(text);
    const std::optional<std::string> whole = whole_number(text);
    KELVO_FUZZ_CHECK(i.has_value() == whole.has_value());
    if (i) {
        KELVO_FUZZ_CHECK(int_text(*i) == *whole);
        KELVO_FUZZ_CHECK(parse_int(int_text(*i)) == i);
    }
    KELVO_FUZZ_CHECK(int_or(text, -12345) == i.value_or(-12345));

    const std::optional<long double> v = parse_num(text, sep);
    const std::optional<std::string> c_text = decimal_number(text, sep);
    KELVO_FUZZ_CHECK(v.has_value() == c_text.has_value());
    KELVO_FUZZ_CHECK(!(v && std::isnan(*v)));
    if (!v) {
        KELVO_FUZZ_CHECK(num_or(text, -2.5L, sep) == -2.5L);
        return;
    }
    KELVO_FUZZ_CHECK(*v == std::strtold(c_text->c_str(), nullptr));
    KELVO_FUZZ_CHECK(num_or(text, -2.5L, sep) == *v);
    if (std::isinf(*v)) return;
    // General text: 15 significant digits, which read back within rounding.
    const std::optional<long double> back = parse_num(general_text(*v, sep), sep);
    KELVO_FUZZ_CHECK(back.has_value());
    if (std::fabs(*v) >= LDBL_MIN) {
        KELVO_FUZZ_CHECK(std::fabs(*back - *v) <= std::fabs(*v) * 1e-14L);
    }
    if (std::fabs(*v) < 1e30L) {
        const std::string fixed = fixed_text(*v, sep);
        const size_t point = fixed.find(sep);
        KELVO_FUZZ_CHECK(point != std::string::npos && point + 2 == fixed.size() && digit(fixed.back()));
        KELVO_FUZZ_CHECK(parse_num(fixed, sep).has_value());
        const std::string hash = zero_hash_text(*v, sep);
        KELVO_FUZZ_CHECK(parse_num(hash, sep).has_value());
        KELVO_FUZZ_CHECK(!(hash.size() >= 2 && hash[hash.size() - 2] == sep && hash.back() == '0'));
    }
}

void check_assignment_line(Editor& ed, std::string_view text) {
    const AssignmentCheck c = check_assignment(ed, text);
    const size_t eq = text.find('=');
    if (!c.ok) {
        KELVO_FUZZ_CHECK(c.fault != AssignmentFault::None);
        KELVO_FUZZ_CHECK(!assignment_fault_text(c, ed).empty());
        return;
    }
    KELVO_FUZZ_CHECK(eq != std::string_view::npos);
    const FieldAssignment& a = c.assignment;
    KELVO_FUZZ_CHECK(a.field != nullptr && a.field == find_field_control(text.substr(0, eq)));
    KELVO_FUZZ_CHECK(a.value == text.substr(eq + 1));
    const FieldControl& f = *a.field;
    switch (f.kind) {
        case FieldControlKind::ServoKind: KELVO_FUZZ_CHECK(a.value == "servo" || a.value == "gyro"); break;
        case FieldControlKind::Check: KELVO_FUZZ_CHECK(a.value == "0" || a.value == "1"); break;
        case FieldControlKind::List: {
            // An empty value selects no item; any other names one.
            const ListBox& list = ed.*f.list;
            if (a.value.empty()) {
                KELVO_FUZZ_CHECK(a.list_index == -1);
                break;
            }
            KELVO_FUZZ_CHECK(a.list_index >= 0 && size_t(a.list_index) < list.items.size());
            KELVO_FUZZ_CHECK(list.items[size_t(a.list_index)] == a.value);
            break;
        }
        case FieldControlKind::Edit: break;
    }
    apply_assignment(ed, a);
    if (f.kind != FieldControlKind::Edit) {
        KELVO_FUZZ_CHECK(field_value(ed, f) == a.value);
    }
}

}  // namespace
}  // namespace kelvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvo;
    fuzz::Input in(data, size);
    const char sep = (in.byte() & 1) ? ',' : '.';
    Editor ed;
    set_decimal_separator(ed, sep);
    const auto fields = field_controls();
    while (!in.empty()) {
        std::string_view line = in.line();
        std::string named;
        if (!line.empty() && static_cast<unsigned char>(line[0]) >= 0x80) {
            named = std::string(fields[static_cast<unsigned char>(line[0]) % fields.size()].field) + "=";
            named += line.substr(1);
            line = named;
        }
        check_numbers(line, sep);
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos) check_numbers(line.substr(eq + 1), sep);
        check_assignment_line(ed, line);
    }
    ConfigBlock b;
    EncodeBlock(ed, b);
    KELVO_FUZZ_CHECK(b[6] == 0x04);
    for (size_t i = 0; i < b.size(); ++i) KELVO_FUZZ_CHECK((b[i] & ReservedMask[i]) == 0);
    return 0;
}
