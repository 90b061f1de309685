/*
 * Hands on argv's bytes unchanged, without the program's name if present.
 */
#include "ui/command_line.h"

namespace kelvo::ui {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void use_parent_console() {}

}  // namespace kelvo::ui
