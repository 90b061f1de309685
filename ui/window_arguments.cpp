/*
 * Sorts the command line in one pass: help or version returns at once, while the first fault is
 * only remembered until the arguments run out.
 */
#include "ui/window_arguments.h"

namespace kelvo::ui {

WindowArguments parse_window_arguments(const std::vector<std::string>& arguments) {
    using Action = WindowArguments::Action;
    WindowArguments out;
    WindowArguments fault;  // the first fault, reported when nothing else decides
    bool options = true;
    // A flag of its own, since an empty argument also counts as the one file.
    bool have_file = false;
    for (const std::string& a : arguments) {
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            return {Action::Help, {}, {}};
        } else if (options && a == "--version") {
            return {Action::Version, {}, {}};
        } else if (options && a.size() > 1 && a[0] == '-') {
            // The scan goes on after a fault, so "-x --help" still gives Help.
            if (fault.action == Action::Run) fault = {Action::UnknownOption, {}, a};
        } else if (!have_file) {
            out.file = a;
            have_file = true;
        } else if (fault.action == Action::Run) {
            fault = {Action::ExtraFile, {}, a};
        }
    }
    return fault.action == Action::Run ? out : fault;
}

}  // namespace kelvo::ui
