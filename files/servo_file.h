// Servo files (.svo): exactly the 32 bytes of one ConfigBlock, byte 0 first,
// with no header, length or checksum.
#pragma once

#include <cstddef>
#include <string>

#include "base/file_problem.h"
#include "editor/config_block.h"

namespace kelvo {

// Opens a servo file: a regular file of exactly 32 bytes, read into block.
// Any other size is refused before anything is read ("bench.svo holds 5
// bytes; a servo file holds exactly 32 bytes"), as are folders and other files
// that are not regular (a FIFO cannot hang the read). On failure block is
// left as it was.
FileResult read_servo_file(const std::string& path, ConfigBlock& block);

// How much of a file read_servo_file_prefix found.
struct ServoFileExtent {
    size_t bytes = 0;     // bytes taken into the block, 0 to 32
    bool longer = false;  // the file goes on after the 32nd byte
};

// The simulated adapter's lenient reading of a bench file: up to 32 bytes
// from the start of the file into block. A shorter file leaves the missing
// bytes 0; bytes after the 32nd are ignored. When extent is given, it says
// how much was there.
FileResult read_servo_file_prefix(const std::string& path, ConfigBlock& block,
                                  ServoFileExtent* extent = nullptr);

// Saves a servo file: replaces the file as a whole with the 32 bytes,
// through a temporary file in the same folder renamed over it, so the file is
// never left half written and never keeps the tail of a longer one. A
// symbolic link is followed, a dangling one too, and the mode of the file
// replaced is kept. A read-only file is refused, as editors refuse it
// ("bench.svo is read-only"), and left as it is.
FileResult replace_servo_file(const std::string& path, const ConfigBlock& block);

}  // namespace kelvo
