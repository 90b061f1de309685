// Standard streams on Windows: text mode would turn LF into CR LF and end
// the input at ^Z, so servo files go through in binary mode.
#include <fcntl.h>
#include <io.h>

#include "cli/standard_streams.h"

namespace kelvo::cli {

void use_binary_mode(std::FILE* stream) { ::_setmode(::_fileno(stream), _O_BINARY); }

}  // namespace kelvo::cli
