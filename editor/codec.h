// The codec between the editor's controls and a ConfigBlock.
//
// EncodeBlock reads the texts, list indexes and check boxes (putting an edit
// right where it disagrees with its spinner on the way) and never fails:
// texts that do not parse give fixed defaults. DecodeBlock writes texts,
// indexes, flags and spinner positions, and the editor's change handlers run
// as it does so. The kind buttons, not ranges_in_force, decide the kind encoded.
#pragma once

#include "editor/config_block.h"

namespace kelvo {

struct Editor;

// Fills block from the editor; all 32 bytes are set to 0 first.
void EncodeBlock(Editor& ed, ConfigBlock& block);

// Sets the editor from block; the block is only read.
void DecodeBlock(Editor& ed, const ConfigBlock& block);

// Sets the editor from a block just stored from it (saved, written,
// initialised), as DecodeBlock does. When the block holds, in every field
// the editor shows (those of a hidden extended panel aside), what the
// editor encodes now, nothing the user sees has changed: the last kind
// switch's record is kept, so that a switch back still gives the values
// from before the switch (Editor::last_switch). Otherwise the record goes,
// as for any decoded block.
void decode_stored_block(Editor& ed, const ConfigBlock& stored);

// Whether a boost, in µs, is one a servo's block holds exactly in the kind
// the buttons say: the boost code it encodes to decodes to it again. The
// codes are 12.5 µs apart (6.25 µs gyro), so the field's own 10 µs (5 µs)
// step would move most of them.
bool boost_held_exactly(const Editor& ed, long long us);

}  // namespace kelvo
