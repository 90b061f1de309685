/*
 * Builds the window's tool bar with its buttons, two of its menus and its keyboard shortcuts, and
 * turns presses into signals. Buttons with a menu open it on a click anywhere, and shortcuts go
 * through the same clicks, so mouse and keyboard share one path, except for the help key. keys_
 * ties each button to its key and is used twice, for the shortcuts and for the tooltips. The bar
 * changes no language itself: it reports the choice and is told through mark_language and
 * show_language what to display.
 */
#include "ui/tool_bar.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

#include "base/language.h"
#include "texts/language.h"
#include "texts/window_sentences.h"
#include "texts/window_texts.h"
#include "ui/qt_strings.h"
#include "ui/widgets.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

namespace {

// The new button is a child of the bar, which also lays it out in the order of the calls.
QToolButton* make_tool_button(QToolBar* bar, WindowControl control, const WindowScale& scale) {
    auto* b = new QToolButton(bar);
    name_control(b, control);
    b->setText(designed_text(control));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFont(kelvo_font(scale.font_pixels));
    b->setAutoRaise(true);
    // A tool button leaves the focus where it is, so pressing one runs no
    // edit's exit handler.
    b->setFocusPolicy(Qt::NoFocus);
    // The height is fixed at 20 units, but the width of 85 is only a minimum, so a longer caption
    // in another language can widen the button.
    b->setMinimumSize(scale(85), scale(20));
    b->setMaximumHeight(scale(20));
    bar->addWidget(b);
    return b;
}

// A framed line of its own rather than the bar's separator, so it can have a name and a fixed
// scaled size.
void make_separator(QToolBar* bar, WindowControl control, const WindowScale& scale) {
    auto* s = new QFrame(bar);
    name_control(s, control);
    s->setFrameShape(QFrame::VLine);
    s->setFrameShadow(QFrame::Sunken);
    s->setFixedSize(scale(8), scale(20));
    bar->addWidget(s);
}

// A drop-down button with its arrow beside the caption; the caption part
// drops the menu down as well, having no action of its own.
void drop_down(QToolButton* button, QMenu* menu) {
    button->setMenu(menu);
    // In this mode only the arrow opens the menu by itself. The caption sends clicked, which
    // connect_controls joins to showMenu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
}

}  // namespace

// The order matters: the menus are attached to buttons, make_keys stores the button pointers, and
// connect_controls needs the menu items and the filled keys_.
ToolBar::ToolBar(QWidget* window, const WindowScale& scale) : QObject(window), window_(window) {
    make_buttons(scale);
    make_help_menu();
    make_language_menu();
    make_keys();
    connect_controls();
}

void ToolBar::make_buttons(const WindowScale& scale) {
    bar_ = new QToolBar(window_);
    name_control(bar_, WindowControl::ToolBar);
    bar_->setMovable(false);
    bar_->setFloatable(false);
    bar_->setFocusPolicy(Qt::NoFocus);
    // The selector names the bar itself, so the border and padding do not reach the buttons on it.
    // %1 becomes its object name and %2 the scaled left padding. palette(mid) takes the line's
    // colour from the palette, so it can follow a change of theme.
    bar_->setStyleSheet(
        QStringLiteral(
            "QToolBar#%1 { border: none; border-bottom: 1px solid palette(mid); padding: 0px 0px 0px %2px;"
            " spacing: 0px; }")
            .arg(object_name(WindowControl::ToolBar))
            .arg(scale(4)));
    // The order of these calls is the order on the bar from left to right.
    open_button_ = make_tool_button(bar_, WindowControl::OpenButton, scale);
    save_button_ = make_tool_button(bar_, WindowControl::SaveButton, scale);
    // The servo files known by name, with the file commands.
    presets_button_ = make_tool_button(bar_, WindowControl::PresetsButton, scale);
    make_separator(bar_, WindowControl::FileSeparator, scale);
    language_button_ = make_tool_button(bar_, WindowControl::LanguageButton, scale);
    // How the window looks, beside how it speaks.
    view_button_ = make_tool_button(bar_, WindowControl::ViewButton, scale);
    make_separator(bar_, WindowControl::LanguageSeparator, scale);
    // In the room the bar leaves after the language button, built like it.
    help_button_ = make_tool_button(bar_, WindowControl::HelpButton, scale);
}

// The item belongs to the window and not to the menu, and the help key triggers it directly
// without opening the menu.
void ToolBar::make_help_menu() {
    help_menu_ = new QMenu(window_);
    name_control(help_menu_, WindowControl::HelpMenu);
    about_item_ = new QAction(designed_text(WindowControl::AboutItem), window_);
    name_control(about_item_, WindowControl::AboutItem);
    help_menu_->addAction(about_item_);
    drop_down(help_button_, help_menu_);
}

void ToolBar::make_language_menu() {
    language_menu_ = new QMenu(window_);
    name_control(language_menu_, WindowControl::LanguageMenu);
    language_group_ = new QActionGroup(window_);
    language_group_->setExclusive(true);
    chinese_item_ = new QAction(designed_text(WindowControl::ChineseItem), window_);
    name_control(chinese_item_, WindowControl::ChineseItem);
    // Each item carries its language number as data, so one handler can serve both items.
    chinese_item_->setData(LanguageChinese);
    english_item_ = new QAction(designed_text(WindowControl::EnglishItem), window_);
    name_control(english_item_, WindowControl::EnglishItem);
    english_item_->setData(LanguageEnglish);
    for (QAction* item : {chinese_item_, english_item_}) {
        item->setCheckable(true);
        language_group_->addAction(item);
        language_menu_->addAction(item);
    }
    // A starting mark only, until mark_language is called with the language in force.
    chinese_item_->setChecked(true);
    drop_down(language_button_, language_menu_);
}

// A button listed here gets both a shortcut and a tooltip naming its key. The pointers are copied
// into the list, so the buttons must exist by now.
void ToolBar::make_keys() {
    // The tool buttons take no focus (pressing one must not end the edit of
    // a field), so the keyboard reaches them here.
    keys_ = {{open_button_, QKeySequence(Qt::CTRL | Qt::Key_O)},
             {save_button_, QKeySequence(Qt::CTRL | Qt::Key_S)},
             {presets_button_, QKeySequence(Qt::ALT | Qt::Key_P)},
             {language_button_, QKeySequence(Qt::ALT | Qt::Key_L)},
             {view_button_, QKeySequence(Qt::ALT | Qt::Key_V)},
             {help_button_, QKeySequence(Qt::Key_F1)}};
}

void ToolBar::connect_controls() {
    connect(open_button_, &QToolButton::clicked, this, &ToolBar::open_chosen);
    connect(save_button_, &QToolButton::clicked, this, &ToolBar::save_chosen);
    // Each button is its own receiver. One that has been given no menu does nothing when clicked,
    // as showMenu needs a menu.
    for (QToolButton* drops : {presets_button_, language_button_, view_button_, help_button_})
        connect(drops, &QToolButton::clicked, drops, &QToolButton::showMenu);
    // triggered comes from a user's choice and not from setChecked, so marking the language in
    // mark_language does not send language_chosen again.
    for (QAction* item : {chinese_item_, english_item_})
        connect(item, &QAction::triggered, this,
                [this, item] { emit language_chosen(item->data().toInt()); });
    connect(about_item_, &QAction::triggered, this, &ToolBar::about_chosen);
    for (const auto& [button, keys] : keys_) {
        // The window is the parent, so the keys work wherever the focus is in that window, though
        // the buttons never take it.
        auto* shortcut = new QShortcut(keys, window_);
        // The pointer is copied into the lambda under its own name, since the loop's binding is
        // gone by the time the key is pressed.
        connect(shortcut, &QShortcut::activated, this, [this, button = button] {
            // Asked at each press, so the answer can change while the window is open. With no
            // function set the keys are allowed.
            if (keys_allowed && !keys_allowed()) return;
            // F1, the help key, opens About at once; the Help menu stays on
            // its button for the mouse.
            if (button == help_button_)
                about_item_->trigger();
            else
                button->click();
        });
    }
}

// Both marks are set from one test, so exactly one item ends up checked, and any language that
// does not count as English marks Chinese.
void ToolBar::mark_language(int language) {
    const bool english = english_checked(language);
    english_item_->setChecked(english);
    chinese_item_->setChecked(!english);
}

// Sets the captions of Help, Presets, View and About; those of Open, Save and Language are left as
// they stand.
void ToolBar::show_language(int language) {
    help_button_->setText(qs(text_in(WindowTexts, "HelpBtn", language)));
    presets_button_->setText(qs(text_in(WindowTexts, "PresetsBtn", language)));
    view_button_->setText(qs(text_in(WindowTexts, "ViewBtn", language)));
    about_item_->setText(qs(text_in(WindowTexts, "pAbout", language)));
    // Comes last because each tooltip is made from the button's current caption and its key.
    // Captions changed after this call would leave the old words in the tooltips, so those set
    // elsewhere must be changed before it.
    for (const auto& [button, keys] : keys_)
        button->setToolTip(qs(key_tip_text(button->text().toStdString(),
                                           keys.toString(QKeySequence::NativeText).toStdString())));
}

}  // namespace kelvo::ui
