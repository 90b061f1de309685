// kelvo-screenshot OUT.png zh|en: builds the main window in one language,
// with a stand-in adapter that is connected, and saves what the window
// shows. The window's own program takes no arguments, so pictures for the
// documentation are made here.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/session.h"
#include "app/settings_file.h"
#include "app/ui/usb_form.h"
#include "app/ui/widgets.h"
#include "tests/support/fake_serial.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3 || (std::strcmp(argv[2], "zh") != 0 && std::strcmp(argv[2], "en") != 0)) {
        std::fprintf(stderr, "usage: kelvo-screenshot OUT.png zh|en\n");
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
    stored.SettingsDirty = true;
    const auto saved = kelvo::SaveSettings(stored, folder / "kelvo.dat");
    if (!saved.ok()) {
        std::fprintf(stderr, "kelvo-screenshot: %s\n", saved.error.c_str());
        return 1;
    }

    kelvo::SessionOptions options;
    options.settings_file = folder / "kelvo.dat";
    options.ports_parent = folder;
    options.device = std::make_unique<kelvo::FakeSerial>();
    options.decimal_separator = '.';
    kelvo::Session session(std::move(options));
    kelvo::ui::UsbForm window(session);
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
        window.close();
        QApplication::quit();
    });
    app.exec();
    return status;
}
