#include "texts/port_texts.h"

#include "link/com_ports.h"
#include "texts/text_table.h"

namespace kelvo {

namespace {

// The advice of permission_hint, in Chinese.
std::string chinese_permission_hint(const ComPortInfo& info) {
    if (info.group == "root")
        return info.path +
               " 属于 root 组，加入这个组所交出的权限远不止这个端口：请用 udev 规则把设备交给 dialout "
               "组（例如 SUBSYSTEM==\"tty\", GROUP=\"dialout\", MODE=\"0660\"），再把你的用户加入 dialout"
               "（sudo usermod -aG dialout $USER），然后重新登录";
    if (!info.group.empty())
        return "把你的用户加入拥有 " + info.path + " 的 " + info.group + " 组（sudo usermod -aG " +
               info.group + " $USER），然后重新登录";
    return "把你的用户加入拥有 " + info.path +
           " 的组（通常是 dialout：sudo usermod -aG dialout $USER），然后重新登录";
}

std::string chinese_open_error(const Port& port) {
    switch (port.last_open_reason()) {
        case OpenError::None: return {};
        case OpenError::NoSuchDevice: return "没有这个设备";
        case OpenError::PermissionDenied: return "权限不够";
        case OpenError::Busy: return "端口正被其他程序占用";
        case OpenError::Other: break;
    }
    // The device's own words say what else went wrong.
    const std::string& message = port.last_open_message();
    return message.empty() ? std::string("无法打开") : "无法打开：" + message;
}

}  // namespace

std::string open_failure_text(const Port& port, int language) {
    if (port.last_open_reason() == OpenError::None) return {};
    const bool permission = port.last_open_reason() == OpenError::PermissionDenied;
    if (language != LanguageChinese) {
        std::string help = port.last_open_error();
        if (!port.last_open_hint().empty()) help += "\nTo fix: " + port.last_open_hint() + ".";
        return help;
    }
    // The port's name, path and owning group as they are now.
    const ComPortInfo info = describe_com_port(port.target(), port.ports_parent());
    std::string help = port_label(info) + "：" + chinese_open_error(port);
    if (permission) help += "\n解决办法：" + chinese_permission_hint(info) + "。";
    return help;
}

std::string permission_hint_text(const ComPortInfo& info, int language) {
    return language == LanguageChinese ? chinese_permission_hint(info) : permission_hint(info);
}

std::string open_port_text(const std::string& port_help, int language) {
    return port_help + (language == LanguageChinese ? " 已打开" : " is open");
}

}  // namespace kelvo
