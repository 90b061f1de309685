// Servo files (.svo): exactly the 32 bytes of one ConfigBlock, byte 0 first,
// with no header, length or checksum.
#pragma once

#include <cstddef>
#include <string>

#include "editor/config_block.h"

namespace kelvo {

struct FileResult {
    bool ok = false;
    std::string reason;  // on failure: what went wrong, naming the file
    int error = 0;       // on failure: the errno value behind reason (ENOENT: no such file)
};

// How much of a servo file a read found.
struct ServoFileExtent {
    size_t bytes = 0;     // bytes taken into the block, 0 to 32
    bool longer = false;  // the file goes on after the 32nd byte
};

// Reads up to 32 bytes from the start of the file into block. A shorter
// file leaves the missing bytes 0; bytes after the 32nd are ignored. When
// extent is given, it says how much was there.
FileResult read_servo_file(const std::string& path, ConfigBlock& block, ServoFileExtent* extent = nullptr);

// The window's Save: writes the 32 bytes at the start of the file, creating
// it when it does not exist. A longer existing file keeps its bytes after the
// 32nd and its length. Fails (with a reason) when not all 32 bytes reached
// the file.
FileResult write_servo_file(const std::string& path, const ConfigBlock& block);

// Replaces the file as a whole with the 32 bytes, through a temporary file in
// the same directory renamed over it, so the file is never left half written.
FileResult replace_servo_file(const std::string& path, const ConfigBlock& block);

}  // namespace kelvo
