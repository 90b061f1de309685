/*
 * Switches two things for the whole application in follow: the default QLocale, and one
 * QTranslator that is loaded at the first need and then kept for later switches.
 */
#include "ui/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "base/language.h"

namespace kelvo::ui {

QtTexts::QtTexts(QString folder) : folder_(std::move(folder)) {}

QtTexts::~QtTexts() { QLocale::setDefault(start_locale_); }

void QtTexts::follow(int language) {
    const bool chinese = language == LanguageChinese;
    QLocale::setDefault(chinese ? QLocale(QLocale::Chinese, QLocale::China) : start_locale_);
    if (chinese && chinese_ == nullptr) {
        auto texts = std::make_unique<QTranslator>();
        const QString folder =
            folder_.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder_;
        // Without the file (qt6-translations-l10n) Qt speaks English.
        if (!texts->load(QStringLiteral("qtbase_zh_CN"), folder)) return;
        // Kept only once loaded: after a failed load chinese_ stays null while the locale is
        // Chinese all the same, and the next follow with Chinese tries again.
        chinese_ = std::move(texts);
    }
    if (chinese_ == nullptr || chinese == installed_) return;
    if (chinese)
        QCoreApplication::installTranslator(chinese_.get());
    else
        QCoreApplication::removeTranslator(chinese_.get());
    installed_ = chinese;
}

}  // namespace kelvo::ui
