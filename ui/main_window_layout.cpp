#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "link/boards.h"
#include "texts/designed_captions.h"
#include "ui/about_dialog.h"
#include "ui/accessibility.h"
#include "ui/compare_dialog.h"
#include "ui/editor_view.h"
#include "ui/main_window.h"
#include "ui/port_box.h"
#include "ui/restore_notice.h"
#include "ui/result_dialog.h"
#include "ui/servo_file_drops.h"
#include "ui/widgets.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

namespace {

constexpr int PortCount = 8;

QToolButton* make_tool_button(QToolBar* bar, WindowControl control, const WindowScale& scale) {
    auto* b = new QToolButton(bar);
    name_control(b, control);
    b->setText(designed_text(control));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    // A tool button leaves the focus where it is, so pressing one runs no
    // edit's exit handler.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(scale(85), scale(20));
    b->setMaximumHeight(scale(20));
    bar->addWidget(b);
    return b;
}

QWidget* make_separator(QToolBar* bar, WindowControl control, const WindowScale& scale) {
    auto* s = new QFrame(bar);
    name_control(s, control);
    s->setFrameShape(QFrame::VLine);
    s->setFrameShadow(QFrame::Sunken);
    s->setFixedSize(scale(8), scale(20));
    bar->addWidget(s);
    return s;
}

QPushButton* make_command_button(QWidget* parent, WindowControl control, QRect place) {
    auto* b = new QPushButton(designed_text(control), parent);
    name_control(b, control);
    b->setGeometry(place);
    b->setEnabled(false);
    // Enter presses the button that has the focus, as Space does.
    b->setAutoDefault(true);
    return b;
}

}  // namespace

MainWindow::MainWindow(Session& session, WindowDialogs dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      session_(session),
      dialogs_(std::move(dialogs)) {
    // Before any widget is asked about, so that every one gets the window's
    // account.
    install_accessibility();
    name_control(this, WindowControl::MainWindow);
    setWindowTitle(designed_text(WindowControl::MainWindow));
    QScreen* opens_on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (opens_on != nullptr)
        scale_ = choose_window_scale(desktop_font_pixels(opens_on), opens_on->availableGeometry().size(),
                                     QSize(WindowWidth, ShownOuterHeight));
    setFont(kelvo_font(scale_.font_pixels));

    // The client area the window is built with; the first show shortens it.
    setFixedSize(scale_(WindowWidth), scale_(DesignedClientHeight));

    build_tool_bar();
    build_work_panel();
    build_status_bar();
    build_shortcuts();
    // The wheel changes a list only once the user has gone into it.
    for (QComboBox* box : findChildren<QComboBox*>()) wheel_only_with_focus(box);

    result_dialog_ = new ResultDialog(this);
    compare_dialog_ = new CompareDialog(this);
    about_dialog_ = new AboutDialog(this);

    open_dialog_.name = object_name(WindowControl::OpenFileDialog);
    open_dialog_.save = false;
    // Open starts with no name, so that it offers no file that is not
    // there; Save suggests one.
    open_dialog_.file_name = QString();
    open_dialog_.filter = QString::fromStdString(designed_caption("OpenDialog1.Filter"));
    open_dialog_.sidebar_folder = QString::fromStdString(session_.backups_folder().string());
    save_dialog_.name = object_name(WindowControl::SaveFileDialog);
    save_dialog_.save = true;
    save_dialog_.filter = QString::fromStdString(designed_caption("SaveDialog1.Filter"));
    save_dialog_.file_name = QString::fromStdString(designed_caption("SaveDialog1.FileName"));

    if (!dialogs_.choose_file) dialogs_.choose_file = run_servo_file_dialog;
    if (!dialogs_.show_result) dialogs_.show_result = [](ResultDialog& dialog) { return dialog.exec(); };
    if (!dialogs_.show_comparison)
        dialogs_.show_comparison = [](CompareDialog& dialog) { return dialog.exec(); };
    if (!dialogs_.show_about) dialogs_.show_about = [](AboutDialog& dialog) { return dialog.exec(); };
    if (!dialogs_.open_folder)
        dialogs_.open_folder = [](const QString& folder) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        };
    if (!dialogs_.report_error)
        dialogs_.report_error = [this](const QString& title, const QString& text) {
            QMessageBox::critical(this, title, text);
        };
    if (!dialogs_.confirm)
        dialogs_.confirm = [this](const QString& title, const QString& question, const QString& yes,
                                  const QString& no) {
            QMessageBox box(QMessageBox::Question, title, question, QMessageBox::NoButton, this);
            // Assistive technology reads the question as the box appears.
            box.setAccessibleDescription(question);
            QPushButton* yes_button = box.addButton(yes, QMessageBox::YesRole);
            QPushButton* no_button = box.addButton(no, QMessageBox::NoRole);
            box.setDefaultButton(no_button);
            box.setEscapeButton(no_button);
            box.exec();
            return box.clickedButton() == yes_button;
        };

    // A servo file dropped anywhere on the window opens.
    accept_servo_file_drops(
        this, [this] { return !transfer_running_; }, [this](const QString& file) { open_servo_file(file); });

    connection_poll_ = new QTimer(this);
    name_control(connection_poll_, WindowControl::ConnectionPoll);
    connection_poll_->setInterval(int(ConnectionPollInterval.count()));
    connect(connection_poll_, &QTimer::timeout, this, &MainWindow::on_connection_poll);
    connection_poll_->start();

    place_frame();
}

MainWindow::~MainWindow() {
    connection_poll_->stop();
    QLocale::setDefault(start_locale_);
    // The view goes first, so that no widget taken down after it can reach
    // the editor through it.
    view_.reset();
}

void MainWindow::build_tool_bar() {
    tool_bar_ = new QToolBar(this);
    name_control(tool_bar_, WindowControl::ToolBar);
    tool_bar_->setMovable(false);
    tool_bar_->setFloatable(false);
    tool_bar_->setFocusPolicy(Qt::NoFocus);
    tool_bar_->setStyleSheet(
        QStringLiteral(
            "QToolBar#%1 { border: none; border-bottom: 1px solid palette(mid); padding: 0px 0px 0px %2px;"
            " spacing: 0px; }")
            .arg(object_name(WindowControl::ToolBar))
            .arg(scale_(4)));

    open_button_ = make_tool_button(tool_bar_, WindowControl::OpenButton, scale_);
    save_button_ = make_tool_button(tool_bar_, WindowControl::SaveButton, scale_);
    file_separator_ = make_separator(tool_bar_, WindowControl::FileSeparator, scale_);
    language_button_ = make_tool_button(tool_bar_, WindowControl::LanguageButton, scale_);
    language_separator_ = make_separator(tool_bar_, WindowControl::LanguageSeparator, scale_);
    build_help_button();

    language_menu_ = new QMenu(this);
    name_control(language_menu_, WindowControl::LanguageMenu);
    language_group_ = new QActionGroup(this);
    language_group_->setExclusive(true);
    chinese_item_ = new QAction(designed_text(WindowControl::ChineseItem), this);
    name_control(chinese_item_, WindowControl::ChineseItem);
    chinese_item_->setData(LanguageChinese);
    english_item_ = new QAction(designed_text(WindowControl::EnglishItem), this);
    name_control(english_item_, WindowControl::EnglishItem);
    english_item_->setData(LanguageEnglish);
    for (QAction* item : {chinese_item_, english_item_}) {
        item->setCheckable(true);
        language_group_->addAction(item);
        language_menu_->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { on_language_chosen(item); });
    }
    chinese_item_->setChecked(true);
    language_button_->setMenu(language_menu_);
    // A drop-down button with its arrow beside the caption; the caption
    // part drops the menu down as well, having no action of its own.
    language_button_->setPopupMode(QToolButton::MenuButtonPopup);
    connect(language_button_, &QToolButton::clicked, language_button_, &QToolButton::showMenu);

    connect(open_button_, &QToolButton::clicked, this, &MainWindow::on_open_clicked);
    connect(save_button_, &QToolButton::clicked, this, &MainWindow::on_save_clicked);
}

void MainWindow::build_help_button() {
    // In the room the tool bar leaves after the language button, and built
    // like it: a drop-down button whose caption drops its menu down too.
    help_button_ = make_tool_button(tool_bar_, WindowControl::HelpButton, scale_);
    help_menu_ = new QMenu(this);
    name_control(help_menu_, WindowControl::HelpMenu);
    about_item_ = new QAction(designed_text(WindowControl::AboutItem), this);
    name_control(about_item_, WindowControl::AboutItem);
    help_menu_->addAction(about_item_);
    help_button_->setMenu(help_menu_);
    help_button_->setPopupMode(QToolButton::MenuButtonPopup);
    connect(help_button_, &QToolButton::clicked, help_button_, &QToolButton::showMenu);
    connect(about_item_, &QAction::triggered, this, &MainWindow::on_about_chosen);
}

void MainWindow::build_shortcuts() {
    // The tool buttons take no focus (pressing one must not end the edit of
    // a field), so the keyboard reaches them here. Nothing starts while a
    // transfer runs.
    const auto press = [this](const QKeySequence& keys, QToolButton* button) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, button] {
            if (!transfer_running_) button->click();
        });
        tool_keys_.emplace_back(button, keys);
    };
    press(QKeySequence(Qt::CTRL | Qt::Key_O), open_button_);
    press(QKeySequence(Qt::CTRL | Qt::Key_S), save_button_);
    press(QKeySequence(Qt::ALT | Qt::Key_L), language_button_);
    press(QKeySequence(Qt::Key_F1), help_button_);
}

void MainWindow::build_work_panel() {
    work_panel_ = new Panel(this);
    name_control(work_panel_, WindowControl::WorkPanel);
    work_panel_->setGeometry(scale_.rect(0, ToolBarHeight, WindowWidth, 485));
    work_panel_->installEventFilter(this);

    port_label_ = new QLabel(designed_text(WindowControl::PortLabel), work_panel_);
    name_control(port_label_, WindowControl::PortLabel);
    port_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    port_label_->setGeometry(scale_.rect(40, 4, 48, 20));
    port_box_ = new NamedComboBox(work_panel_);
    name_control(port_box_, WindowControl::PortBox);
    for (int n = 1; n <= PortCount; ++n) port_box_->addItem(QStringLiteral("COM%1").arg(n));
    port_box_->setGeometry(scale_.rect(88, 4, 80, 20));
    port_box_->setCurrentIndex(0);
    show_marked_port_rows(port_box_);
    port_label_->setBuddy(port_box_);

    board_label_ = new QLabel(designed_text(WindowControl::BoardLabel), work_panel_);
    name_control(board_label_, WindowControl::BoardLabel);
    board_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    board_label_->setGeometry(scale_.rect(412, 4, 74, 20));
    board_box_ = new NamedComboBox(work_panel_);
    name_control(board_box_, WindowControl::BoardBox);
    for (const Board& board : boards())
        board_box_->addItem(QString::fromUtf8(board.caption.data(), qsizetype(board.caption.size())));
    board_box_->setGeometry(scale_.rect(488, 4, 110, 20));
    board_box_->setCurrentIndex(0);
    board_label_->setBuddy(board_box_);

    // The CAN node address, beside the board box and shown only for the CAN
    // board; made after the board box, so that Tab reaches it next.
    node_address_label_ = new QLabel(designed_text(WindowControl::NodeAddressLabel), work_panel_);
    name_control(node_address_label_, WindowControl::NodeAddressLabel);
    node_address_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    node_address_label_->setGeometry(scale_.rect(296, 4, 74, 20));
    node_address_edit_ = new QLineEdit(QStringLiteral("25"), work_panel_);
    name_control(node_address_edit_, WindowControl::NodeAddressEdit);
    node_address_edit_->setMaxLength(4);
    node_address_edit_->setEnabled(false);
    node_address_edit_->setGeometry(scale_.rect(372, 4, 40, 20));
    node_address_label_->setBuddy(node_address_edit_);
    node_address_label_->hide();
    node_address_edit_->hide();
    connect(node_address_edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The field takes upper-case characters only.
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = node_address_edit_->cursorPosition();
            node_address_edit_->setText(upper);
            node_address_edit_->setCursorPosition(cursor);
        }
        on_node_address_edited();
    });
    connect(node_address_edit_, &QLineEdit::editingFinished, this, &MainWindow::show_node_address_in_use);

    // The extended parameters: built like the rest, and hidden by the show
    // handler for the whole run.
    extended_panel_ = new Panel(work_panel_);
    name_control(extended_panel_, WindowControl::ExtendedPanel);
    extended_panel_->setGeometry(scale_.rect(0, 226, 657, 150));

    view_ = std::make_unique<EditorView>(session_.editor(), work_panel_, extended_panel_, this, scale_);

    // Made after the editor so that Tab reaches them last.
    command_divider_ = new BevelLine(work_panel_);
    name_control(command_divider_, WindowControl::CommandDivider);
    command_divider_->setGeometry(scale_.rect(0, 424, 630, 8));
    read_button_ = make_command_button(work_panel_, WindowControl::ReadButton, scale_.rect(130, 438, 80, 25));
    write_button_ =
        make_command_button(work_panel_, WindowControl::WriteButton, scale_.rect(248, 440, 80, 25));
    init_button_ = make_command_button(work_panel_, WindowControl::InitButton, scale_.rect(366, 438, 80, 25));
    connect(read_button_, &QPushButton::clicked, this, &MainWindow::on_read_clicked);
    connect(write_button_, &QPushButton::clicked, this, &MainWindow::on_write_clicked);
    connect(init_button_, &QPushButton::clicked, this, &MainWindow::on_init_clicked);
    // Beside Read, Write and Initialize, which keep their places.
    compare_button_ =
        make_command_button(work_panel_, WindowControl::CompareButton, scale_.rect(484, 438, 130, 25));
    connect(compare_button_, &QPushButton::clicked, this, &MainWindow::on_compare_clicked);

    // The offer to restore a Write's backup, in the band the hidden extended
    // panel leaves free between the rows and the speed row.
    restore_notice_ = new RestoreNotice(work_panel_);
    restore_notice_->setGeometry(layout::ColumnX[0], 244, 606, 52);
    connect(restore_notice_->restore_button, &QPushButton::clicked, this, &MainWindow::restore_offered);
    connect(restore_notice_->dismiss_button, &QPushButton::clicked, this, &MainWindow::on_dismiss_restore);

    connect(port_box_, &QComboBox::currentIndexChanged, this, &MainWindow::on_port_chosen);
    connect(board_box_, &QComboBox::currentIndexChanged, this, &MainWindow::on_board_chosen);
}

void MainWindow::build_status_bar() {
    status_line_ = new QFrame(this);
    name_control(status_line_, WindowControl::StatusLine);
    status_line_->setAutoFillBackground(true);
    QPalette shadow = status_line_->palette();
    shadow.setColor(QPalette::Window, shadow.color(QPalette::Dark));
    status_line_->setPalette(shadow);

    status_bar_ = new PanelStatusBar(this);
    name_control(status_bar_, WindowControl::StatusBar);
    status_bar_->set_panel_widths({scale_(120), scale_(50)});

    // Made on the window itself; the first show moves them onto the status
    // bar.
    disconnected_label_ = new QLabel(designed_text(WindowControl::DisconnectedLabel), this);
    name_control(disconnected_label_, WindowControl::DisconnectedLabel);
    disconnected_label_->setGeometry(scale_.rect(30, 369, 60, 12));
    connected_label_ = new QLabel(designed_text(WindowControl::ConnectedLabel), this);
    name_control(connected_label_, WindowControl::ConnectedLabel);
    connected_label_->setGeometry(scale_.rect(30, 369, 60, 12));
    connected_label_->hide();
    maker_label_ = new QLabel(designed_text(WindowControl::MakerLabel), this);
    name_control(maker_label_, WindowControl::MakerLabel);
    maker_label_->setGeometry(scale_.rect(130, 369, 108, 12));
}

}  // namespace kelvo::ui
