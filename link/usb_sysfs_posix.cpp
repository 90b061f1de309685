// Whether this user may open a serial device, as POSIX tells it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "link/com_ports.h"
#include "link/text_util.h"
#include "link/usb_sysfs.h"

namespace kelvo {

bool device_accessible(const std::string& path, std::string* why) {
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0) return true;
    const int err = errno;
    if (why != nullptr) {
        if (err == EACCES || err == EPERM) {
            ComPortInfo info;
            info.path = path;
            info.exists = true;
            info.group = device_group(path);
            *why = "permission denied: " + permission_hint(info);
        } else {
            *why = errno_text(err);
        }
    }
    return false;
}

}  // namespace kelvo
