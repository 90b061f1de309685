/*
 * Hangs a menu on a tool button and rebuilds it from the session's recent files on each
 * aboutToShow, whether the arrow or the shortcut opened it. A chosen item leaves as file_chosen.
 * The language is only stored, and takes effect at the next fill.
 */
#include "ui/recent_files_menu.h"

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

#include "texts/window_texts.h"
#include "ui/qt_strings.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

RecentFilesMenu::RecentFilesMenu(Session& session, QToolButton* button, QWidget* window,
                                 const WindowScale& scale)
    : QObject(window), session_(session), button_(button), widest_(scale(480)) {
    menu_ = new QMenu(window);
    name_control(menu_, WindowControl::RecentMenu);
    menu_->setToolTipsVisible(true);
    button->setMenu(menu_);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    connect(menu_, &QMenu::aboutToShow, this, &RecentFilesMenu::fill);
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), window);
    connect(key, &QShortcut::activated, this, [this] {
        // Asked at each key press, so keys_allowed may be set after construction. showMenu raises
        // aboutToShow, and with it fill.
        if (!keys_allowed || keys_allowed()) button_->showMenu();
    });
}

void RecentFilesMenu::fill() {
    menu_->clear();
    const std::vector<std::filesystem::path> files = session_.recent_files().files();
    if (files.empty()) {
        menu_->addAction(qs(text_in(WindowTexts, "Recent.None", language_)))->setEnabled(false);
        return;
    }
    const QFontMetrics metrics(menu_->font());
    for (size_t i = 0; i < files.size(); ++i) {
        const QString file = from_local_path(files[i]);
        // The whole path, its middle left out when it is long; all of it in
        // the tooltip. The first nine take a digit to be chosen by.
        const QString shown = metrics.elidedText(QDir::toNativeSeparators(file), Qt::ElideMiddle, widest_);
        QString caption = shown;
        // A single & would become a mnemonic mark and vanish. Doubled only after eliding, so that
        // the width is measured on the text as seen and no pair is cut apart.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first file /a&b becomes "&1  /a&&b", chosen by 1. The number is filled in first, so
        // a "%1" within a path stays as it is.
        if (i < 9) caption = QStringLiteral("&%1  %2").arg(i + 1).arg(caption);
        QAction* item = menu_->addAction(caption);
        item->setToolTip(QDir::toNativeSeparators(file));
        connect(item, &QAction::triggered, this, [this, file] { emit file_chosen(file); });
    }
}

}  // namespace kelvo::ui
