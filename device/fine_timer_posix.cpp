#include "device/pause.h"

namespace kelvo {

// POSIX sleeps already have a fine resolution.
FineTimer::FineTimer() = default;
FineTimer::~FineTimer() = default;

}  // namespace kelvo
