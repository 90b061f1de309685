// The errno that stands for a Win32 error code, so that the file and port
// texts of the file problems and the port read the same on both systems.
#pragma once

namespace kelvo {

// EIO for codes without a closer match.
int errno_from_win32(unsigned long code);

}  // namespace kelvo
