// Qt's own texts in the window's language: the file dialogs, the standard
// buttons, and Qt's dates, sizes and numbers (the file dialogs' columns)
// speak Chinese while the window does, from Qt's translation file
// (qtbase_zh_CN.qm); without the file Qt keeps its English.
#pragma once

#include <QLocale>
#include <QString>
#include <memory>

class QTranslator;

namespace kelvo::ui {

class QtTexts {
public:
    // folder holds Qt's translations; "" for Qt's own folder. Qt's locale at
    // this moment is the one English goes back to.
    explicit QtTexts(QString folder);
    // Qt's locale as it was before.
    ~QtTexts();
    QtTexts(const QtTexts&) = delete;
    QtTexts& operator=(const QtTexts&) = delete;

    // Installs the Chinese texts for language 0, removes them for any other.
    void follow(int language);

private:
    QString folder_;
    QLocale start_locale_;
    std::unique_ptr<QTranslator> chinese_;  // once loaded
    bool installed_ = false;
};

}  // namespace kelvo::ui
