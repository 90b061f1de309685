#include "app/ui/usb_form.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <cstdio>
#include <system_error>

#include "app/language.h"
#include "app/paths.h"
#include "app/servo_file.h"
#include "app/settings_file.h"
#include "app/text_table.h"
#include "device/transfers.h"
#include "editor/codec.h"
#include "editor/numtext.h"

namespace kelvo::ui {

namespace {

constexpr int ToolBarHeight = 22;
constexpr int Panel1Height = 3;
constexpr int StatusBarHeight = 21;
constexpr int PortCount = 8;

// Distances from the work panel's bottom edge of the controls anchored to it.
constexpr int BevelFromBottom = 61;
constexpr int ReadInitFromBottom = 47;
constexpr int WriteFromBottom = 45;

QString qs(const std::string& text) { return QString::fromStdString(text); }

std::string local_path(const QString& name) { return QFile::encodeName(name).toStdString(); }

// The wait cursor for as long as it lives.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QToolButton* make_tool_button(QToolBar* bar, const char* name, const QString& caption) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    // A tool button leaves the focus where it is, so pressing one runs no
    // edit's exit handler.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(85, 20);
    b->setMaximumHeight(20);
    bar->addWidget(b);
    return b;
}

QWidget* make_separator(QToolBar* bar, const char* name) {
    auto* s = new QFrame(bar);
    s->setObjectName(QString::fromLatin1(name));
    s->setFrameShape(QFrame::VLine);
    s->setFrameShadow(QFrame::Sunken);
    s->setFixedSize(8, 20);
    bar->addWidget(s);
    return s;
}

QPushButton* make_command_button(QWidget* parent, const char* name, const QString& caption, QRect place) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(place);
    b->setEnabled(false);
    b->setAutoDefault(false);
    return b;
}

bool inside(const QObject* obj, const QObject* ancestor) {
    for (const QObject* o = obj; o != nullptr; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// Sets the caption of a component that has one; false for those without.
bool set_caption(QObject* obj, const QString& text) {
    if (auto* b = qobject_cast<QAbstractButton*>(obj)) {
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(obj)) {
        l->setText(text);
    } else if (auto* a = qobject_cast<QAction*>(obj)) {
        a->setText(text);
    } else if (auto* m = qobject_cast<QMenu*>(obj)) {
        m->setTitle(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(obj)) {
        g->setTitle(text);
    } else if (auto* w = qobject_cast<QWidget*>(obj); w != nullptr && w->isWindow()) {
        w->setWindowTitle(text);
    } else {
        return false;
    }
    return true;
}

}  // namespace

QString run_servo_file_dialog(QWidget* parent, const ServoFileDialog& dialog) {
    QFileDialog d(parent);
    d.setObjectName(dialog.name);
    d.setNameFilter(dialog.filter);
    d.setDefaultSuffix(dialog.default_suffix);
    if (dialog.save) {
        // Overwriting an existing file is confirmed by the dialog itself.
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setFileMode(QFileDialog::AnyFile);
    } else {
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
    }
    if (!dialog.FileName.isEmpty()) d.selectFile(dialog.FileName);
    if (d.exec() != QDialog::Accepted) return {};
    const QStringList chosen = d.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

UsbForm::UsbForm(UsbFormOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      settings_file_(std::move(options.settings_file)) {
    setObjectName(QStringLiteral("UsbForm"));
    setWindowTitle(QStringLiteral("Kelvo V1.09X"));
    setFont(kelvo_font(12));
    editor_.decimal_separator =
        options.decimal_separator != 0 ? options.decimal_separator : locale_decimal_separator();
    port_ = std::make_unique<Port>(settings_, std::move(options.device), std::move(options.ports_parent));

    // The designed client area; the show handler shortens it.
    setFixedSize(FormWidth, DesignedClientHeight);

    build_tool_bar();
    build_work_panel();
    build_status_bar();

    result_dialog = new MsgExForm(this);

    OpenDialog1.name = QStringLiteral("OpenDialog1");
    OpenDialog1.save = false;
    OpenDialog1.FileName = QStringLiteral("ervo.svo");
    SaveDialog1.name = QStringLiteral("SaveDialog1");
    SaveDialog1.save = true;
    SaveDialog1.FileName = QStringLiteral("Servo");

    result_shower = [](MsgExForm& dialog) { dialog.exec(); };
    error_reporter = [this](const QString& title, const QString& text) {
        QMessageBox::critical(this, title, text);
    };

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(int(ConnectionPollInterval.count()));
    connect(Timer1, &QTimer::timeout, this, &UsbForm::Timer1Timer);
    Timer1->start();

    place_frame();
}

UsbForm::~UsbForm() {
    Timer1->stop();
    // Nothing may call back into this window while Qt takes its widgets down
    // after the members are gone.
    view_.reset();
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

void UsbForm::build_tool_bar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFocusPolicy(Qt::NoFocus);
    ToolBar1->setStyleSheet(QStringLiteral(
        "QToolBar#ToolBar1 { border: none; border-bottom: 1px solid palette(mid); padding: 0px 0px 0px 4px;"
        " spacing: 0px; }"));

    OpenBtn = make_tool_button(ToolBar1, "OpenBtn", QStringLiteral("打开配置"));
    SaveBtn = make_tool_button(ToolBar1, "SaveBtn", QStringLiteral("保存配置"));
    ToolButton3 = make_separator(ToolBar1, "ToolButton3");
    LanguageBtn = make_tool_button(ToolBar1, "LanguageBtn", QStringLiteral("语言/Language"));
    ToolButton1 = make_separator(ToolBar1, "ToolButton1");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    LanguageGroup = new QActionGroup(this);
    LanguageGroup->setExclusive(true);
    pChinese = new QAction(QStringLiteral("简体中文"), this);
    pChinese->setObjectName(QStringLiteral("pChinese"));
    pChinese->setData(LanguageChinese);
    pEnglish = new QAction(QStringLiteral("ENGLISH"), this);
    pEnglish->setObjectName(QStringLiteral("pEnglish"));
    pEnglish->setData(LanguageEnglish);
    for (QAction* item : {pChinese, pEnglish}) {
        item->setCheckable(true);
        LanguageGroup->addAction(item);
        PopupMenu1->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { pEnglishClick(item); });
    }
    pChinese->setChecked(true);
    LanguageBtn->setMenu(PopupMenu1);
    // A drop-down button with its arrow beside the caption; the caption
    // part drops the menu down as well, having no action of its own.
    LanguageBtn->setPopupMode(QToolButton::MenuButtonPopup);
    connect(LanguageBtn, &QToolButton::clicked, LanguageBtn, &QToolButton::showMenu);

    connect(OpenBtn, &QToolButton::clicked, this, &UsbForm::OpenBtnClick);
    connect(SaveBtn, &QToolButton::clicked, this, &UsbForm::SaveBtnClick);
}

void UsbForm::build_work_panel() {
    WorkPanel = new QWidget(this);
    WorkPanel->setObjectName(QStringLiteral("WorkPanel"));
    WorkPanel->setGeometry(0, ToolBarHeight, FormWidth, 485);
    WorkPanel->installEventFilter(this);

    PortLabel = new QLabel(QStringLiteral("vpcom："), WorkPanel);
    PortLabel->setObjectName(QStringLiteral("PortLabel"));
    PortLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PortLabel->setGeometry(40, 4, 48, 20);
    PortBox = new QComboBox(WorkPanel);
    PortBox->setObjectName(QStringLiteral("PortBox"));
    for (int n = 1; n <= PortCount; ++n) PortBox->addItem(QStringLiteral("COM%1").arg(n));
    PortBox->setGeometry(88, 4, 80, 20);
    PortBox->setCurrentIndex(0);

    BoardLabel = new QLabel(QStringLiteral("board："), WorkPanel);
    BoardLabel->setObjectName(QStringLiteral("BoardLabel"));
    BoardLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BoardLabel->setGeometry(412, 4, 74, 20);
    BoardBox = new QComboBox(WorkPanel);
    BoardBox->setObjectName(QStringLiteral("BoardBox"));
    BoardBox->addItems(
        {QStringLiteral("PWM config"), QStringLiteral("RS485 config"), QStringLiteral("CAN config")});
    BoardBox->setGeometry(488, 4, 110, 20);
    BoardBox->setCurrentIndex(0);

    // The extended parameters and the node address: built like the rest,
    // and hidden by the show handler for the whole run.
    SuperPanel = new QWidget(WorkPanel);
    SuperPanel->setObjectName(QStringLiteral("SuperPanel"));
    SuperPanel->setGeometry(0, 226, 657, 150);
    AddrLabel = new QLabel(QStringLiteral("node_addr："), SuperPanel);
    AddrLabel->setObjectName(QStringLiteral("AddrLabel"));
    AddrLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AddrLabel->setGeometry(layout::ColumnX[1], layout::SuperFirstRowY + 2 * layout::RowPitch,
                           layout::LabelWidth, layout::RowHeight);
    NodeAddrEdit = new QLineEdit(QStringLiteral("25"), SuperPanel);
    NodeAddrEdit->setObjectName(QStringLiteral("NodeAddrEdit"));
    NodeAddrEdit->setMaxLength(4);
    NodeAddrEdit->setEnabled(false);
    NodeAddrEdit->setGeometry(layout::ColumnX[1] + layout::EditOffset, AddrLabel->y(), layout::EditWidth,
                              layout::RowHeight);
    connect(NodeAddrEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The field takes upper-case characters only.
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = NodeAddrEdit->cursorPosition();
            NodeAddrEdit->setText(upper);
            NodeAddrEdit->setCursorPosition(cursor);
        }
        NodeAddrEditChange();
    });

    view_ = std::make_unique<EditorView>(editor_, WorkPanel, SuperPanel);

    // Made after the editor so that Tab reaches them last.
    Bevel1 = new BevelLine(WorkPanel);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(0, 424, 630, 8);
    ReadBtn = make_command_button(WorkPanel, "ReadBtn", QStringLiteral("读配置"), QRect(130, 438, 80, 25));
    WriteBtn = make_command_button(WorkPanel, "WriteBtn", QStringLiteral("写配置"), QRect(248, 440, 80, 25));
    InitBtn = make_command_button(WorkPanel, "InitBtn", QStringLiteral("初始化"), QRect(366, 438, 80, 25));
    connect(ReadBtn, &QPushButton::clicked, this, &UsbForm::ReadBtnClick);
    connect(WriteBtn, &QPushButton::clicked, this, &UsbForm::WriteBtnClick);
    connect(InitBtn, &QPushButton::clicked, this, &UsbForm::InitBtnClick);

    connect(PortBox, &QComboBox::currentIndexChanged, this, &UsbForm::PortBoxChange);
    connect(BoardBox, &QComboBox::currentIndexChanged, this, &UsbForm::BoardBoxChange);
}

void UsbForm::build_status_bar() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette shadow = Panel1->palette();
    shadow.setColor(QPalette::Window, shadow.color(QPalette::Dark));
    Panel1->setPalette(shadow);

    StatusBar1 = new PanelStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->set_panel_widths({120, 50});

    // Designed on the window itself; the show handler moves them onto the
    // status bar.
    UnConnLabel = new QLabel(QStringLiteral("设备未连接"), this);
    UnConnLabel->setObjectName(QStringLiteral("UnConnLabel"));
    UnConnLabel->setGeometry(30, 369, 60, 12);
    ConnLabel = new QLabel(QStringLiteral("设备已连接"), this);
    ConnLabel->setObjectName(QStringLiteral("ConnLabel"));
    ConnLabel->setGeometry(30, 369, 60, 12);
    ConnLabel->hide();
    ConpLabel = new QLabel(QStringLiteral("Norvat"), this);
    ConpLabel->setObjectName(QStringLiteral("ConpLabel"));
    ConpLabel->setGeometry(130, 369, 108, 12);
}

void UsbForm::place_frame() {
    const int w = width();
    const int h = height();
    ToolBar1->setGeometry(0, 0, w, ToolBarHeight);
    StatusBar1->setGeometry(0, h - StatusBarHeight, w, StatusBarHeight);
    Panel1->setGeometry(0, h - StatusBarHeight - Panel1Height, w, Panel1Height);
    WorkPanel->setGeometry(0, ToolBarHeight, w, h - ToolBarHeight - Panel1Height - StatusBarHeight);
}

void UsbForm::place_bottom_rows() {
    const int h = WorkPanel->height();
    Bevel1->move(Bevel1->x(), h - BevelFromBottom);
    ReadBtn->move(ReadBtn->x(), h - ReadInitFromBottom);
    WriteBtn->move(WriteBtn->x(), h - WriteFromBottom);
    InitBtn->move(InitBtn->x(), h - ReadInitFromBottom);
    view_->place_bottom_rows(h);
}

bool UsbForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == WorkPanel && event->type() == QEvent::Resize) place_bottom_rows();
    return QWidget::eventFilter(watched, event);
}

void UsbForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_frame();
    fit_outer_height();
}

void UsbForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    fit_outer_height();
}

void UsbForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    FormShow();
    centre_on_screen();
    // A window manager may frame the window without moving or resizing it,
    // so the frame is looked for a few times after the window is mapped.
    auto* look = new QTimer(this);
    look->setInterval(100);
    connect(look, &QTimer::timeout, this, [this, look, tries = 0]() mutable {
        fit_outer_height();
        if (outer_fitted_ || ++tries >= 30) look->deleteLater();
    });
    look->start();
}

// The window is to be 480 pixels tall with its frame. The frame is known
// only once a window manager has put one around the window; until then (and
// without a window manager) the client area is the whole height.
void UsbForm::fit_outer_height() {
    if (!shown_ || outer_fitted_ || !isVisible()) return;
    const int frame = frameGeometry().height() - height();
    if (frame <= 0 || frame >= ShownOuterHeight / 2) return;
    outer_fitted_ = true;
    setFixedHeight(ShownOuterHeight - frame);
    centre_on_screen();
}

void UsbForm::centre_on_screen() {
    QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (s == nullptr) return;
    const QRect area = s->availableGeometry();
    const QRect outer = frameGeometry();
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void UsbForm::report_error(const QString& title, const QString& text) {
    if (error_reporter) error_reporter(title, text);
}

void UsbForm::FormShow() {
    if (shown_) return;
    shown_ = true;

    // 1. The connection labels and the maker's name onto the status bar.
    for (QLabel* label : {ConnLabel, UnConnLabel, ConpLabel}) {
        const bool hidden = label->isHidden();
        const int x = label->x();
        label->setParent(StatusBar1);
        label->move(x, 3);
        label->setFixedHeight(StatusBarHeight - 4);
        label->setHidden(hidden);
    }

    // 2. The ordinary servo's ranges are in force; the editor shows its
    // designed defaults.
    editor_.ServoKind = 2;

    // 3. The settings. A file that is there but cannot be read is reported
    // and then left alone: the run goes on as without a file, and the file
    // is not written over at close.
    const SettingsLoadResult load = LoadSettings(settings_, settings_file_);
    if (!load.error.empty()) {
        keep_settings_file_ = true;
        settings_.LanguageIndex = LanguageEnglish;
        const QString text = qs(load.error) + QStringLiteral(
                                                  "\n\nThe settings start from their defaults, and the file "
                                                  "is left as it is when the window closes.");
        // Shown once the window is up.
        QTimer::singleShot(0, this, [this, text] { report_error(QStringLiteral("Kelvo"), text); });
    } else if (!load.existed) {
        settings_.LanguageIndex = LanguageEnglish;
    }

    // 4. The work panel without the hidden panel, at the shown height.
    WorkPanel->show();
    editor_.SuperPanel_visible = false;
    view_->refresh();
    setFixedSize(FormWidth, ShownOuterHeight);

    // 5.
    ApplyLanguage(settings_.LanguageIndex);

    // 6. The stored rows; rows out of range show no row. Choosing them from
    // code runs no change handler.
    {
        const QSignalBlocker port_block(PortBox);
        const QSignalBlocker board_block(BoardBox);
        const int port_row = settings_.PortIndex;
        const int board_row = settings_.BoardIndex;
        PortBox->setCurrentIndex(port_row >= 0 && port_row < PortBox->count() ? port_row : -1);
        BoardBox->setCurrentIndex(board_row >= 0 && board_row < BoardBox->count() ? board_row : -1);
    }

    // 7. The node address as two hex digits; a new text runs the field's
    // change handler, as an edit would.
    char node[3];
    std::snprintf(node, sizeof node, "%02X", unsigned(settings_.NodeAddress));
    const QString node_text = QString::fromLatin1(node);
    if (NodeAddrEdit->text() != node_text) {
        NodeAddrEdit->setText(node_text);
        NodeAddrEditChange();
    }

    // 8.
    NodeAddrEdit->setEnabled(settings_.BoardIndex == 2);

    // 9. One connection poll, as a tick.
    Timer1Timer();

    // 10. The command buttons, whatever the poll found.
    ReadBtn->setEnabled(true);
    WriteBtn->setEnabled(true);
    InitBtn->setEnabled(true);
}

void UsbForm::FormClose() {
    if (closed_) return;
    closed_ = true;
    Timer1->stop();
    if (keep_settings_file_) {
        if (settings_.SettingsDirty)
            std::fprintf(stderr,
                         "kelvo: the settings were not saved: %s could not be read at start and is left "
                         "as it was\n",
                         settings_file_.c_str());
    } else {
        const SettingsSaveResult saved = SaveSettings(settings_, settings_file_);
        if (!saved.ok()) std::fprintf(stderr, "kelvo: %s\n", saved.error.c_str());
    }
    port_->ClosePort();
}

void UsbForm::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void UsbForm::ApplyLanguage(int language) {
    // 1. The check mark follows the language.
    const bool english = english_checked(language);
    pEnglish->setChecked(english);
    pChinese->setChecked(!english);

    // 2.
    setWindowTitle(qs(LookupText("UsbForm", language)));

    // 3. Every component of the window with a row gets its text; the
    // editor's controls get theirs through the model. The result dialog's
    // controls are its own.
    for (QObject* obj : findChildren<QObject*>()) {
        if (inside(obj, result_dialog) || view_->owns(obj)) continue;
        const QString name = obj->objectName();
        if (name.isEmpty()) continue;
        const std::string text = LookupText(name.toStdString(), language);
        if (!text.empty()) set_caption(obj, qs(text));
    }
    for (QLabel* label : {UnConnLabel, ConnLabel, ConpLabel})
        label->resize(label->sizeHint().width(), label->height());

    // 4. The captions of the editor, with the ranges written in again.
    apply_editor_captions(editor_, language);
    view_->refresh();
}

void UsbForm::pEnglishClick(QAction* item) {
    const int language = item->data().toInt();
    if (choose_language(settings_, language)) {
        ApplyLanguage(language);
    } else {
        // The item does not move the mark by itself.
        const bool english = english_checked(settings_.LanguageIndex);
        pEnglish->setChecked(english);
        pChinese->setChecked(!english);
    }
}

void UsbForm::OpenBtnClick() {
    const QString name = file_chooser ? file_chooser(this, OpenDialog1) : QString();
    if (name.isEmpty()) return;
    OpenDialog1.FileName = name;
    ConfigBlock block{};
    // A file that cannot be read changes nothing, silently.
    if (!read_servo_file(local_path(name), block).ok) return;
    DecodeBlock(editor_, block);
    view_->refresh();
}

void UsbForm::SaveBtnClick() {
    const QString name = file_chooser ? file_chooser(this, SaveDialog1) : QString();
    if (name.isEmpty()) return;
    SaveDialog1.FileName = name;
    ConfigBlock block{};
    EncodeBlock(editor_, block);
    view_->refresh();
    const FileResult written = write_servo_file(local_path(name), block);
    if (!written.ok)
        report_error(qs(LookupText("Warn", settings_.LanguageIndex)),
                     QStringLiteral("The servo file %1 was not saved.\n\n%2").arg(name, qs(written.reason)));
}

template <class Transfer>
void UsbForm::run_transfer(QPushButton* button, Transfer transfer) {
    TransferResult result;
    {
        const WaitCursor wait;
        result = transfer();
    }
    view_->refresh();
    ShowResult(button->text(), result.kind, qs(result.reason));
}

void UsbForm::ReadBtnClick() {
    run_transfer(ReadBtn, [this] { return ReadConfig(editor_, *port_); });
}

void UsbForm::WriteBtnClick() {
    run_transfer(WriteBtn, [this] { return WriteConfig(editor_, *port_); });
}

void UsbForm::InitBtnClick() {
    run_transfer(InitBtn, [this] { return InitConfig(editor_, *port_); });
}

void UsbForm::ShowResult(const QString& text, int kind, const QString& reason) {
    result_dialog->SetResult(text, settings_.LanguageIndex, kind);
    result_dialog->set_reason(reason);
    if (result_shower) result_shower(*result_dialog);
}

void UsbForm::Timer1Timer() {
    const ConnectionChange change = kelvo::Timer1Timer(*port_, LastConnected);
    update_port_help();
    if (!change.changed) return;
    ConnLabel->setVisible(change.connected);
    UnConnLabel->setVisible(!change.connected);
    ReadBtn->setEnabled(change.connected);
    WriteBtn->setEnabled(change.connected);
    InitBtn->setEnabled(change.connected);
}

void UsbForm::PortBoxChange(int row) {
    kelvo::PortBoxChange(*port_, row);
    update_port_help();
}

void UsbForm::BoardBoxChange(int row) { NodeAddrEdit->setEnabled(kelvo::BoardBoxChange(settings_, row)); }

void UsbForm::NodeAddrEditChange() {
    kelvo::NodeAddrEditChange(settings_, NodeAddrEdit->text().toStdString());
}

// Tooltips that tell which device a COM number stands for and why it did
// not open; the window's design is unchanged by them.
void UsbForm::update_port_help() {
    const long long com = static_cast<long long>(settings_.PortIndex) + 1;
    const std::string path = port_->device_path();
    QString where = QStringLiteral("COM%1: %2").arg(com).arg(qs(path));
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (std::filesystem::is_symlink(status)) {
        const auto target = std::filesystem::read_symlink(path, ec);
        if (!ec) where += QStringLiteral(" -> ") + qs(target.string());
    }
    if (!std::filesystem::exists(path, ec)) where += QStringLiteral(" (not present)");
    if (PortBox->toolTip() != where) PortBox->setToolTip(where);

    QString why;
    if (!port_->last_open_error().empty()) {
        why = qs(port_->last_open_error());
        if (port_->last_open_reason() == OpenError::PermissionDenied) {
            std::string group = device_group_name(path);
            if (group.empty()) group = "dialout";
            why += QStringLiteral(
                       "\nYour user may not open this device. Add it to the group that owns the device "
                       "(%1; usually dialout):\n  sudo usermod -aG %1 $USER\nthen log out and in again.")
                       .arg(qs(group));
        }
    }
    if (UnConnLabel->toolTip() != why) UnConnLabel->setToolTip(why);
    const QString open = port_->port_open() ? where + QStringLiteral(" is open") : QString();
    if (ConnLabel->toolTip() != open) ConnLabel->setToolTip(open);
}

}  // namespace kelvo::ui
