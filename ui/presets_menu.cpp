/*
 * Keeps two fixed command actions in a menu and rebuilds what stands above them on each
 * aboutToShow. fill turns the session's presets into actions and inserts them before the save
 * item, its fixed anchor. Choices leave as signals: a preset by its name, the commands passed
 * straight on. show_language rewords the commands at once and stores the language for the next
 * fill.
 */
#include "ui/presets_menu.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "texts/preset_texts.h"
#include "texts/window_texts.h"
#include "ui/qt_strings.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

PresetsMenu::PresetsMenu(Session& session, QToolButton* button, QWidget* window)
    : QObject(window), session_(session) {
    menu_ = new QMenu(window);
    name_control(menu_, WindowControl::PresetsMenu);
    menu_->setToolTipsVisible(true);
    save_item_ = new QAction(designed_text(WindowControl::SavePresetItem), window);
    name_control(save_item_, WindowControl::SavePresetItem);
    folder_item_ = new QAction(designed_text(WindowControl::PresetsFolderItem), window);
    name_control(folder_item_, WindowControl::PresetsFolderItem);
    menu_->addAction(save_item_);
    menu_->addAction(folder_item_);
    button->setMenu(menu_);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    connect_controls();
}

void PresetsMenu::connect_controls() {
    connect(menu_, &QMenu::aboutToShow, this, &PresetsMenu::fill);
    connect(save_item_, &QAction::triggered, this, &PresetsMenu::save_chosen);
    connect(folder_item_, &QAction::triggered, this, &PresetsMenu::folder_chosen);
}

void PresetsMenu::show_language(int language) {
    language_ = language;
    save_item_->setText(qs(text_in(WindowTexts, "pSavePreset", language)));
    folder_item_->setText(qs(text_in(WindowTexts, "pPresetsFolder", language)));
}

void PresetsMenu::fill() {
    // The items of the last showing go, the two commands stay.
    for (QAction* item : menu_->actions())
        if (item != save_item_ && item != folder_item_) {
            // removeAction takes the item off the menu at once, while deleteLater frees it only
            // back in the event loop. actions() returned a copy, so the loop is not disturbed.
            menu_->removeAction(item);
            item->deleteLater();
        }
    const std::vector<Preset> presets = session_.presets().list();
    std::vector<QAction*> items;
    // Relies on list() putting the user's presets before the shipped ones: a shipped first entry
    // then means the user has none.
    const bool none_of_yours = presets.empty() || presets.front().shipped();
    if (none_of_yours) {
        auto* none = new QAction(qs(text_in(WindowTexts, "Preset.NoneOfYours", language_)), menu_);
        none->setEnabled(false);
        items.push_back(none);
    }
    // With only shipped presets A and B the menu reads: the disabled line, a separator, A, B, a
    // separator, the commands. At i = 1 the entry before is shipped too, so no second separator
    // comes.
    for (size_t i = 0; i < presets.size(); ++i) {
        const Preset& preset = presets[i];
        // A line between the user's and the shipped ones.
        if (preset.shipped() && (i == 0 || !presets[i - 1].shipped()) && !items.empty()) {
            auto* line = new QAction(menu_);
            line->setSeparator(true);
            items.push_back(line);
        }
        auto* item = new QAction(qs(preset_item_text(preset, language_)), menu_);
        item->setToolTip(from_local_path(preset.file));
        const QString name = qs(preset.name);
        connect(item, &QAction::triggered, this, [this, name] { emit preset_chosen(name); });
        items.push_back(item);
    }
    auto* line = new QAction(menu_);
    line->setSeparator(true);
    items.push_back(line);
    for (QAction* item : items) menu_->insertAction(save_item_, item);
}

}  // namespace kelvo::ui
