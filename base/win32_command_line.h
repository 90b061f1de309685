// The program's arguments as Windows was given them, in UTF-8: the ANSI
// argv of main() turns every character outside the code page into "?", so
// a servo file under a Chinese folder name could not be opened from it.
#pragma once

#include <string>
#include <vector>

namespace kelvo {

// Every argument, the program's own name first; empty when Windows cannot
// give them (the caller then keeps argv).
std::vector<std::string> wide_command_line();

}  // namespace kelvo
