// A block made as the window makes one: its defaults, then FIELD=VALUE
// assignments as a values file or the command line gives them.
//
// Header-only, for GoogleTest programs: an assignment the editor refuses is
// a test failure that names it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/codec.h"
#include "editor/config_block.h"
#include "editor/editor.h"
#include "editor/field_values.h"

namespace kelvo::testing {

// The block a Write of this editor's values sends its N from.
inline ConfigBlock encoded(Editor& ed) {
    ConfigBlock block{};
    EncodeBlock(ed, block);
    return block;
}

// The block a Write of the window's defaults with these assignments sends
// its N from.
inline ConfigBlock encoded(const std::vector<std::string>& assignments) {
    Editor ed;
    for (const std::string& text : assignments) {
        const AssignmentCheck check = check_assignment(ed, text);
        EXPECT_TRUE(check.ok) << text;
        apply_assignment(ed, check.assignment);
    }
    return encoded(ed);
}

}  // namespace kelvo::testing
