// kelvo-screenshot OUT.png zh|en [--usb-adapter] [--can] [--stay] [--help-menu |
// --about]: builds the main window in one language, with a stand-in adapter
// that is connected, and saves what the window shows. Pictures for the
// documentation are made here, against a stand-in adapter the window's own
// program never uses.
//
// --usb-adapter puts a CP2102 USB adapter behind COM3 in a folder tree
// standing in for /sys and /dev (tests/support/fake_sysfs.h) and chooses
// COM3, so that the port box's marks and tooltip show a USB device.
// --can chooses the CAN board, so that the node address shows beside the
// board box.
// --stay keeps the window open, after saving, until the program is ended, so
// that a person or a script can open the list and hover over the port box.
// --help-menu saves the window with its Help menu dropped down (the screen
// around both: it needs a real display, such as xvfb-run's); --about saves
// the About box, its settings, backups and log laid out as in a user's home
// folder.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "session/session.h"
#include "session/settings_file.h"
#include "tests/support/fake_serial.h"
#include "tests/support/fake_sysfs.h"
#include "texts/file_texts.h"
#include "ui/about_dialog.h"
#include "ui/main_window.h"
#include "ui/widgets.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool usb_adapter = false, can = false, stay = false, help_menu = false, about = false, usage = argc < 3;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--usb-adapter") == 0)
            usb_adapter = true;
        else if (std::strcmp(argv[i], "--can") == 0)
            can = true;
        else if (std::strcmp(argv[i], "--stay") == 0)
            stay = true;
        else if (std::strcmp(argv[i], "--help-menu") == 0)
            help_menu = true;
        else if (std::strcmp(argv[i], "--about") == 0)
            about = true;
        else
            usage = true;
    }
    if (usage || (help_menu && about) ||
        (std::strcmp(argv[2], "zh") != 0 && std::strcmp(argv[2], "en") != 0)) {
        std::fprintf(stderr,
                     "usage: kelvo-screenshot OUT.png zh|en [--usb-adapter] [--can] [--stay] [--help-menu | "
                     "--about]\n");
        return 2;
    }
    QApplication::setFont(kelvo::ui::kelvo_font(12));

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "kelvo-screenshot: no temporary folder\n");
        return 1;
    }
    const std::filesystem::path folder = dir.path().toStdString();
    // For the About box: the places as an installed window has them.
    const std::filesystem::path home = folder / "home";
    const std::filesystem::path config = about ? home / ".config" / "kelvo" : folder;
    std::filesystem::create_directories(config);
    kelvo::AppSettings stored;
    stored.language = std::strcmp(argv[2], "zh") == 0 ? 0 : 1;
    stored.link.node_address = 0x25;
    if (usb_adapter) stored.link.port_row = 2;
    if (can) stored.link.board_row = 2;
    stored.changed = true;
    const auto saved = kelvo::SaveSettings(stored, config / "kelvo.dat");
    if (!saved.ok()) {
        std::fprintf(stderr, "kelvo-screenshot: %s\n",
                     kelvo::file_problem_text(saved.problem, kelvo::LanguageEnglish).c_str());
        return 1;
    }

    kelvo::SessionOptions options;
    options.settings_file = config / "kelvo.dat";
    options.ports_parent = config;
    if (about) {
        options.backups_folder = home / ".local" / "share" / "kelvo" / "backups";
        options.log_file = home / ".local" / "state" / "kelvo" / "kelvo.log";
        std::filesystem::create_directories(options.backups_folder);
        std::filesystem::create_directories(options.log_file.parent_path());
        std::ofstream(options.log_file) << "";
    }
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
    kelvo::ui::WindowDialogs dialogs;
    kelvo::ui::AboutDialog* about_box = nullptr;
    // The About box stays up, not modal, until it has been taken.
    dialogs.show_about = [&about_box](kelvo::ui::AboutDialog& box) {
        about_box = &box;
        box.show();
        return 0;
    };
    kelvo::ui::MainWindow window(session, std::move(dialogs));
    window.show();
    if (help_menu || about)
        QTimer::singleShot(300, &window, [&] {
            auto* help = window.findChild<QToolButton*>(QStringLiteral("HelpBtn"));
            if (help_menu && help != nullptr) help->showMenu();
            auto* item = window.findChild<QAction*>(QStringLiteral("pAbout"));
            if (about && item != nullptr) item->trigger();
        });

    int status = 1;
    // Let the window be mapped and painted before it is taken.
    QTimer::singleShot(700, &window, [&] {
        QPixmap picture = window.grab();
        if (about && about_box != nullptr) picture = about_box->grab();
        auto* menu = window.findChild<QMenu*>(QStringLiteral("PopupMenu2"));
        if (help_menu && menu != nullptr && menu->isVisible() && window.screen() != nullptr) {
            // The window and the menu below it, as the screen shows them.
            const QRect area = window.frameGeometry().united(menu->geometry());
            picture = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        }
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
