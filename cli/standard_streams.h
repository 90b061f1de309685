// "-" in the place of a file: standard input where kelvo-cli reads one
// (show -, diff - B, encode --from -, encode --values -, write -, init -,
// compare -, restore -), standard output where it writes one (encode -o -, read -o -).
// A servo file there is its 32 bytes, as in a file; a values file its text.
#pragma once

#include <chrono>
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

class StopOnInterrupt;

// How long an input that ended is given for the signal that may have ended
// its writer to be noted (StopOnInterrupt::interrupted_within).
inline constexpr std::chrono::milliseconds SignalAfterEnd{150};

// A servo file from path, or from standard input, for "-"; exactly 32
// bytes either way ("standard input holds 5 bytes; a servo file holds
// exactly 32 bytes"). Standard input is read only as far as a servo file can
// go: 33 bytes tell it is longer ("standard input holds more than 32 bytes"),
// so an endless stream (/dev/zero) ends at once. While it waits for input
// (a terminal where nothing is typed, a pipe whose writer sends nothing),
// a signal that interrupt takes ends the wait: the read then fails with
// EINTR and interrupt->interrupted() is true; nothing else was done.
FileResult read_servo(const std::string& path, ConfigBlock& block,
                      const StopOnInterrupt* interrupt = nullptr);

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
