#include "cli/help_format.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/text_util.h"

namespace kelvo::cli {

namespace {

// Where a row's text starts at the most; a wider option and value put their
// text on the next line.
constexpr size_t MaxColumn = 26;
// "Usage: " and where the usage's further lines start.
constexpr size_t UsageIndent = 7;

bool shown(const CLI::Option* o) { return !o->get_group().empty(); }

// The value's name, without the description a check would add after ':'.
std::string value_name(const CLI::Option& o) {
    const std::string name = o.get_type_name();
    return name.substr(0, name.find(':'));
}

bool takes_value(const CLI::Option& o) { return o.get_items_expected_max() > 0; }

// "-o, --output OUT.svo", "--json", "FILE.svo".
std::string option_names(const CLI::Option& o) {
    if (!o.nonpositional()) return value_name(o);
    std::string names;
    for (const std::string& s : o.get_snames()) names += (names.empty() ? "-" : ", -") + s;
    for (const std::string& l : o.get_lnames()) names += (names.empty() ? "--" : ", --") + l;
    if (takes_value(o)) names += " " + value_name(o);
    return names;
}

// The option as the usage line has it: "-o OUT.svo", "--port COMn".
std::string option_usage(const CLI::Option& o) {
    std::string name = o.get_snames().empty() ? "--" + o.get_lnames().front() : "-" + o.get_snames().front();
    if (takes_value(o)) name += " " + value_name(o);
    return name;
}

// The option groups of app (nameless commands of their own), in order.
std::vector<const CLI::App*> groups_of(const CLI::App& app) {
    return app.get_subcommands([](const CLI::App* a) { return a->get_name().empty(); });
}

// A group's options; the help flag it has of its command is the command's.
std::vector<const CLI::Option*> group_options(const CLI::App& group) {
    return group.get_options([&](const CLI::Option* o) {
        return shown(o) && o != group.get_help_ptr() && o != group.get_help_all_ptr();
    });
}

std::vector<const CLI::App*> commands_of(const CLI::App& app) {
    return app.get_subcommands(
        [](const CLI::App* a) { return !a->get_name().empty() && !a->get_group().empty(); });
}

// The options app shows, help and version last, as a reader looks for them
// there.
std::vector<const CLI::Option*> options_of(const CLI::App& app) {
    std::vector<const CLI::Option*> out =
        app.get_options([](const CLI::Option* o) { return shown(o) && o->nonpositional(); });
    std::stable_partition(out.begin(), out.end(), [&](const CLI::Option* o) {
        return o != app.get_help_ptr() && o != app.get_version_ptr();
    });
    return out;
}

std::vector<const CLI::Option*> arguments_of(const CLI::App& app) {
    return app.get_options([](const CLI::Option* o) { return shown(o) && !o->nonpositional(); });
}

// The usage line: the name, [OPTIONS] when any option may be left out,
// the groups and options that must be given, the arguments, and COMMAND for
// a program of commands; wrapped between its parts.
std::string usage(const CLI::App& app, const std::string& name) {
    std::vector<std::string> parts{name};
    bool optional = false;
    std::vector<std::string> required;
    for (const CLI::App* group : groups_of(app)) {
        std::string alternatives;
        for (const CLI::Option* o : group_options(*group))
            alternatives += (alternatives.empty() ? "" : " | ") + option_usage(*o);
        if (alternatives.empty()) continue;
        if (group->get_require_option_min() > 0)
            required.push_back("(" + alternatives + ")");
        else
            optional = true;
    }
    for (const CLI::Option* o : options_of(app)) {
        if (o->get_required())
            required.push_back(option_usage(*o));
        else
            optional = true;
    }
    if (optional) parts.emplace_back("[OPTIONS]");
    parts.insert(parts.end(), required.begin(), required.end());
    for (const CLI::Option* o : arguments_of(app)) {
        std::string part = value_name(*o);
        if (o->get_items_expected_max() > 1) part += "...";
        parts.push_back(o->get_required() ? part : "[" + part + "]");
    }
    if (!commands_of(app).empty()) {
        parts.emplace_back("COMMAND");
        parts.emplace_back("[ARGUMENTS]");
    }

    std::string out = "Usage:";
    size_t used = out.size();
    for (const std::string& part : parts) {
        if (used > UsageIndent && used + 1 + part.size() > HelpWidth) {
            out += "\n" + std::string(UsageIndent - 1, ' ');
            used = UsageIndent - 1;
        }
        out += " " + part;
        used += 1 + part.size();
    }
    return out + "\n";
}

// A heading of its own words, "Where the adapter is (give one):".
std::string heading(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ":\n";
}

struct Section {
    std::string heading;
    std::vector<const CLI::Option*> rows;
};

}  // namespace

std::string HelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const {
    std::string out = usage(*app, name);
    if (!app->get_description().empty()) out += "\n" + help_row("", app->get_description(), 0, HelpWidth);

    std::vector<Section> sections;
    if (const auto arguments = arguments_of(*app); !arguments.empty())
        sections.push_back({"Arguments:\n", arguments});
    for (const CLI::App* group : groups_of(*app))
        if (const auto rows = group_options(*group); !rows.empty())
            sections.push_back({heading(group->get_description()), rows});
    if (const auto options = options_of(*app); !options.empty()) sections.push_back({"Options:\n", options});

    // One column for every option of the page, so that they line up.
    size_t column = 0;
    for (const Section& s : sections)
        for (const CLI::Option* o : s.rows) column = std::max(column, 2 + option_names(*o).size() + 2);
    column = std::min(column, MaxColumn);
    for (const Section& s : sections) {
        out += "\n" + s.heading;
        for (const CLI::Option* o : s.rows)
            out += help_row("  " + option_names(*o), o->get_description(), column, HelpWidth);
    }

    if (const auto commands = commands_of(*app); !commands.empty()) {
        size_t command_column = 0;
        for (const CLI::App* c : commands)
            command_column = std::max(command_column, 2 + c->get_name().size() + 2);
        out += "\nCommands:\n";
        for (const CLI::App* c : commands)
            out += help_row("  " + c->get_name(), c->get_description(), command_column, HelpWidth);
    }

    std::string footer = app->get_footer();
    if (!footer.empty()) {
        if (footer.front() != '\n') footer.insert(footer.begin(), '\n');
        if (footer.back() != '\n') footer += '\n';
        out += footer;
    }
    return out;
}

}  // namespace kelvo::cli
