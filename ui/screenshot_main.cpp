// kelvo-screenshot OUT.png zh|en [--usb-adapter] [--can] [--stay]
// [--theme light|dark|system] [--warning] [--restore-notice] [--rects FILE]
// [--help-menu | --about | --result | --question | --preset-name |
// --presets-menu | --view-menu]: builds the main window in one language,
// with a stand-in adapter that is connected, and saves what the window
// shows. Pictures for the documentation are made here, against a stand-in
// adapter the window's own program never uses.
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
//
// For the colours: --theme draws the window in that theme (as kelvo --theme
// does); --warning puts a pulse limit on the wrong side of neutral, so that
// it shows in the warning red; --restore-notice shows the notice of a backup
// not put back. --result saves the result dialog of a Read that failed,
// --question the question before Initialize, --preset-name the dialog Save
// as Preset asks with, --presets-menu and --view-menu those menus dropped
// down (each as it is drawn, without the screen). --rects FILE writes where
// the picture's texts are (ui/screenshot_texts.h), for the contrast check.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "editor/controls.h"
#include "session/preset_folders.h"
#include "session/session.h"
#include "session/settings_file.h"
#include "tests/support/fake_serial.h"
#include "tests/support/fake_sysfs.h"
#include "texts/file_texts.h"
#include "ui/about_dialog.h"
#include "ui/main_window.h"
#include "ui/restore_notice.h"
#include "ui/screenshot_texts.h"
#include "ui/widgets.h"

namespace {

// What the picture shows besides the window.
enum class Scene { Window, HelpMenu, About, Result, Question, PresetName, PresetsMenu, ViewMenu };

struct Options {
    bool usb_adapter = false, can = false, stay = false, warning = false, restore_notice = false;
    Scene scene = Scene::Window;
    std::optional<kelvo::Theme> theme;
    QString rects;
};

const char* const Usage =
    "usage: kelvo-screenshot OUT.png zh|en [--usb-adapter] [--can] [--stay] [--theme light|dark|system]\n"
    "       [--warning] [--restore-notice] [--rects FILE]\n"
    "       [--help-menu | --about | --result | --question | --preset-name | --presets-menu | --view-menu]\n";

bool parse(int argc, char** argv, Options& o) {
    if (argc < 3 || (std::strcmp(argv[2], "zh") != 0 && std::strcmp(argv[2], "en") != 0)) return false;
    const std::pair<const char*, Scene> scenes[] = {
        {"--help-menu", Scene::HelpMenu},     {"--about", Scene::About},
        {"--result", Scene::Result},          {"--question", Scene::Question},
        {"--preset-name", Scene::PresetName}, {"--presets-menu", Scene::PresetsMenu},
        {"--view-menu", Scene::ViewMenu},
    };
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--usb-adapter") {
            o.usb_adapter = true;
        } else if (a == "--can") {
            o.can = true;
        } else if (a == "--stay") {
            o.stay = true;
        } else if (a == "--warning") {
            o.warning = true;
        } else if (a == "--restore-notice") {
            o.restore_notice = true;
        } else if (a == "--rects" && i + 1 < argc) {
            o.rects = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--theme" && i + 1 < argc) {
            const std::string t = argv[++i];
            if (t == "light")
                o.theme = kelvo::Theme::Light;
            else if (t == "dark")
                o.theme = kelvo::Theme::Dark;
            else if (t == "system")
                o.theme = kelvo::Theme::System;
            else
                return false;
        } else {
            bool known = false;
            for (const auto& [name, scene] : scenes)
                if (a == name) {
                    if (o.scene != Scene::Window) return false;  // one scene at a time
                    o.scene = scene;
                    known = true;
                }
            if (!known) return false;
        }
    }
    return true;
}

// The modal dialog the window shows now, when its objectName is name (any
// name when name is empty).
QDialog* shown_dialog(const QString& name) {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (d == nullptr || (!name.isEmpty() && d->objectName() != name)) return nullptr;
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Options o;
    if (!parse(argc, argv, o)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const bool about = o.scene == Scene::About;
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
    if (o.usb_adapter) stored.link.port_row = 2;
    if (o.can) stored.link.board_row = 2;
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
    // A preset of the user's beside the shipped ones of this build.
    options.presets = {folder / "presets", kelvo::preset_folders_for_this_run().shipped};
    if (o.scene == Scene::PresetsMenu) {
        std::filesystem::create_directories(options.presets.user);
        std::ofstream(options.presets.user / "bench.svo", std::ios::binary) << std::string(32, '\0');
    }
    options.device = std::make_unique<kelvo::FakeSerial>();
    options.decimal_separator = '.';
    if (o.usb_adapter) {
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
    if (o.theme) session.use_theme_for_run(*o.theme);
    if (o.warning) {
        // A neutral above the pulse upper limit: that limit turns red.
        kelvo::set_text(session.editor().neutral, "1600");
        kelvo::set_text(session.editor().pulse_upper, "1500");
    }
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
    if (o.restore_notice)
        // The notice the window made (a RestoreNotice, by its design name).
        if (auto* notice = window.findChild<QFrame*>(QStringLiteral("RestorePanel")))
            static_cast<kelvo::ui::RestoreNotice*>(notice)->show_backup(
                folder / "backups" / "2026-12-18T21-05-33_adapter-05.svo", stored.language, true);

    // What starts the scene, once the window is up.
    const auto button = [&window](const char* name) {
        return window.findChild<QToolButton*>(QString::fromLatin1(name));
    };
    const auto action = [&window](const char* name) {
        return window.findChild<QAction*>(QString::fromLatin1(name));
    };
    QTimer::singleShot(300, &window, [&] {
        switch (o.scene) {
            case Scene::HelpMenu:
                if (QToolButton* help = button("HelpBtn")) help->showMenu();
                break;
            case Scene::About:
                if (QAction* item = action("pAbout")) item->trigger();
                break;
            case Scene::Result:
                // Nothing answers on the stand-in's line: the Read fails.
                if (auto* read = window.findChild<QPushButton*>(QStringLiteral("ReadBtn"))) read->click();
                break;
            case Scene::Question:
                if (auto* init = window.findChild<QPushButton*>(QStringLiteral("InitBtn"))) init->click();
                break;
            case Scene::PresetName:
                if (QAction* item = action("pSavePreset")) item->trigger();
                break;
            case Scene::PresetsMenu:
                if (QToolButton* presets = button("PresetsBtn")) presets->showMenu();
                break;
            case Scene::ViewMenu:
                if (QToolButton* view = button("ViewBtn")) view->showMenu();
                break;
            case Scene::Window: break;
        }
    });

    // What the picture is of: the window, or what the scene shows over it,
    // once it is there; nullptr while it is not there yet.
    const auto subject = [&]() -> QWidget* {
        const auto menu = [&window](const char* name) -> QWidget* {
            auto* m = window.findChild<QMenu*>(QString::fromLatin1(name));
            return m != nullptr && m->isVisible() ? m : nullptr;
        };
        switch (o.scene) {
            case Scene::Window:
            case Scene::HelpMenu: return &window;
            case Scene::About: return about_box;
            case Scene::Result: return shown_dialog(QStringLiteral("MsgExForm"));
            case Scene::Question: return shown_dialog(QString());
            case Scene::PresetName: return shown_dialog(QStringLiteral("PresetNameForm"));
            case Scene::PresetsMenu: return menu("PopupMenu3");
            case Scene::ViewMenu: return menu("PopupMenu4");
        }
        return nullptr;
    };

    int status = 1;
    int looks = 0;
    QTimer take;
    take.setInterval(100);
    // Let the window be mapped and painted before it is taken; a dialog may
    // take a moment more (the Read's attempts).
    QObject::connect(&take, &QTimer::timeout, &window, [&] {
        QWidget* shown = ++looks >= 7 ? subject() : nullptr;
        if (shown == nullptr && looks < 100) return;
        take.stop();
        if (shown == nullptr) {
            std::fprintf(stderr, "kelvo-screenshot: nothing to take\n");
            QApplication::exit(1);
            return;
        }
        QPixmap picture = shown->grab();
        auto* help_menu = window.findChild<QMenu*>(QStringLiteral("PopupMenu2"));
        if (o.scene == Scene::HelpMenu && help_menu != nullptr && help_menu->isVisible() &&
            window.screen() != nullptr) {
            // The window and the menu below it, as the screen shows them.
            const QRect area = window.frameGeometry().united(help_menu->geometry());
            picture = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        }
        if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
            std::fprintf(stderr, "kelvo-screenshot: cannot write %s\n", argv[1]);
        } else if (!o.rects.isEmpty() &&
                   !kelvo::ui::write_text_rects(shown, picture.devicePixelRatio(), o.rects)) {
            std::fprintf(stderr, "kelvo-screenshot: cannot write %s\n", qPrintable(o.rects));
        } else {
            status = 0;
        }
        if (o.stay) {
            std::printf("saved %s; the window stays open\n", argv[1]);
            std::fflush(stdout);
            return;
        }
        // A menu or a dialog shown modally ends first, so that the window
        // can close.
        if (auto* menu = qobject_cast<QMenu*>(shown)) menu->close();
        if (auto* d = qobject_cast<QDialog*>(shown); d != nullptr && d != about_box) d->reject();
        QTimer::singleShot(0, &window, [&window] {
            window.close_without_asking();
            QApplication::quit();
        });
    });
    take.start();
    app.exec();
    return status;
}
