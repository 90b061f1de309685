// kelvo-screenshot OUT.png zh|en [--usb-adapter] [--can] [--stay]: builds the main
// window in one language, with a stand-in adapter that is connected, and
// saves what the window shows. The window's own program takes no arguments,
// so pictures for the documentation are made here.
//
// --usb-adapter puts a CP2102 USB adapter behind COM3 in a folder tree
// standing in for /sys and /dev (tests/support/fake_sysfs.h) and chooses
// COM3, so that the port box's marks and tooltip show a USB device.
// --can chooses the CAN board, so that the node address shows beside the
// board box.
// --stay keeps the window open, after saving, until the program is ended, so
// that a person or a script can open the list and hover over the port box.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "session/session.h"
#include "session/settings_file.h"
#include "tests/support/fake_serial.h"
#include "tests/support/fake_sysfs.h"
#include "texts/file_texts.h"
#include "ui/main_window.h"
#include "ui/widgets.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool usb_adapter = false, can = false, stay = false, usage = argc < 3;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--usb-adapter") == 0)
            usb_adapter = true;
        else if (std::strcmp(argv[i], "--can") == 0)
            can = true;
        else if (std::strcmp(argv[i], "--stay") == 0)
            stay = true;
        else
            usage = true;
    }
    if (usage || (std::strcmp(argv[2], "zh") != 0 && std::strcmp(argv[2], "en") != 0)) {
        std::fprintf(stderr, "usage: kelvo-screenshot OUT.png zh|en [--usb-adapter] [--can] [--stay]\n");
        return 2;
    }
    QApplication::setFont(kelvo::ui::kelvo_font(12));

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "kelvo-screenshot: no temporary folder\n");
        return 1;
    }
    const std::filesystem::path folder = dir.path().toStdString();
    kelvo::AppSettings stored;
    stored.LanguageIndex = std::strcmp(argv[2], "zh") == 0 ? 0 : 1;
    stored.link.NodeAddress = 0x25;
    if (usb_adapter) stored.link.PortIndex = 2;
    if (can) stored.link.BoardIndex = 2;
    stored.SettingsDirty = true;
    const auto saved = kelvo::SaveSettings(stored, folder / "kelvo.dat");
    if (!saved.ok()) {
        std::fprintf(stderr, "kelvo-screenshot: %s\n",
                     kelvo::file_problem_text(saved.problem, kelvo::LanguageEnglish).c_str());
        return 1;
    }

    kelvo::SessionOptions options;
    options.settings_file = folder / "kelvo.dat";
    options.ports_parent = folder;
    options.device = std::make_unique<kelvo::FakeSerial>();
    options.decimal_separator = '.';
    if (usb_adapter) {
        kelvo::testing::FakeSysfs tree(folder / "root");
        tree.add_usb_tty("ttyUSB2",
                         {"10c4", "ea60", "Silicon Labs", "CP2102 USB to UART Bridge Controller", "0001"},
                         "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0");
        std::filesystem::create_directories(folder / "ports");
        std::filesystem::create_symlink(
            tree.dev / "serial" / "by-id" /
                "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0",
            folder / "ports" / "COM3");
        options.device_roots = {tree.sys, tree.dev};
    }
    kelvo::Session session(std::move(options));
    kelvo::ui::MainWindow window(session);
    window.show();

    int status = 1;
    // Let the window be mapped and painted before it is taken.
    QTimer::singleShot(700, &window, [&] {
        const QPixmap picture = window.grab();
        if (picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
            status = 0;
        } else {
            std::fprintf(stderr, "kelvo-screenshot: cannot write %s\n", argv[1]);
        }
        if (stay) {
            std::printf("saved %s; the window stays open\n", argv[1]);
            std::fflush(stdout);
            return;
        }
        window.close();
        QApplication::quit();
    });
    app.exec();
    return status;
}
