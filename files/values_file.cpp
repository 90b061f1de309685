#include "files/values_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <set>

#include "base/text_util.h"
#include "editor/codec.h"
#include "editor/editor.h"
#include "editor/field_values.h"
#include "files/file_io.h"

namespace kelvo {

namespace {

using Json = nlohmann::ordered_json;

// A plain decimal number: an optional '-', digits, and at most one '.'
// with digits on both sides. Whether it has a '.' is in fraction.
bool plain_number(std::string_view text, bool& fraction) {
    // "-12.5" passes with fraction true; "5.", ".5", "+5" and "-" fail. Leading zeros pass here
    // and are caught by the write-back test in edit_value.
    fraction = false;
    size_t i = text.starts_with('-') ? 1 : 0;
    const size_t digits_from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits_from) return false;
    if (i == text.size()) return true;
    if (text[i] != '.') return false;
    const size_t fraction_from = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    fraction = true;
    return i > fraction_from && i == text.size();
}

// An edit's text as a JSON number when the number writes back as exactly
// that text, so that nothing of what the window shows is lost; else the
// text itself.
Json edit_value(const std::string& text) {
    bool fraction = false;
    if (!plain_number(text, fraction)) return text;
    Json number;
    if (fraction) {
        double v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size()) return text;
        number = v;
    } else {
        long long v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // A number too large for long long ends here and stays text.
        if (ec != std::errc() || end != text.data() + text.size()) return text;
        number = v;
    }
    // "1500" and "6.0" become numbers; "007" would come back as 7 and "12.50" as 12.5, so these
    // stay strings.
    return number.dump() == text ? number : Json(text);
}

JsonKind kind_of(Json::value_t type) {
    switch (type) {
        case Json::value_t::null: return JsonKind::Null;
        case Json::value_t::object: return JsonKind::Object;
        case Json::value_t::array: return JsonKind::List;
        case Json::value_t::string: return JsonKind::Text;
        case Json::value_t::boolean: return JsonKind::TrueOrFalse;
        case Json::value_t::binary: return JsonKind::Binary;
        case Json::value_t::discarded: return JsonKind::Other;
        // Signed, unsigned and floating-point numbers are separate types in the library but one
        // kind in a message.
        default: return JsonKind::Number;
    }
}

ValuesRead refused(ValuesFault fault, std::string where = {}, JsonKind got = JsonKind::Other,
                   ValueTakes takes = ValueTakes::NumberOrText, std::string detail = {}) {
    // A fresh result, so a refusal carries none of the entries read before it.
    ValuesRead r;
    r.fault = fault;
    r.where = std::move(where);
    r.got = got;
    r.takes = takes;
    r.detail = std::move(detail);
    return r;
}

// One field's JSON value as the VALUE of FIELD=VALUE; false, with why, for
// a value no control of that kind takes.
bool value_text(const FieldControl* f, const std::string& key, const Json& value, std::string& text,
                ValuesRead& why) {
    const auto refuse = [&](ValueTakes takes) {
        why = refused(ValuesFault::WrongValue, key, kind_of(value.type()), takes);
        return false;
    };
    // A name with no control is treated as an edit field; it is not refused here.
    const FieldControlKind kind = f != nullptr ? f->kind : FieldControlKind::Edit;
    // Text is taken for any kind of control, unchecked. Numbers are refused for the servo kind,
    // true and false are for check boxes, and null is for lists.
    if (value.is_string()) {
        text = value.get<std::string>();
        return true;
    }
    if (value.is_number()) {
        if (kind == FieldControlKind::ServoKind) return refuse(ValueTakes::ServoOrGyro);
        // The shortest text that reads back as the number: 12.5, 6.0, 1500.
        text = value.dump();
        return true;
    }
    if (value.is_boolean()) {
        if (kind != FieldControlKind::Check) return refuse(ValueTakes::NumberOrText);
        text = value.get<bool>() ? "1" : "0";
        return true;
    }
    if (value.is_null()) {
        if (kind != FieldControlKind::List) return refuse(ValueTakes::NumberOrText);
        // The counterpart of values_json, which writes a list without a value as null; the entry
        // becomes "name=" with nothing after it.
        text.clear();
        return true;
    }
    // Objects and arrays end here, whatever the control.
    return refuse(kind == FieldControlKind::Check ? ValueTakes::TrueOrFalse : ValueTakes::NumberOrText);
}

// The document as nlohmann's own parser builds it, but refusing a key that
// the object it is in already holds (which would keep the last value
// silently), and keeping where a parse error is and what was read there,
// for a message in our own words.
class JsonBuilder final : public nlohmann::json_sax<Json> {
public:
    Json root;
    // When false came back: a key given twice (its place, "fields.neutral";
    // "" for an empty key at the top), or a parse error.
    bool duplicated = false;
    std::string duplicate;
    bool failed = false;
    std::size_t position = 0;  // bytes read when the error was found
    std::string token;         // what the parser had read of the token there
    int error_id = 0;          // the library's number for the error (101 syntax, 406 number)

    bool null() override { return put(Json(nullptr)); }
    bool boolean(bool value) override { return put(Json(value)); }
    bool number_integer(number_integer_t value) override { return put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return put(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return put(Json(value)); }
    bool string(string_t& value) override { return put(Json(std::move(value))); }
    bool binary(binary_t& value) override { return put(Json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        Level& level = levels_.back();
        if (level.value->contains(name)) {
            duplicated = true;
            duplicate = place(name);
            return false;
        }
        level.key = std::move(name);
        return true;
    }
    bool parse_error(std::size_t at, const std::string& last_token, const Json::exception& e) override {
        failed = true;
        position = at;
        token = last_token;
        error_id = e.id;
        return false;
    }

private:
    struct Level {
        Json* value;
        std::string name;  // where it stands: "" for the document, "fields", "list[2]"
        std::string key;   // in an object: the key whose value comes next
    };
    std::vector<Level> levels_;

    std::string place(const std::string& key) const {
        const std::string& name = levels_.back().name;
        return name.empty() ? key : name + "." + key;
    }
    // Where the next value goes, and the name of its place.
    Json* slot(std::string& name) {
        if (levels_.empty()) return &root;
        Level& level = levels_.back();
        if (level.value->is_array()) {
            name = level.name + "[" + std::to_string(level.value->size()) + "]";
            level.value->push_back(Json());
            return &level.value->back();
        }
        name = place(level.key);
        return &(*level.value)[level.key];
    }
    bool put(Json value) {
        std::string name;
        *slot(name) = std::move(value);
        return true;
    }
    bool open(Json value) {
        std::string name;
        Json* at = slot(name);
        *at = std::move(value);
        levels_.push_back({at, std::move(name), {}});
        return true;
    }
    bool close() {
        levels_.pop_back();
        return true;
    }
};

// The first characters of a number too large for a message: at most this
// many are shown.
constexpr size_t ShownNumberLength = 20;

size_t characters(std::string_view text) {
    size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// The UTF-8 character (or the lone byte) at the start of text.
std::string_view first_character(std::string_view text) {
    size_t n = 1;
    while (n < text.size() && n < 4 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return text.substr(0, n);
}

ValuesRead not_json(std::string_view content, const JsonBuilder& built) {
    ValuesRead r = refused(ValuesFault::NotJson);
    // The parser stops just after the byte it could not take; a number out
    // of range is named where it begins.
    size_t at = built.position > 0 ? built.position - 1 : 0;
    if (built.error_id == 406) {
        r.json_error = JsonError::NumberOutOfRange;
        r.token_length = characters(built.token);
        r.detail = built.token.substr(0, ShownNumberLength);
        at = built.token.size() <= at + 1 ? at + 1 - built.token.size() : 0;
    } else if (at >= content.size()) {
        r.json_error = JsonError::EndsEarly;
        at = content.size();
    } else {
        r.json_error = JsonError::Unexpected;
        r.detail = std::string(first_character(content.substr(at)));
    }
    // Its line and column (in characters), from 1.
    at = std::min(at, content.size());
    const size_t line_start = content.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = line_start == std::string_view::npos || at == 0 ? 0 : line_start + 1;
    r.line = 1 + int(std::count(content.begin(), content.begin() + std::ptrdiff_t(from), '\n'));
    r.column = 1 + int(characters(content.substr(from, at - from)));
    return r;
}

ValuesRead parse_json(std::string_view content) {
    JsonBuilder built;
    Json::sax_parse(content.begin(), content.end(), &built);
    if (built.duplicated) return refused(ValuesFault::DuplicateKey, built.duplicate);
    if (built.failed) return not_json(content, built);
    const Json& doc = built.root;
    if (!doc.is_object()) return refused(ValuesFault::NotAnObject);
    ValuesRead out, why;
    std::string text;
    const FieldControl* kind = find_field_control("servo_kind");
    for (const auto& [key, value] : doc.items()) {
        if (key == "servo_kind") {
            if (!value_text(kind, key, value, text, why)) return why;
            // The kind converts the values that follow it, so it goes first.
            out.entries.insert(out.entries.begin(), {"servo_kind=" + text, key});
        } else if (key == "fields") {
            if (!value.is_object())
                return refused(ValuesFault::FieldsNotAnObject, key, kind_of(value.type()));
            for (const auto& [name, v] : value.items()) {
                const std::string where = "fields." + name;
                if (!value_text(find_field_control(name), where, v, text, why)) return why;
                std::string assignment = name;
                assignment += '=';
                assignment += text;
                out.entries.push_back({std::move(assignment), where});
            }
        } else if (key != "bytes") {
            return refused(ValuesFault::UnknownKey, key);
        }
    }
    out.ok = true;
    return out;
}

}  // namespace

// The fields come from ed and the bytes from block, and the two are not compared, so the caller
// must pass a pair that belongs together.
std::string values_json(const Editor& ed, const ConfigBlock& block) {
    Json doc = Json::object();
    Json fields = Json::object();
    for (const FieldControl& f : field_controls()) {
        const std::string value = field_value(ed, f);
        switch (f.kind) {
            case FieldControlKind::ServoKind: doc["servo_kind"] = value; break;
            case FieldControlKind::Edit: fields[f.field] = edit_value(value); break;
            case FieldControlKind::List: fields[f.field] = value.empty() ? Json() : Json(value); break;
            // A real true or false; value_text turns it back into 1 or 0.
            case FieldControlKind::Check: fields[f.field] = (ed.*f.check).checked; break;
        }
    }
    doc["fields"] = std::move(fields);
    doc["bytes"] = block_hex(block);
    // The texts must be valid UTF-8, or dump throws.
    return doc.dump(2) + "\n";
}

FileResult read_values_text(const std::string& path, size_t limit, std::string& content) {
    FileFacts facts;
    FileProblem problem;
    const int fd = open_regular_file(path, facts, problem);
    if (fd < 0) {
        // kelvo-cli has always said "cannot read" of a values file.
        if (problem.step == FileStep::Open) problem.step = FileStep::Read;
        return {false, problem};
    }
    // One byte more than limit is asked for, to reveal a longer file: with limit 100, a file of
    // 250 bytes gives 101. That still returns success, so the caller must compare the size of
    // content with limit.
    content.resize(limit + 1);
    const long long got = read_full(fd, content.data(), content.size());
    // Saved at once, since closing the file may change errno; it has meaning only when got is
    // negative.
    const int err = errno;
    close_file(fd);
    if (got < 0) {
        content.clear();
        return {false, {FileStep::Read, FileWhy::Errno, path, err, 0}};
    }
    content.resize(size_t(got));
    return {true};
}

ValuesRead parse_values(std::string_view content) {
    // A byte-order mark is no part of the values (editors on Windows write one).
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    const size_t first = content.find_first_not_of(" \t\r\n");
    // A plain list therefore cannot begin with '{'. Empty or blank content goes on to the loop and
    // gives no entries, which is no error.
    if (first != std::string_view::npos && content[first] == '{') return parse_json(content);
    ValuesRead out;
    int number = 0;
    while (!content.empty()) {
        // Blank lines and comments are counted too, so the number matches what a text editor
        // shows.
        ++number;
        const size_t end = content.find('\n');
        // Without a final line break end is npos, and the rest of the content is the last line.
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const size_t start = line.find_first_not_of(" \t");
        // '#' starts a comment only as the first character that is not blank; later in a line it
        // belongs to the value.
        if (start == std::string_view::npos || line[start] == '#') continue;
        out.entries.push_back({std::string(line), "line " + std::to_string(number)});
    }
    out.ok = true;
    return out;
}

// Gives the block that the listing of shown leads to by itself: its lines are entered as
// assignments into a new Editor, so anything in shown that the lines do not carry is absent from
// the result.
ConfigBlock encode_listing(const Editor& shown) {
    Editor again;
    std::vector<FieldAssignment> list;
    for (const FieldLine& line : field_lines(shown)) {
        AssignmentCheck check = check_assignment(again, line.field + "=" + line.value);
        // A line that does not pass is left out, and no assignment is made for it.
        if (!check.ok) continue;
        check.assignment.listed = true;
        list.push_back(std::move(check.assignment));
    }
    // Applied in one call, after the whole listing has been checked.
    apply_assignments(again, list);
    ConfigBlock block{};
    EncodeBlock(again, block);
    return block;
}

// Compares field values, not raw bytes: blocks that differ only in bits belonging to no field give
// an empty list. The result keeps the order of all_fields.
std::vector<const FieldDef*> fields_that_differ(const ConfigBlock& a, const ConfigBlock& b) {
    std::vector<const FieldDef*> out;
    for (const FieldDef* f : all_fields())
        if (get_field(a, *f) != get_field(b, *f)) out.push_back(f);
    return out;
}

std::string describe_fields(const std::vector<const FieldDef*>& fields) {
    std::string out;
    for (const FieldDef* f : fields) {
        // The set sorts the byte numbers and drops repeats: pieces in bytes 5, 4 and 5 give "bytes
        // 4, 5 (name)", and two pieces in byte 7 give "byte 7 (name)".
        std::set<int> bytes;
        for (int i = 0; i < f->piece_count; ++i) bytes.insert(f->pieces[i].byte);
        std::string where = bytes.size() == 1 ? "byte " : "bytes ";
        bool first = true;
        for (const int b : bytes) {
            if (!first) where += ", ";
            where += std::to_string(b);
            first = false;
        }
        if (!out.empty()) out += ", ";
        out += where + " (" + f->name + ")";
    }
    return out;
}

std::string block_hex(const ConfigBlock& block) {
    std::string out;
    // Two digits a byte, byte 0 first: 64 characters for the 32 bytes.
    out.reserve(2 * block.size());
    for (const uint8_t b : block) out += hex2(b);
    return out;
}

}  // namespace kelvo
