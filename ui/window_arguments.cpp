#include "ui/window_arguments.h"

namespace kelvo::ui {

namespace {

std::optional<Theme> theme_named(const std::string& name) {
    if (name == "system") return Theme::System;
    if (name == "light") return Theme::Light;
    if (name == "dark") return Theme::Dark;
    return std::nullopt;
}

}  // namespace

WindowArguments parse_window_arguments(const std::vector<std::string>& arguments) {
    using Action = WindowArguments::Action;
    WindowArguments out;
    WindowArguments fault;  // the first fault, reported when nothing else decides
    bool options = true;
    bool have_file = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            return {Action::Help, {}, {}, {}};
        } else if (options && a == "--version") {
            return {Action::Version, {}, {}, {}};
        } else if (options && (a == "--theme" || a.rfind("--theme=", 0) == 0)) {
            const bool joined = a != "--theme";
            const bool has_value = joined || i + 1 < arguments.size();
            const std::string value = joined ? a.substr(8) : has_value ? arguments[++i] : std::string();
            const std::optional<Theme> theme = has_value ? theme_named(value) : std::nullopt;
            if (theme)
                out.theme = theme;
            else if (fault.action == Action::Run)
                fault = {Action::BadTheme, {}, value, {}};
        } else if (options && a.size() > 1 && a[0] == '-') {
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
