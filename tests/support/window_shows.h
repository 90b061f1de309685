// Blocks the window shows as they are: Open, leave every field (the visible
// and the hidden alike, as a values file types them), then Save, until Save
// gives the block it opened. Such a block's every value could have been
// typed in. Random blocks reach one within a few rounds.
#pragma once

#include <optional>

#include "editor/codec.h"
#include "editor/editor.h"
#include "editor/field_values.h"

namespace kelvo::test {

// The block that Open, leave and Save settle on from block, or nothing when
// they have not settled after rounds rounds.
inline std::optional<ConfigBlock> as_window_shows(ConfigBlock block, int rounds = 8) {
    for (int round = 0; round < rounds; ++round) {
        Editor ed;
        DecodeBlock(ed, block);
        for (const FieldControl& f : field_controls()) {
            if (f.kind != FieldControlKind::Edit) continue;
            enter(ed, ed.*f.edit);
            leave(ed, ed.*f.edit);
        }
        ConfigBlock saved{};
        EncodeBlock(ed, saved);
        if (saved == block) return block;
        block = saved;
    }
    return std::nullopt;
}

}  // namespace kelvo::test
