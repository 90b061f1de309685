/*
 * Sorts the arguments in one pass from left to right. A help or version request returns at once,
 * while a fault is only remembered, so that a later help request can still win. Each argument is
 * tried against the program's own options first, then against the tables of toolkit names, and
 * only then taken for an unknown option or a file. The caller gets either the collected run or the
 * first fault, not a mix of the two.
 */
#include "ui/window_arguments.h"

#include <array>
#include <string_view>

namespace kelvo::ui {

namespace {

// The options of QGuiApplication and QApplication (qt6options(7)), and those
// the X11 platform adds, by whether they take the next argument as their
// value. Each takes its value after '=' as well.
constexpr std::array<std::string_view, 16> ValuedOptions = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "title",         "name",   "visual",
    "icon",
};
// A name here doesn't make the parser skip an argument, so in "-darkmode 1" the "1" is taken for
// the file.
constexpr std::array<std::string_view, 9> FlagOptions = {
    "reverse",
    "widgetcount",
    "nograb",
    "dograb",
    "testability",
    // Only ever with '=': -qmljsdebugger=port:1234, and on Windows
    // -dialogs=xp, -fontengine=freetype, -darkmode=1.
    "qmljsdebugger",
    "dialogs",
    "fontengine",
    "darkmode",
};

// The match is exact and case-sensitive, so "Dark" and "" both give no theme.
std::optional<Theme> theme_named(const std::string& name) {
    if (name == "system") return Theme::System;
    if (name == "light") return Theme::Light;
    if (name == "dark") return Theme::Dark;
    return std::nullopt;
}

}  // namespace

ToolkitOption toolkit_option(const std::string& argument) {
    std::string_view name = argument;
    // Two dashes are tested first, since "--style" also starts with one dash and would be left as
    // "-style", which no table holds.
    if (name.starts_with("--"))
        name.remove_prefix(2);
    else if (name.starts_with("-"))
        name.remove_prefix(1);
    else
        return ToolkitOption::None;
    const size_t equals = name.find('=');
    const bool with_value = equals != std::string_view::npos;
    // Without '=' the position is npos and the whole name stays; "style=fusion" is cut at 5 to
    // "style".
    name = name.substr(0, equals);
    // A joined value turns the option into a Flag, so the caller does not skip the argument after
    // it.
    for (const std::string_view o : ValuedOptions)
        if (name == o) return with_value ? ToolkitOption::Flag : ToolkitOption::Valued;
    for (const std::string_view o : FlagOptions)
        if (name == o) return ToolkitOption::Flag;
    return ToolkitOption::None;
}

WindowArguments parse_window_arguments(const std::vector<std::string>& arguments) {
    using Action = WindowArguments::Action;
    WindowArguments out;
    // Its action stays Run until a fault is stored, so Run here means "none yet" and keeps later
    // faults from replacing the first.
    WindowArguments fault;  // the first fault, reported when nothing else decides
    bool options = true;
    // Kept apart from out.file because an empty argument also counts as the file.
    bool have_file = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (options && a == "--") {
            // From here on everything is a file name, even a second "--".
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            return {Action::Help, {}, {}, {}};
        } else if (options && a == "--version") {
            return {Action::Version, {}, {}, {}};
        } else if (options && (a == "--theme" || a.rfind("--theme=", 0) == 0)) {
            const bool joined = a != "--theme";
            const bool has_value = joined || i + 1 < arguments.size();
            // 8 is the length of "--theme=". In the separate form the next argument is consumed
            // whatever it is: "--theme --help" gives BadTheme for "--help", not the help.
            const std::string value = joined ? a.substr(8) : has_value ? arguments[++i] : std::string();
            const std::optional<Theme> theme = has_value ? theme_named(value) : std::nullopt;
            if (theme)
                out.theme = theme;
            else if (fault.action == Action::Run)
                fault = {Action::BadTheme, {}, value, {}};
        } else if (const ToolkitOption t = options ? toolkit_option(a) : ToolkitOption::None;
                   t != ToolkitOption::None) {
            // The toolkit's, with its value, if it has one.
            if (t == ToolkitOption::Valued) ++i;
        } else if (options && a.size() > 1 && a[0] == '-') {
            // The size test above leaves a lone "-" to the file branch.
            if (fault.action == Action::Run) fault = {Action::UnknownOption, {}, a, {}};
        } else if (!have_file) {
            out.file = a;
            have_file = true;
        } else if (fault.action == Action::Run) {
            fault = {Action::ExtraFile, {}, a, {}};
        }
    }
    return fault.action == Action::Run ? out : fault;
}

}  // namespace kelvo::ui
