// Whether this user may open a serial device, as POSIX tells it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "link/com_ports.h"
#include "link/usb_sysfs.h"

namespace kelvo {

DeviceAccess device_access(const std::string& path) {
    DeviceAccess access;
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0) {
        access.allowed = true;
        return access;
    }
    access.error = errno;
    if (access.error == EACCES || access.error == EPERM) access.group = device_group(path);
    return access;
}

}  // namespace kelvo
