// "-" in the place of a file: standard input where kelvo-cli reads one
// (show -, diff - B, encode --from -, encode --values -, write -, init -,
// compare -, restore -), standard output where it writes one (encode -o -, read -o -).
// A servo file there is its 32 bytes, as in a file; a values file its text.
#pragma once

#include <cstddef>
#include <string>

#include "editor/config_block.h"
#include "files/servo_file.h"

namespace kelvo::cli {

inline constexpr const char* StandardStream = "-";

inline bool is_standard_stream(const std::string& path) { return path == StandardStream; }

// How a message names the file: "standard input" or "standard output" for
// "-", else the path.
std::string input_name(const std::string& path);
std::string output_name(const std::string& path);

// A servo file from path, or from standard input, read to its end, for "-";
// exactly 32 bytes either way ("standard input holds 5 bytes; a servo file
// holds exactly 32 bytes").
FileResult read_servo(const std::string& path, ConfigBlock& block);

// A servo file replaced as a whole at path, or the 32 bytes written to
// standard output and flushed, for "-".
FileResult write_servo(const std::string& path, const ConfigBlock& block);

// Standard input to its end, at most limit + 1 bytes of it (so that a
// caller can tell it was longer). 0, or the errno of the read that failed.
int read_standard_input(std::string& content, size_t limit);

// Standard input and output carry bytes as they are: on Windows they are
// put in binary mode (no CR LF for LF, no end at ^Z). Platform code.
void use_binary_mode(std::FILE* stream);

}  // namespace kelvo::cli
