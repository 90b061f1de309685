// show, encode and diff: servo files through the editor, no device.

#include <cerrno>
#include <cstdio>

#include "base/language.h"
#include "base/text_util.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "cli/platform.h"
#include "cli/standard_streams.h"
#include "editor/codec.h"
#include "editor/editor.h"
#include "editor/field_values.h"
#include "editor/numtext.h"
#include "files/file_io.h"
#include "files/servo_file.h"
#include "files/values_file.h"
#include "texts/file_texts.h"
#include "texts/values_texts.h"

namespace kelvo::cli {

namespace {

// The text with a NUL byte (from a value) as \0, and every other control
// character, or byte that is no UTF-8, as \xHH.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return shown_text(out);
}

}  // namespace

void print_error(const std::string& message) {
    const std::string line = "kelvo-cli: " + escaped(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void print_error_lines(const std::string& message) {
    size_t end = message.find('\n');
    print_error(message.substr(0, end));
    while (end != std::string::npos) {
        const size_t start = end + 1;
        end = message.find('\n', start);
        const std::string line = escaped(message.substr(start, end - start)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

int Output::finish() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) failed_ = true;
    if (!failed_) return ExitOk;
    const int err = errno;
    print_error(std::string("cannot write to standard output") + (err != 0 ? ": " + errno_text(err) : ""));
    return ExitUsage;
}

bool open_into_editor(const std::string& path, Editor& ed, ConfigBlock& block,
                      const StopOnInterrupt* interrupt) {
    const FileResult read = read_servo(path, block, interrupt);
    if (!read.ok && interrupt != nullptr && interrupt->interrupted()) {
        print_error(std::string("stopped by ") + interrupt->what_stopped() + " while waiting for " +
                    input_name(path));
        return false;
    }
    if (!read.ok) {
        print_error(file_problem_text(read.problem, LanguageEnglish));
        return false;
    }
    DecodeBlock(ed, block);
    return true;
}

void print_fields(Output& out, const Editor& ed) {
    for (const FieldLine& line : field_lines(ed)) out.line(line.field + "=" + line.value);
}

Json field_json(const FieldControl& f, const std::string& shown) {
    switch (f.kind) {
        case FieldControlKind::ServoKind: return shown;
        case FieldControlKind::List: return shown.empty() ? Json() : Json(shown);
        case FieldControlKind::Check: return shown == "1";
        case FieldControlKind::Edit: break;
    }
    // A number only when it writes back as exactly the text shown ("6.0"
    // and "1500" are numbers; "6.00", "1e3" and " 5" stay texts), as show
    // --json has it, so that nothing of what the window shows is lost.
    const Json number = Json::parse(shown, nullptr, false);
    return number.is_number() && number.dump() == shown ? number : Json(shown);
}

Json change_json(Json from, Json to) {
    Json change = Json::object();
    change["from"] = std::move(from);
    change["to"] = std::move(to);
    return change;
}

void print_json(Output& out, const Json& doc) {
    // Texts from a file are bytes; any that are not UTF-8 are replaced.
    out.line(doc.dump(2, ' ', false, Json::error_handler_t::replace));
}

namespace {

// A values file is a few hundred bytes; anything far beyond is no such file.
constexpr size_t MaxValuesFile = 1 << 20;

// The assignments of a values file's content, each checked against ed;
// false after saying which line or key of name is wrong.
bool take_values(const std::string& name, const std::string& content, const Editor& ed,
                 std::vector<FieldAssignment>& out) {
    if (content.size() > size_t(MaxValuesFile)) {
        print_error(name + " is larger than 1 MiB; a values file holds one FIELD=VALUE a field");
        return false;
    }
    const ValuesRead read = parse_values(content);
    if (!read.ok) {
        print_error(name + ": " + values_fault_text(read));
        return false;
    }
    for (const ValueEntry& entry : read.entries) {
        AssignmentCheck check = check_assignment(ed, entry.text);
        if (!check.ok) {
            print_error(name + ", " + entry.where + ": " + assignment_fault_text(check, ed));
            return false;
        }
        check.assignment.listed = true;
        out.push_back(std::move(check.assignment));
    }
    return true;
}

// The values file's assignments, from standard input for "-", each checked
// against ed; false after saying why the file cannot be read or which line
// or key is wrong.
bool read_values_file(const std::string& path, const Editor& ed, std::vector<FieldAssignment>& out) {
    std::string content;
    if (is_standard_stream(path)) {
        if (const int err = read_standard_input(content, size_t(MaxValuesFile)); err != 0) {
            print_error("cannot read standard input: " + errno_text(err));
            return false;
        }
        return take_values(input_name(path), content, ed, out);
    }
    if (const FileResult read = read_values_text(path, size_t(MaxValuesFile), content); !read.ok) {
        print_error(file_problem_text(read.problem, LanguageEnglish));
        return false;
    }
    return take_values(path, content, ed, out);
}

}  // namespace

int run_show(const std::string& file, const Printing& printing) {
    Editor ed;
    ConfigBlock block{};
    if (!open_into_editor(file, ed, block)) return ExitUsage;
    // Quiet, the file was opened: that is all it asks.
    if (printing.quiet) return ExitOk;
    Output out;
    if (printing.json) {
        std::string text = values_json(ed, block);
        text.pop_back();  // line() ends it
        out.line(text);
    } else {
        print_fields(out, ed);
    }
    // The bits the window does not show, and the values it shows but that
    // do not come back as they are when typed in (beyond a field's range,
    // or off its step), are named, never dropped unsaid.
    const std::vector<const FieldDef*> lost = fields_that_differ(block, encode_listing(ed));
    if (!lost.empty())
        print_error("encode --values gives other bits than " + input_name(file) + " holds in " +
                    describe_fields(lost));
    return out.finish();
}

namespace {

// One assignment as encode applied it: what committing it did, and the kind
// in force then.
struct Applied {
    const FieldAssignment* assignment = nullptr;
    CommitResult commit;
    bool gyro = false;
};

std::string_view without_spaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Whether a field that shows stored holds the value given: the same text,
// or for an edit the same number, with the spaces around it that leaving
// the field allows ("13" and "13.0", " 1450 " and "1450" are one).
bool holds(const FieldControl& f, const std::string& given, const std::string& stored) {
    if (given == stored) return true;
    if (f.kind != FieldControlKind::Edit) return false;
    const std::optional<long double> x = parse_num(without_spaces(given), '.');
    const std::optional<long double> y = parse_num(without_spaces(stored), '.');
    return x && y && *x == *y;
}

// Each assignment whose field does not hold the value given once the block
// is opened as the window opens it, one line each in the order given, naming
// what the field then shows: what the file holds. A field given more than
// once counts with its last value. With strict the line says what would be
// stored; otherwise it says why, as the commit found it (brought into the
// range, not a number), unless a later kind switch converted the value,
// when the old kind's range no longer applies.
std::vector<std::string> stored_otherwise(const std::vector<Applied>& applied, const ConfigBlock& block,
                                          bool strict) {
    Editor opened;
    DecodeBlock(opened, block);
    const bool gyro = get_field(block, field::servo_kind) == 1;
    std::vector<std::string> out;
    for (size_t i = 0; i < applied.size(); ++i) {
        if (applied[i].assignment == nullptr) continue;
        const FieldAssignment& a = *applied[i].assignment;
        bool given_later = false;
        for (size_t j = i + 1; j < applied.size(); ++j)
            given_later = given_later || (applied[j].assignment && applied[j].assignment->field == a.field);
        if (given_later) continue;
        const std::string stored = field_value(opened, *a.field);
        if (holds(*a.field, a.value, stored)) continue;
        const std::string given = std::string(a.field->field) + "=" + a.value;
        const CommitResult& r = applied[i].commit;
        if (strict) {
            out.push_back(given);
            out.back().append(" would be stored as ").append(stored);
            continue;
        }
        const CommitChange change = r.numeric && applied[i].gyro == gyro ? r.change : CommitChange::None;
        switch (change) {
            case CommitChange::NotANumber:
                out.push_back(given);
                if (holds(*a.field, r.held, stored))
                    out.back().append(" is not a number; it keeps ").append(stored);
                else
                    out.back().append(" is not a number; ").append(stored).append(" is stored");
                break;
            case CommitChange::BelowRange:
            case CommitChange::AboveRange:
                out.push_back(given);
                out.back()
                    .append(" is outside ")
                    .append(r.range)
                    .append("; ")
                    .append(stored)
                    .append(" is stored");
                break;
            case CommitChange::None:
                // A number inside the range that the field's own handlers or
                // the device's step moved (the boost's 10 µs, then its
                // 12.5 µs codes; the tenths of a second); a list given no
                // item whose bits read back as one ("lock= is stored as Y").
                out.push_back(given);
                out.back().append(" is stored as ").append(stored);
                break;
        }
    }
    return out;
}

}  // namespace

int run_encode(const std::string* from, const std::string* values,
               const std::vector<std::string>& assignments, const std::string& out_path,
               const EncodeOptions& options) {
    const bool strict = options.strict;
    if (from != nullptr && values != nullptr && is_standard_stream(*from) && is_standard_stream(*values)) {
        print_error("--from and --values cannot both be standard input (-)");
        return ExitUsage;
    }
    if ((values != nullptr && !not_an_input(out_path, "the output", *values, "the values file")) ||
        (from != nullptr && !not_an_input(out_path, "the output", *from, "the --from file")))
        return ExitUsage;
    if (is_standard_stream(out_path) && !output_writable(out_path, options.force)) return ExitUsage;
    Editor ed;
    // Every assignment is checked before the first is applied, so a typo in
    // the last one leaves nothing half done.
    std::vector<FieldAssignment> resolved;
    if (values != nullptr && !read_values_file(*values, ed, resolved)) return ExitUsage;
    for (const std::string& text : assignments) {
        AssignmentCheck check = check_assignment(ed, text);
        if (!check.ok) {
            print_error(assignment_fault_text(check, ed));
            return ExitUsage;
        }
        resolved.push_back(std::move(check.assignment));
    }

    if (from != nullptr) {
        ConfigBlock start{};
        if (!open_into_editor(*from, ed, start)) return ExitUsage;
    }
    // The block depends on the assignments alone: what is said about them
    // comes from the block once it is encoded, never from encoding on the
    // way (an encode puts edits back to their spinners).
    std::vector<Applied> applied(resolved.size());
    apply_assignments(ed, resolved, [&](const FieldAssignment& a, const CommitResult& r) {
        applied[size_t(&a - resolved.data())] = {&a, r, ed.gyro_button.checked};
    });

    ConfigBlock block{};
    EncodeBlock(ed, block);
    const std::vector<std::string> otherwise = stored_otherwise(applied, block, strict);
    // Quiet, only what keeps the file from being written is said.
    if (strict || !options.quiet)
        for (const std::string& line : otherwise) print_error(line);
    if (strict && !otherwise.empty()) {
        print_error("--strict: nothing written to " + output_name(out_path));
        return ExitUsage;
    }
    const FileResult written = write_servo(out_path, block);
    if (!written.ok) {
        print_error(file_problem_text(written.problem, LanguageEnglish));
        return ExitUsage;
    }
    return ExitOk;
}

int run_diff(const std::string& a, const std::string& b, const Printing& printing) {
    if (is_standard_stream(a) && is_standard_stream(b)) {
        print_error("A and B cannot both be standard input (-)");
        return ExitUsage;
    }
    Editor ed_a, ed_b;
    ConfigBlock block_a{}, block_b{};
    if (!open_into_editor(a, ed_a, block_a)) return ExitUsage;
    if (!open_into_editor(b, ed_b, block_b)) return ExitUsage;

    Output out(printing.quiet);
    bool differs = false;
    Json kind, fields = Json::object(), bytes = Json::object();
    const std::vector<FieldLine> lines_a = field_lines(ed_a);
    const std::vector<FieldLine> lines_b = field_lines(ed_b);
    for (size_t i = 0; i < lines_a.size() && i < lines_b.size(); ++i) {
        if (lines_a[i].value == lines_b[i].value) continue;
        differs = true;
        const FieldControl& f = *find_field_control(lines_a[i].field);
        Json change = change_json(field_json(f, lines_a[i].value), field_json(f, lines_b[i].value));
        if (f.kind == FieldControlKind::ServoKind)
            kind = std::move(change);
        else
            fields[lines_a[i].field] = std::move(change);
        if (!printing.json) out.line(lines_a[i].field + ": " + lines_a[i].value + " -> " + lines_b[i].value);
    }
    for (int i = 0; i < BlockSize; ++i) {
        if (block_a[i] == block_b[i]) continue;
        differs = true;
        bytes[std::to_string(i)] = change_json(hex2(block_a[i]), hex2(block_b[i]));
        if (!printing.json)
            out.line("byte " + std::to_string(i) + ": " + hex2(block_a[i]) + " -> " + hex2(block_b[i]));
    }
    if (printing.json) {
        Json doc = Json::object();
        if (!kind.is_null()) doc["servo_kind"] = std::move(kind);
        doc["fields"] = std::move(fields);
        doc["bytes"] = std::move(bytes);
        print_json(out, doc);
    }
    const int status = out.finish();
    if (status != ExitOk) return status;
    return differs ? ExitFailed : ExitOk;
}

}  // namespace kelvo::cli
