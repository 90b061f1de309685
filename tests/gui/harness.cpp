/*
 * Assembles a main window whose settings file and port paths lie in a temporary folder, and
 * records what its dialogs would have shown. A test writes the settings file first, if it needs
 * one, then calls make, which passes paths and device as options and installs the dialog handlers
 * before showing the window. The handlers share the public lists with the test, which fills the
 * file choices and reads the rest.
 */
#include "harness.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QtTest>
#include <fstream>
#include <sstream>

namespace kelvo::test {

// A failure marks the test as failed but leaves only this constructor.
Harness::Harness() { QVERIFY(dir_.isValid()); }

// The window goes first, while the folder and the lists its handlers fill still exist.
Harness::~Harness() { form_.reset(); }

std::filesystem::path Harness::folder() const { return dir_.path().toStdString(); }

std::filesystem::path Harness::settings_file() const { return folder() / "kelvo.dat"; }

void Harness::write_settings(const std::string& bytes) const {
    std::ofstream out(settings_file(), std::ios::binary);
    out << bytes;
}

// A missing file reads as an empty string; settings_exist tells the two apart.
std::string Harness::read_settings() const {
    std::ifstream in(settings_file(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Harness::settings_exist() const { return std::filesystem::exists(settings_file()); }

ui::UsbForm& Harness::make(bool show, bool posix_device) {
    ui::UsbFormOptions options;
    options.settings_file = settings_file();
    options.ports_parent = folder();
    options.decimal_separator = '.';
    if (!posix_device) {
        auto device = std::make_unique<FakeSerial>();
        // The window takes ownership of the device, so the pointer is kept before the move. With
        // the POSIX device it is not set, and fake must not be called.
        fake_ = device.get();
        options.device = std::move(device);
    }
    form_ = std::make_unique<ui::UsbForm>(std::move(options));
    form_->result_shower = [this](ui::MsgExForm& d) {
        results.push_back(
            {d.windowTitle(), d.MsgLabel->text(), d.OkBtn->text(), d.MsgLabel->toolTip(), d.image_index});
    };
    form_->error_reporter = [this](const QString& title, const QString& text) {
        errors.push_back({title, text});
    };
    form_->file_chooser = [this](QWidget*, const ui::ServoFileDialog& dialog) {
        dialogs_shown.push_back(dialog);
        // With no choice left the chooser acts as if cancelled.
        if (choices.empty()) return QString();
        QString chosen = choices.front();
        choices.pop_front();
        return chosen;
    };
    if (show) {
        form_->show();
        // Runs the events that showing has queued.
        QCoreApplication::processEvents();
    }
    return *form_;
}

void Harness::close() {
    form_->close();
    QCoreApplication::processEvents();
}

QString text_of(ui::UsbForm& form, const char* name) {
    QObject* obj = form.findChild<QObject*>(QString::fromLatin1(name));
    if (auto* b = qobject_cast<QAbstractButton*>(obj)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(obj)) return l->text();
    if (auto* a = qobject_cast<QAction*>(obj)) return a->text();
    // A missing control gives a text that names it, so the comparison fails readably.
    return QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

}  // namespace kelvo::test
