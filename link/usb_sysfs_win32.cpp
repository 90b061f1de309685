// Windows has no sysfs and no device files to look at without opening them:
// the Device Manager ("Ports (COM & LPT)") names the adapter behind each COM
// number. So no device is listed here, and the port box shows the port's own
// help and the settings' place only.
#include "link/usb_sysfs.h"

namespace kelvo {

std::vector<SerialDeviceFacts> list_serial_devices(const std::filesystem::path&, const DeviceRoots&) {
    return {};
}

SerialDeviceFacts com_device_facts(int, const std::filesystem::path&, const DeviceRoots&) { return {}; }

}  // namespace kelvo
