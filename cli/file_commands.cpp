// show, encode and diff: servo files through the editor, no device.

#include <cerrno>
#include <cstdio>

#include "base/language.h"
#include "base/text_util.h"
#include "cli/commands.h"
#include "cli/common.h"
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

void print_error(const std::string& message) {
    // All of the message, a NUL byte in it (from a value) shown as \0.
    std::string line = "kelvo-cli: ";
    for (const char c : message) {
        if (c == '\0')
            line += "\\0";
        else
            line += c;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

int Output::finish() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) failed_ = true;
    if (!failed_) return ExitOk;
    const int err = errno;
    print_error(std::string("cannot write to standard output") + (err != 0 ? ": " + errno_text(err) : ""));
    return ExitUsage;
}

bool open_into_editor(const std::string& path, Editor& ed, ConfigBlock& block) {
    const FileResult read = read_servo(path, block);
    if (!read.ok) {
        print_error(file_problem_text(read.problem, LanguageEnglish));
        return false;
    }
    DecodeBlock(ed, block);
    return true;
}

void report_commit(const FieldAssignment& a, const CommitResult& r, const std::string& held) {
    const std::string given = std::string(a.field->field) + "=" + a.value;
    // An empty choice stores the list's "no item" bits, which may read back
    // as an item (lock Y, prot_pwm_err 8), as the window stores an empty list.
    if (a.field->kind == FieldControlKind::List && a.value.empty()) {
        if (!held.empty()) print_error(given + " is stored as " + held);
        return;
    }
    if (!r.numeric) return;
    switch (r.change) {
        case CommitChange::NotANumber: print_error(given + " is not a number; it keeps " + r.stored); return;
        case CommitChange::BelowRange:
        case CommitChange::AboveRange:
            print_error(given + " is outside " + r.range + "; " + held + " is stored");
            return;
        case CommitChange::None: break;
    }
    // A number inside the range that the field's own handlers or the
    // device's step moved (the boost's 10 µs, then its 12.5 µs codes; the
    // tenths of a second); "13" held as "13.0" is the same number and goes
    // unsaid.
    const std::optional<long double> before = parse_num(a.value, '.');
    const std::optional<long double> after = parse_num(held, '.');
    if (before && after && *before != *after) print_error(given + " is stored as " + held);
}

void print_fields(Output& out, const Editor& ed) {
    for (const FieldLine& line : field_lines(ed)) out.line(line.field + "=" + line.value);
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

int run_show(const std::string& file, bool json) {
    Editor ed;
    ConfigBlock block{};
    if (!open_into_editor(file, ed, block)) return ExitUsage;
    Output out;
    if (json) {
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

// The assignments whose field does not hold the value given once the block
// is opened as the window opens it, each as "FIELD=VALUE would be stored as
// STORED"; for a field given more than once, the last value counts. An
// edit's numbers count (13 and 13.0 are one), else the texts.
std::vector<std::string> stored_otherwise(const std::vector<FieldAssignment>& given,
                                          const ConfigBlock& block) {
    Editor opened;
    DecodeBlock(opened, block);
    std::vector<std::string> out;
    for (size_t i = 0; i < given.size(); ++i) {
        const FieldAssignment& a = given[i];
        bool given_later = false;
        for (size_t j = i + 1; j < given.size(); ++j) given_later = given_later || given[j].field == a.field;
        if (given_later) continue;
        const std::string stored = field_value(opened, *a.field);
        bool same = stored == a.value;
        if (!same && a.field->kind == FieldControlKind::Edit) {
            const std::optional<long double> x = parse_num(a.value, '.'), y = parse_num(stored, '.');
            same = x && y && *x == *y;
        }
        if (!same)
            out.push_back(std::string(a.field->field) + "=" + a.value + " would be stored as " + stored);
    }
    return out;
}

}  // namespace

int run_encode(const std::string* from, const std::string* values,
               const std::vector<std::string>& assignments, const std::string& out_path, bool strict) {
    if (from != nullptr && values != nullptr && is_standard_stream(*from) && is_standard_stream(*values)) {
        print_error("--from and --values cannot both be standard input (-)");
        return ExitUsage;
    }
    if ((values != nullptr && !not_an_input(out_path, "the output", *values, "the values file")) ||
        (from != nullptr && !not_an_input(out_path, "the output", *from, "the --from file")))
        return ExitUsage;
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
    // With --strict, what would be stored is said below instead.
    apply_assignments(ed, resolved, [&ed, strict](const FieldAssignment& a, const CommitResult& r) {
        if (!strict) report_commit(a, r, held_value(ed, *a.field));
    });

    ConfigBlock block{};
    EncodeBlock(ed, block);
    if (strict) {
        const std::vector<std::string> otherwise = stored_otherwise(resolved, block);
        for (const std::string& line : otherwise) print_error(line);
        if (!otherwise.empty()) {
            print_error("--strict: nothing written to " + output_name(out_path));
            return ExitUsage;
        }
    }
    const FileResult written = write_servo(out_path, block);
    if (!written.ok) {
        print_error(file_problem_text(written.problem, LanguageEnglish));
        return ExitUsage;
    }
    return ExitOk;
}

int run_diff(const std::string& a, const std::string& b) {
    if (is_standard_stream(a) && is_standard_stream(b)) {
        print_error("A and B cannot both be standard input (-)");
        return ExitUsage;
    }
    Editor ed_a, ed_b;
    ConfigBlock block_a{}, block_b{};
    if (!open_into_editor(a, ed_a, block_a)) return ExitUsage;
    if (!open_into_editor(b, ed_b, block_b)) return ExitUsage;

    Output out;
    bool differs = false;
    const std::vector<FieldLine> lines_a = field_lines(ed_a);
    const std::vector<FieldLine> lines_b = field_lines(ed_b);
    for (size_t i = 0; i < lines_a.size() && i < lines_b.size(); ++i) {
        if (lines_a[i].value == lines_b[i].value) continue;
        differs = true;
        out.line(lines_a[i].field + ": " + lines_a[i].value + " -> " + lines_b[i].value);
    }
    for (int i = 0; i < BlockSize; ++i) {
        if (block_a[i] == block_b[i]) continue;
        differs = true;
        char text[32];
        std::snprintf(text, sizeof text, "byte %d: %02X -> %02X", i, block_a[i], block_b[i]);
        out.line(text);
    }
    const int status = out.finish();
    if (status != ExitOk) return status;
    return differs ? ExitFailed : ExitOk;
}

}  // namespace kelvo::cli
