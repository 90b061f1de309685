// What a Write would change on the servo (device/write_comparison.h), in
// words: the lines the window's Compare with servo dialog shows.
#pragma once

#include <string>
#include <vector>

#include "device/write_comparison.h"

namespace kelvo {

struct Editor;

// The comparison as the window lists it, in language (0 Chinese, any other
// English): one line per change, the fields named by their captions in
// captions (the window's editor) and check boxes as on or off; "A Write
// would change nothing." when nothing would; then the line saying that the
// protection settings are left out.
std::vector<std::string> comparison_lines(const WriteComparison& comparison, const Editor& captions,
                                          int language);

}  // namespace kelvo
