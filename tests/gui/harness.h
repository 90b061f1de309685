// A main window for tests: its settings file in a temporary folder, a fake
// serial device, and stand-ins for every dialog it would show.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/usb_form.h"
#include "link/fake_serial.h"

namespace kelvo::test {

struct ShownResult {
    QString caption;
    QString line;
    QString button;
    QString tooltip;
    int image = -1;
};

struct ReportedError {
    QString title;
    QString text;
};

class Harness {
public:
    Harness();
    ~Harness();

    std::filesystem::path folder() const;
    std::filesystem::path settings_file() const;
    void write_settings(const std::string& bytes) const;
    std::string read_settings() const;
    bool settings_exist() const;

    // Builds the window with a fake device (or the POSIX device when
    // posix_device), replacing the dialogs; shows it unless told not to.
    ui::UsbForm& make(bool show = true, bool posix_device = false);
    ui::UsbForm& form() { return *form_; }
    FakeSerial& fake() { return *fake_; }
    // Closes the window as its close box would.
    void close();

    // What the dialogs did. choices are taken in order by the file chooser
    // ("" cancels); every showing is recorded.
    std::vector<ShownResult> results;
    std::vector<ReportedError> errors;
    std::deque<QString> choices;
    std::vector<ui::ServoFileDialog> dialogs_shown;

private:
    QTemporaryDir dir_;
    FakeSerial* fake_ = nullptr;
    std::unique_ptr<ui::UsbForm> form_;
};

// The window's texts by objectName.
QString text_of(ui::UsbForm& form, const char* name);

}  // namespace kelvo::test
