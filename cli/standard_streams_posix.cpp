// Standard streams on POSIX: bytes are bytes already.
#include "cli/standard_streams.h"

namespace kelvo::cli {

void use_binary_mode(std::FILE*) {}

}  // namespace kelvo::cli
