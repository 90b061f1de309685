// The floor the protocol's own pauses set for a clean transfer, as the
// benchmarks measure against it: the exchanges of each transfer times the
// pause after each request (CommandDelay), and InitDelay for the
// initialisation message. Header-only.
#pragma once

#include "device/commands.h"
#include "editor/config_block.h"

namespace kelvo::testing {

// One pass over bytes 1 to 31.
constexpr int BlockPass = BlockSize - 1;
// Read: the probe, the block up, the identity, the block down, the
// identity again.
constexpr int ReadExchanges = 1 + BlockPass + 1 + BlockPass + 1;
// Write: the probe, the identity, the block up, the identity, the block
// down, the writes and the read-backs.
constexpr int WriteExchanges = 1 + 1 + BlockPass + 1 + BlockPass + BlockPass + BlockPass;

constexpr double floor_ms(int exchanges) { return exchanges * double(CommandDelay.count()); }
// Initialize: the identity, then the message and its longer pause.
constexpr double InitFloorMs = floor_ms(1) + double(InitDelay.count());

// The most a clean transfer may take over its floor.
constexpr double FloorLimit = 1.10;

}  // namespace kelvo::testing
