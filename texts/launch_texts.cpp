/*
 * Words what the window's program says on a command line. The functions only build strings;
 * printing them and choosing the stream and exit status is left to the caller. The usage text ends
 * with a line break of its own, while the other texts here have none.
 */
#include "texts/launch_texts.h"

namespace kelvo {

std::string window_usage_text() {
    // The columns are lined up by hand with spaces. A new option belongs in the synopsis at the
    // top as well as in the list.
    return "Usage: kelvo [--theme light|dark|system] [FILE.svo]\n"
           "       kelvo --help | --version\n"
           "\n"
           "Opens Kelvo's window, which reads, edits and writes the configuration block\n"
           "of a PWM hobby servo through a USB programming adapter. With FILE.svo the\n"
           "window opens that servo file as Open Config does; dropping a servo file on\n"
           "the window opens it too.\n"
           "\n"
           "Options:\n"
           "  --theme light|dark|system\n"
           "             draw the window light or dark, or as the desktop prefers, for\n"
           "             this run only; View in the tool bar chooses for every run\n"
           "  --help     print this help and exit\n"
           "  --version  print the version and exit\n"
           "\n"
           "Help > About Kelvo shows the settings file, the backups Write keeps and the\n"
           "log in use. See kelvo(1); for scripts, kelvo-cli(1).\n";
}

// The std::string on the left makes the + work when KELVO_VERSION is a string literal, as two
// literals cannot be added.
std::string window_version_text() { return std::string("kelvo ") + KELVO_VERSION; }

std::string unknown_window_option_text(std::string_view option) {
    return "kelvo: unknown option '" + std::string(option) + "'; see kelvo --help";
}

std::string extra_servo_file_text(std::string_view file) {
    return "kelvo: one servo file at a time; '" + std::string(file) + "' is one too many; see kelvo --help";
}

std::string bad_theme_text(std::string_view value) {
    // An empty value would show as '' in the other sentence, so it gets one without the quotes.
    if (value.empty()) return "kelvo: --theme takes light, dark or system; see kelvo --help";
    return "kelvo: --theme takes light, dark or system, not '" + std::string(value) + "'; see kelvo --help";
}

std::string window_problem_line(std::string_view problem) { return "kelvo: " + std::string(problem); }

}  // namespace kelvo
