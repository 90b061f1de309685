#include "cli/usage_errors.h"

#include <algorithm>
#include <cctype>

namespace kelvo::cli {

namespace {

std::string lower(std::string text) {
    // tolower is undefined for negative values other than EOF, and bytes above 127 are negative
    // where char is signed, hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "a, b or c".
std::string alternatives(const std::vector<std::string>& words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += i + 1 == words.size() ? " or " : ", ";
        out += words[i];
    }
    return out;
}

// The edits (one character in, out or changed) between a and b.
size_t distance(const std::string& a, const std::string& b) {
    // One row of the edit table is kept and overwritten: after round i, row[j] is the distance
    // between the first i characters of a and the first j of b.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, because the next column needs the previous round's
            // value as its diagonal.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The options of app and of its option groups.
std::vector<const CLI::Option*> options_of(const CLI::App& app) {
    std::vector<const CLI::Option*> out = app.get_options();
    // CLI11 keeps an option group as a subcommand without a name, so groups are found by the empty
    // name and walked in turn, nested ones too.
    for (const CLI::App* group :
         app.get_subcommands([](const CLI::App* a) { return a->get_name().empty(); })) {
        const std::vector<const CLI::Option*> more = options_of(*group);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

// The value's name as the help gives it, without a check's description.
std::string value_name(const CLI::Option& o) {
    const std::string name = o.get_type_name();
    // A check's description follows a colon: "INT:INT in [1 - 9]" becomes "INT". Without a colon,
    // find gives npos and the whole name stays.
    return name.substr(0, name.find(':'));
}

// How the help names an option: "--output OUT.svo", "--json", "FILE.svo".
std::string option_text(const CLI::Option& o) {
    if (!o.nonpositional()) return value_name(o);
    std::string name = o.get_lnames().empty() ? "-" + o.get_snames().front() : "--" + o.get_lnames().front();
    // A flag expects no items, so no value name follows it.
    if (o.get_items_expected_max() > 0) name += " " + value_name(o);
    return name;
}

// Unlike option_text this leaves the value's name out, so that a sentence can go on after the
// option. A positional has no dashed name and goes by its value's name.
std::string option_name(const CLI::Option& o) {
    return o.nonpositional()
               ? (o.get_lnames().empty() ? "-" + o.get_snames().front() : "--" + o.get_lnames().front())
               : value_name(o);
}

// The option that name stands for ("--port", "-o", "FILE"), or nullptr.
const CLI::Option* option_named(const CLI::App& app, const std::string& name) {
    for (const CLI::Option* o : options_of(app))
        if (o->check_name(name) || (!o->nonpositional() && name == o->get_name())) return o;
    return nullptr;
}

// What is wrong, in a command (or kelvo-cli itself): the sentence before
// the "; see ... --help".
std::string what_is_wrong(const CLI::App& app, const CLI::App* command, const CLI::Error& error) {
    const CLI::App& in = command != nullptr ? *command : app;
    const std::string message = error.what();
    const std::vector<std::string> left = app.remaining(true);
    const std::string first_left = left.empty() ? std::string() : left.front();

    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        if (command == nullptr) {
            if (first_left.empty()) return "no command given";
            if (first_left[0] == '-') return "unknown option '" + first_left + "'";
            return unknown_command_text(app, first_left);
        }
        // An option group that takes exactly one of its options.
        for (const CLI::App* group :
             in.get_subcommands([](const CLI::App* a) { return a->get_name().empty(); })) {
            std::vector<std::string> names;
            size_t given = 0;
            for (const CLI::Option* o : group->get_options()) {
                if (o == group->get_help_ptr() || o->get_group().empty() || !o->nonpositional()) continue;
                names.push_back(option_text(*o));
                if (o->count() > 0) ++given;
            }
            if (group->get_require_option_min() == 1 && given == 0) return "give " + alternatives(names);
            if (group->get_require_option_max() == 1 && given > 1) {
                for (std::string& n : names) n = n.substr(0, n.find(' '));
                return "give " + alternatives(names) +
                       (names.size() == 2 ? ", not both" : ", only one of them");
            }
        }
        std::vector<std::string> missing;
        for (const CLI::Option* o : in.get_options())
            if (o->get_required() && o->count() == 0) missing.push_back(option_text(*o));
        if (!missing.empty()) {
            std::string list;
            for (size_t i = 0; i < missing.size(); ++i)
                list += (i > 0 ? (i + 1 == missing.size() ? " and " : ", ") : "") + missing[i];
            return list + (missing.size() > 1 ? " are" : " is") + " missing";
        }
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !first_left.empty()) {
        if (first_left.size() > 1 && first_left[0] == '-') return "unknown option '" + first_left + "'";
        return "one argument too many: '" + first_left + "'";
    }
    if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
        for (const CLI::Option* o : options_of(in)) {
            if (o->count() == 0) continue;
            for (const CLI::Option* needed : o->get_needs())
                if (needed->count() == 0) return option_name(*o) + " works only with " + option_name(*needed);
        }
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        for (const CLI::Option* o : options_of(in)) {
            if (o->count() == 0) continue;
            for (const CLI::Option* other : o->get_excludes())
                if (other->count() > 0)
                    return option_name(*o) + " and " + option_name(*other) + " cannot be given together";
        }
    }
    // "NAME: ..." from a value that came short or did not pass its check.
    const size_t colon = message.find(": ");
    const CLI::Option* o = colon == std::string::npos ? nullptr : option_named(in, message.substr(0, colon));
    if (o != nullptr) {
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
            if (o->get_items_expected_max() > 0) return option_name(*o) + " needs " + value_name(*o);
            return option_name(*o) + " takes no value";
        }
        const std::string why = message.substr(colon + 2);
        if (why.compare(0, 6, "takes ") == 0) return option_name(*o) + " " + why;
        return option_name(*o) + ": " + why;
    }
    // Anything else in the parser's words, which start with a capital.
    std::string text = message;
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

std::string unknown_command_text(const CLI::App& app, const std::string& name) {
    std::string text = "unknown command '" + name + "'";
    for (const CLI::App* sub : app.get_subcommands(
             [](const CLI::App* a) { return !a->get_name().empty() && !a->get_group().empty(); }))
        if (distance(lower(name), sub->get_name()) <= 2)
            return text + " (did you mean " + sub->get_name() + "?)";
    return text;
}

std::string usage_error_text(const CLI::App& app, const CLI::Error& error) {
    // The command the parser had reached; none while still at kelvo-cli's
    // own options.
    const std::vector<CLI::App*> reached = app.get_subcommands();
    const CLI::App* command = reached.empty() ? nullptr : reached.back();
    const std::string where = app.get_name() + (command != nullptr ? " " + command->get_name() : "");
    std::string line = app.get_name() + ": ";
    if (command != nullptr) line += command->get_name() + ": ";
    return line + what_is_wrong(app, command, error) + "; see " + where + " --help\n";
}

CLI::Validator one_of(const std::vector<std::string>& words) {
    return CLI::Validator(
        [words](std::string& value) {
            for (const std::string& w : words)
                if (lower(value) == lower(w)) {
                    value = w;
                    return std::string();
                }
            return "takes " + alternatives(words) + ", not '" + value + "'";
        },
        "", "one of");
}

CLI::Validator whole_number(long long lowest, long long highest) {
    return CLI::Validator(
        [lowest, highest](std::string& value) {
            std::string why = "takes a whole number from " + std::to_string(lowest) + " to " +
                              std::to_string(highest) + ", not '" + value + "'";
            if (value.empty() || value.size() > 18) return why;
            long long n = 0;
            for (const char c : value) {
                if (c < '0' || c > '9') return why;
                n = n * 10 + (c - '0');
            }
            return n < lowest || n > highest ? why : std::string();
        },
        "", "whole number");
}

}  // namespace kelvo::cli
