/*
 * Turns each open error into short fixed text; Other, or a value outside the enum, ends at the
 * general "cannot open".
 */
#include "link/serial_device.h"

namespace kelvo {

const char* open_error_text(OpenError error) {
    switch (error) {
        case OpenError::None: return "";
        case OpenError::NoSuchDevice: return "no such device";
        case OpenError::PermissionDenied: return "permission denied";
        case OpenError::Busy: return "busy";
        case OpenError::Other: break;
    }
    return "cannot open";
}

}  // namespace kelvo
