/*
 * Builds the controls of the main window and wires them to their handlers. The constructor runs
 * the build steps in a fixed order: tool bar, work panel, status bar, then shortcuts, because
 * later steps use pointers set by earlier ones. It next fills in dialog callbacks the caller left
 * empty, starts the connection poll timer and lays out the outer frame. Controls sit at fixed
 * pixel positions, which the resize code partly replaces once the window gets its real height.
 * Clicks, list changes and timer ticks all end in methods of the form, while parameter editing is
 * left to the editor view.
 */
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "link/boards.h"
#include "texts/text_table.h"
#include "ui/compare_form.h"
#include "ui/editor_view.h"
#include "ui/msg_ex_form.h"
#include "ui/port_box.h"
#include "ui/usb_form.h"
#include "ui/widgets.h"

namespace kelvo::ui {

namespace {

// List row i stands for COM(i + 1), so the rows run from COM1 at index 0 to COM8 at index 7.
constexpr int PortCount = 8;

// The bar becomes the parent and so owns the button. The object name is set apart from the
// caption, so style sheets and lookups by name do not depend on the language shown.
QToolButton* make_tool_button(QToolBar* bar, const char* name, const QString& caption) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    // A tool button leaves the focus where it is, so pressing one runs no
    // edit's exit handler.
    b->setFocusPolicy(Qt::NoFocus);
    // The width may grow with a longer caption, but the minimum and maximum together pin the
    // height to 20.
    b->setMinimumSize(85, 20);
    b->setMaximumHeight(20);
    bar->addWidget(b);
    return b;
}

// A plain frame rather than the bar's own separator, whose width is up to the style; this one is
// exactly 8 by 20 pixels.
QWidget* make_separator(QToolBar* bar, const char* name) {
    auto* s = new QFrame(bar);
    s->setObjectName(QString::fromLatin1(name));
    s->setFrameShape(QFrame::VLine);
    s->setFrameShadow(QFrame::Sunken);
    s->setFixedSize(8, 20);
    bar->addWidget(s);
    return s;
}

// The place is in the parent's coordinates. The button starts disabled, so a click does nothing
// until other code enables it.
QPushButton* make_command_button(QWidget* parent, const char* name, const QString& caption, QRect place) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(place);
    b->setEnabled(false);
    // Enter presses the button that has the focus, as Space does.
    b->setAutoDefault(true);
    return b;
}

}  // namespace

// With CustomizeWindowHint only the listed title bar parts are asked for. There is no maximize
// hint among them, which suits a window of fixed size.
UsbForm::UsbForm(Session& session, UsbFormDialogs dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      session_(session),
      dialogs_(std::move(dialogs)) {
    setObjectName(QStringLiteral("UsbForm"));
    setWindowTitle(QStringLiteral("Kelvo V1.09X"));
    // The size is in pixels, not points, so the text keeps its proportion to rows placed at fixed
    // pixel positions. Child widgets without a font of their own inherit it.
    setFont(kelvo_font(12));

    // The designed client area; the show handler shortens it.
    setFixedSize(FormWidth, DesignedClientHeight);

    build_tool_bar();
    build_work_panel();
    build_status_bar();
    // Must come after build_tool_bar: the shortcuts copy the button pointers, so these have to be
    // set by then. The loop below likewise finds only lists that already exist.
    build_shortcuts();
    // The wheel changes a list only once the user has gone into it.
    for (QComboBox* box : findChildren<QComboBox*>()) wheel_only_with_focus(box);

    // Both dialogs are children of the form, are deleted with it and are reused for each showing.
    result_dialog_ = new MsgExForm(this);
    compare_dialog_ = new CompareForm(this);

    OpenDialog1.name = QStringLiteral("OpenDialog1");
    OpenDialog1.save = false;
    OpenDialog1.FileName = QStringLiteral("ervo.svo");
    OpenDialog1.sidebar_folder = QString::fromStdString(session_.backups_folder().string());
    SaveDialog1.name = QStringLiteral("SaveDialog1");
    SaveDialog1.save = true;
    SaveDialog1.FileName = QStringLiteral("Servo");

    // Only callbacks left empty get a default, so a caller can replace any one dialog and keep the
    // rest. The defaults block in exec() until the user answers.
    if (!dialogs_.choose_file) dialogs_.choose_file = run_servo_file_dialog;
    if (!dialogs_.show_result) dialogs_.show_result = [](MsgExForm& dialog) { return dialog.exec(); };
    if (!dialogs_.show_comparison)
        dialogs_.show_comparison = [](CompareForm& dialog) { return dialog.exec(); };
    if (!dialogs_.report_error)
        dialogs_.report_error = [this](const QString& title, const QString& text) {
            QMessageBox::critical(this, title, text);
        };
    // No is both the default and the escape button, so a stray Enter, Escape or closing the box
    // counts as a refusal. Only a click on the yes button returns true.
    if (!dialogs_.confirm)
        dialogs_.confirm = [this](const QString& title, const QString& question, const QString& yes,
                                  const QString& no) {
            QMessageBox box(QMessageBox::Question, title, question, QMessageBox::NoButton, this);
            QPushButton* yes_button = box.addButton(yes, QMessageBox::YesRole);
            QPushButton* no_button = box.addButton(no, QMessageBox::NoRole);
            box.setDefaultButton(no_button);
            box.setEscapeButton(no_button);
            box.exec();
            return box.clickedButton() == yes_button;
        };

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(int(ConnectionPollInterval.count()));
    connect(Timer1, &QTimer::timeout, this, &UsbForm::Timer1Timer);
    // Ticks are delivered by the event loop, so Timer1Timer cannot run before the constructor has
    // finished.
    Timer1->start();

    // Needs the tool bar, both bottom bars and the work panel to exist. A hidden widget gets its
    // resize event only when it is shown, so the first layout is asked for here.
    place_frame();
}

// The child widgets outlive this body: QWidget's destructor deletes them after the form's own
// members are gone. The timer is stopped first so that no poll meets a half-dismantled form. The
// default locale belongs to the whole process, so it is set back rather than left as this window
// had it.
UsbForm::~UsbForm() {
    Timer1->stop();
    QLocale::setDefault(start_locale_);
    // The view goes first, so that no widget taken down after it can reach
    // the editor through it.
    view_.reset();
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
    // The action carries its language code, which lets one handler serve both entries: it is
    // passed the action that was chosen.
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
    // setChecked emits toggled but not triggered, so marking the starting language does not run
    // pEnglishClick.
    pChinese->setChecked(true);
    LanguageBtn->setMenu(PopupMenu1);
    // A drop-down button with its arrow beside the caption; the caption
    // part drops the menu down as well, having no action of its own.
    LanguageBtn->setPopupMode(QToolButton::MenuButtonPopup);
    // The shortcut's click() also arrives here, so the keyboard opens the menu by the same path as
    // the mouse.
    connect(LanguageBtn, &QToolButton::clicked, LanguageBtn, &QToolButton::showMenu);

    connect(OpenBtn, &QToolButton::clicked, this, &UsbForm::OpenBtnClick);
    connect(SaveBtn, &QToolButton::clicked, this, &UsbForm::SaveBtnClick);
}

// Each shortcut presses the real button instead of calling the handler, and click() does nothing
// on a disabled button. The keys therefore obey the same enabled state as the mouse.
void UsbForm::build_shortcuts() {
    // The tool buttons take no focus (pressing one must not end the edit of
    // a field), so the keyboard reaches them here. Nothing starts while a
    // transfer runs.
    const auto press = [this](const QKeySequence& keys, QToolButton* button) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, button] {
            if (!transfer_running_) button->click();
        });
        // Button and keys are kept as a pair, in the order of the calls below.
        tool_keys_.emplace_back(button, keys);
    };
    press(QKeySequence(Qt::CTRL | Qt::Key_O), OpenBtn);
    press(QKeySequence(Qt::CTRL | Qt::Key_S), SaveBtn);
    press(QKeySequence(Qt::ALT | Qt::Key_L), LanguageBtn);
}

void UsbForm::build_work_panel() {
    WorkPanel = new QWidget(this);
    WorkPanel->setObjectName(QStringLiteral("WorkPanel"));
    WorkPanel->setGeometry(0, ToolBarHeight, FormWidth, 485);
    // From here on a resize of the panel reaches eventFilter, which calls place_bottom_rows. That
    // method uses the bevel, the command buttons and the view, so all of them must exist before
    // the panel gets a resize event.
    WorkPanel->installEventFilter(this);

    PortLabel = new QLabel(QStringLiteral("vpcom："), WorkPanel);
    PortLabel->setObjectName(QStringLiteral("PortLabel"));
    PortLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PortLabel->setGeometry(40, 4, 48, 20);
    PortBox = new QComboBox(WorkPanel);
    PortBox->setObjectName(QStringLiteral("PortBox"));
    // Filling an empty list already changes its current index. The change handlers are connected
    // at the end of this method, so neither this nor the board list below calls them while the
    // form is half built.
    for (int n = 1; n <= PortCount; ++n) PortBox->addItem(QStringLiteral("COM%1").arg(n));
    PortBox->setGeometry(88, 4, 80, 20);
    PortBox->setCurrentIndex(0);
    show_marked_port_rows(PortBox);

    BoardLabel = new QLabel(QStringLiteral("board："), WorkPanel);
    BoardLabel->setObjectName(QStringLiteral("BoardLabel"));
    BoardLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BoardLabel->setGeometry(412, 4, 74, 20);
    BoardBox = new QComboBox(WorkPanel);
    BoardBox->setObjectName(QStringLiteral("BoardBox"));
    // Rows follow the order of boards(), so a row index is also a board's position there. The size
    // is passed along because the caption need not end in a null character.
    for (const Board& board : boards())
        BoardBox->addItem(QString::fromUtf8(board.caption.data(), qsizetype(board.caption.size())));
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
    // Third row of the second column: two row pitches below the first row of the panel.
    AddrLabel->setGeometry(layout::ColumnX[1], layout::SuperFirstRowY + 2 * layout::RowPitch,
                           layout::LabelWidth, layout::RowHeight);
    NodeAddrEdit = new QLineEdit(QStringLiteral("25"), SuperPanel);
    NodeAddrEdit->setObjectName(QStringLiteral("NodeAddrEdit"));
    NodeAddrEdit->setMaxLength(4);
    NodeAddrEdit->setEnabled(false);
    NodeAddrEdit->setGeometry(layout::ColumnX[1] + layout::EditOffset, AddrLabel->y(), layout::EditWidth,
                              layout::RowHeight);
    // textEdited comes only from the user's typing, not from setText, so putting the upper-case
    // text back does not call this handler again.
    connect(NodeAddrEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The field takes upper-case characters only.
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end, so its place is saved and restored. Typing "a"
            // between the digits of "25" gives "2a5", which becomes "2A5" with the cursor still
            // after the A.
            const int cursor = NodeAddrEdit->cursorPosition();
            NodeAddrEdit->setText(upper);
            NodeAddrEdit->setCursorPosition(cursor);
        }
        // Called after the replacement, so the handler finds the upper-case text in the field.
        NodeAddrEditChange();
    });

    // Needs both panels, as it is given them to work in. It works on the session's own editor, not
    // a separate one.
    view_ = std::make_unique<EditorView>(session_.editor(), WorkPanel, SuperPanel, this);

    // Made after the editor so that Tab reaches them last.
    Bevel1 = new BevelLine(WorkPanel);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    // The heights here agree with place_bottom_rows for a panel 485 pixels tall: 485 - 61 = 424
    // for the bevel, 485 - 47 = 438 and 485 - 45 = 440 for the buttons. A change to one side needs
    // the same change on the other, or the row jumps at the first resize.
    Bevel1->setGeometry(0, 424, 630, 8);
    ReadBtn = make_command_button(WorkPanel, "ReadBtn", QStringLiteral("读配置"), QRect(130, 438, 80, 25));
    WriteBtn = make_command_button(WorkPanel, "WriteBtn", QStringLiteral("写配置"), QRect(248, 440, 80, 25));
    InitBtn = make_command_button(WorkPanel, "InitBtn", QStringLiteral("初始化"), QRect(366, 438, 80, 25));
    connect(ReadBtn, &QPushButton::clicked, this, &UsbForm::ReadBtnClick);
    connect(WriteBtn, &QPushButton::clicked, this, &UsbForm::WriteBtnClick);
    connect(InitBtn, &QPushButton::clicked, this, &UsbForm::InitBtnClick);
    // Beside the designed buttons, which keep their places.
    CompareBtn =
        make_command_button(WorkPanel, "CompareBtn", QStringLiteral("与舵机比较"), QRect(484, 438, 130, 25));
    connect(CompareBtn, &QPushButton::clicked, this, &UsbForm::CompareBtnClick);

    // Connected last, after both lists have their rows and starting index.
    connect(PortBox, &QComboBox::currentIndexChanged, this, &UsbForm::PortBoxChange);
    connect(BoardBox, &QComboBox::currentIndexChanged, this, &UsbForm::BoardBoxChange);
}

void UsbForm::build_status_bar() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette shadow = Panel1->palette();
    // Auto-fill paints with the Window role, so giving that role the palette's own Dark colour
    // makes a darker strip that still follows the theme.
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

}  // namespace kelvo::ui
