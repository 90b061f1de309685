// The window's own controls and their dialogs: each control's design name,
// which is its objectName (the name tests, screenshots and the language
// switch find it by, and its text table key where it has a row), beside the
// name the code gives it and a line saying what it is for. The editor's
// controls are named by the editor's own field list, not here.
//
// The code names every control through name_control(), so each design name
// is written once, in this table.
#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <string_view>

// Numbers the controls with an enum and describes them in a constant table whose row index is the
// enum value, so a lookup is a plain array access with no search. Four compile-time checks walk
// the table and stop the build when a row is out of order, sits on something that is not a window
// or dialog, repeats a design name on its window or has an empty text. The functions declared at
// the end read the same table at run time. A control is therefore added as an enumerator and a row
// at the same position in both lists.
class QObject;

namespace kelvo::ui {

// The values count up from 0 without gaps and serve as indexes into WindowControls: MainWindow is
// 0, ToolBar 1, and ProgressCancel, the last, 78. Giving an enumerator a value of its own, or
// moving one without its row, breaks that match and the build. The enum is scoped, so names such
// as MainWindow or ResultDialog do not clash with the classes of the same name that the table's
// code column mentions.
enum class WindowControl {
    // The main window
    MainWindow,
    // The buttons and menus of the bar name MainWindow as the window they sit on, not ToolBar,
    // because only a control that names itself may be used there.
    ToolBar,
    OpenButton,
    SaveButton,
    // The two separators have no member of their own, so their rows give just the class ToolBar.
    // The numbers in their design names do not follow the order here: this one is ToolButton3,
    // LanguageSeparator is ToolButton1.
    FileSeparator,
    LanguageButton,
    LanguageSeparator,
    // The menus are PopupMenu1 to PopupMenu5, numbered without regard to their place in this list:
    // RecentMenu is PopupMenu5 yet stands before PresetsMenu, PopupMenu3. A further menu on the
    // main window needs a number not yet used there.
    LanguageMenu,
    // Menu items have design names with a leading p, as in pChinese, while those of the push
    // buttons end in Btn.
    ChineseItem,
    EnglishItem,
    WorkPanel,
    PortLabel,
    PortBox,
    BoardLabel,
    BoardBox,
    // The design name is SuperPanel, so a search by objectName has to use that spelling and not
    // the enumerator's.
    ExtendedPanel,
    NodeAddressLabel,
    NodeAddressEdit,
    CommandDivider,
    ReadButton,
    WriteButton,
    InitButton,
    CompareButton,
    // StatusLine and StatusBar are separate controls with the design names Panel1 and StatusBar1;
    // the connection labels belong to the second.
    StatusLine,
    StatusBar,
    DisconnectedLabel,
    ConnectedLabel,
    MakerLabel,
    // A timer is a QObject but no widget, which is one reason name_control() takes a QObject.
    // Looking for it among child widgets finds nothing.
    ConnectionPoll,
    // The file dialogs count as controls of the main window, not as windows that name themselves,
    // so their design names must differ from those of everything else on it.
    OpenFileDialog,
    SaveFileDialog,
    RestoreNotice,
    RestoreNoticeText,
    // Its design name is NoticeRestoreBtn, while the result dialog's button for the same purpose
    // is RestoreBtn. The two sit on different windows, so the names could be equal, but a search
    // across windows can tell them apart as they are.
    RestoreNoticeRestore,
    RestoreNoticeDismiss,
    HelpButton,
    HelpMenu,
    AboutItem,
    RecentMenu,
    PresetsButton,
    PresetsMenu,
    SavePresetItem,
    PresetsFolderItem,
    ViewButton,
    ViewMenu,
    // The three theme items share one code entry, ThemeChoice::items_, since a single member holds
    // them. Only design names are checked for repeats, so this is allowed.
    ThemeSystemItem,
    ThemeLightItem,
    ThemeDarkItem,
    // Unlike the result, compare, About and progress dialogs, this one is listed under the main
    // window and has no rows for its own parts. It has the value 48, the last of the main window's
    // group.
    PresetNameDialog,
    // The result dialog
    ResultDialog,
    ResultIcon,
    ResultLine,
    ResultReason,
    // OkBtn is the design name of this button, of CompareOk and of AboutOk. Finding one by
    // objectName therefore has to start from its dialog, as the name alone does not tell which is
    // meant.
    ResultOk,
    ResultRestore,
    // The Compare with servo dialog
    CompareDialog,
    CompareHeading,
    CompareChanges,
    CompareOk,
    // The About box
    AboutDialog,
    AboutVersion,
    AboutWhat,
    AboutLicence,
    // The settings, the backups and the log each have a caption, a path and a folder button, named
    // by one pattern: SettingsLabel, SettingsPathLabel, SettingsFolderBtn. The code column shows
    // the same shape, as in settings.caption, settings.path and settings.open_folder.
    AboutSettingsCaption,
    AboutSettingsPath,
    AboutSettingsFolder,
    AboutBackupsCaption,
    AboutBackupsPath,
    AboutBackupsFolder,
    // Belongs to the backups but stands outside the pattern of three, with its own member
    // backups_how_label.
    AboutBackupsHow,
    AboutLogCaption,
    AboutLogPath,
    AboutLogFolder,
    AboutManual,
    AboutOk,
    // The progress dialog of a transfer
    ProgressDialog,
    ProgressText,
    ProgressBar,
    ProgressCancel,  // the last control: the table ends with it
};

// A plain aggregate whose rows are filled by position. The three texts share one type, so swapping
// two of them in a row still compiles, and a text left off the end becomes an empty view, which
// every_row_filled() catches. The views point to string literals, which last for the whole run, so
// a row owns nothing.
struct WindowControlName {
    WindowControl control;
    // The window or dialog the control sits on; a window or dialog names
    // itself. Design names are unique on each (both dialogs have an OkBtn).
    WindowControl on;
    // Also the key designed_text() looks the caption up by, so a changed name has to be changed
    // wherever that key is used. object_name() decodes it as Latin-1, one byte to a character, so
    // a name with characters beyond that set would come out wrong.
    std::string_view design;  // the objectName
    // Plain text that the compiler does not compare with the code: after a class or member is
    // renamed, this entry must be changed by hand. The checks only see that it is not empty.
    std::string_view code;    // the class or member that holds it
    std::string_view gloss;
};

namespace window_control_rows {

using C = WindowControl;

// The array takes its size from the number of rows written, so the size by itself proves nothing
// about the enum; rows_in_order() makes that link. Being inline, the table is one object shared by
// the files that include it, and being constexpr, it can be read by the static_asserts below.
inline constexpr std::array rows{
    WindowControlName{C::MainWindow, C::MainWindow, "UsbForm", "MainWindow",
                      "the main window: tool bar, work panel, status bar"},
    WindowControlName{C::ToolBar, C::MainWindow, "ToolBar1", "ToolBar::bar_",
                      "the bar of the file and language commands along the top"},
    WindowControlName{C::OpenButton, C::MainWindow, "OpenBtn", "ToolBar::open_button_",
                      "opens a servo file into the editor"},
    WindowControlName{C::SaveButton, C::MainWindow, "SaveBtn", "ToolBar::save_button_",
                      "saves the editor's block as a servo file"},
    WindowControlName{C::FileSeparator, C::MainWindow, "ToolButton3", "ToolBar",
                      "the gap between the file commands and the language button"},
    WindowControlName{C::LanguageButton, C::MainWindow, "LanguageBtn", "ToolBar::language_button_",
                      "drops the language menu down"},
    WindowControlName{C::LanguageSeparator, C::MainWindow, "ToolButton1", "ToolBar",
                      "the gap after the language button"},
    WindowControlName{C::LanguageMenu, C::MainWindow, "PopupMenu1", "ToolBar::language_menu_",
                      "the menu of the two languages"},
    WindowControlName{C::ChineseItem, C::MainWindow, "pChinese", "ToolBar::chinese_item_",
                      "the language menu's item for Chinese"},
    WindowControlName{C::EnglishItem, C::MainWindow, "pEnglish", "ToolBar::english_item_",
                      "the language menu's item for English"},
    WindowControlName{C::WorkPanel, C::MainWindow, "WorkPanel", "MainWindow::work_panel_",
                      "everything between the tool bar and the status line"},
    WindowControlName{C::PortLabel, C::MainWindow, "PortLabel", "LinkChoices::port_label_",
                      "the port box's caption"},
    WindowControlName{C::PortBox, C::MainWindow, "PortBox", "LinkChoices::port_box_",
                      "chooses the adapter's port, COM1 to COM8"},
    WindowControlName{C::BoardLabel, C::MainWindow, "BoardLabel", "LinkChoices::board_label_",
                      "the board box's caption"},
    WindowControlName{C::BoardBox, C::MainWindow, "BoardBox", "LinkChoices::board_box_",
                      "chooses the board path to the servo: PWM, RS485 or CAN"},
    WindowControlName{C::ExtendedPanel, C::MainWindow, "SuperPanel", "MainWindow::extended_panel_",
                      "the extended parameters (protection settings), hidden for the whole run"},
    WindowControlName{C::NodeAddressLabel, C::MainWindow, "AddrLabel", "LinkChoices::node_address_label_",
                      "the node-address field's caption, beside it"},
    WindowControlName{C::NodeAddressEdit, C::MainWindow, "NodeAddrEdit", "LinkChoices::node_address_edit_",
                      "the CAN node address, two hex digits, beside the board box for the CAN board only"},
    WindowControlName{C::CommandDivider, C::MainWindow, "Bevel1", "ServoCommands::divider_",
                      "the line between the editor and the command buttons"},
    WindowControlName{C::ReadButton, C::MainWindow, "ReadBtn", "ServoCommands::read_button_",
                      "reads the servo's block into the editor"},
    WindowControlName{C::WriteButton, C::MainWindow, "WriteBtn", "ServoCommands::write_button_",
                      "writes the editor's block to the servo and reads it back"},
    WindowControlName{C::InitButton, C::MainWindow, "InitBtn", "ServoCommands::init_button_",
                      "sends the editor's whole block as one initialisation message"},
    WindowControlName{C::CompareButton, C::MainWindow, "CompareBtn", "ServoCommands::compare_button_",
                      "shows what a Write would change on the servo"},
    WindowControlName{C::StatusLine, C::MainWindow, "Panel1", "ConnectionBar::status_line_",
                      "the dark line above the status bar"},
    WindowControlName{C::StatusBar, C::MainWindow, "StatusBar1", "ConnectionBar::status_bar_",
                      "carries the connection labels and the maker's name"},
    WindowControlName{C::DisconnectedLabel, C::MainWindow, "UnConnLabel",
                      "ConnectionBar::disconnected_label_", "shown while the adapter's port is not open"},
    WindowControlName{C::ConnectedLabel, C::MainWindow, "ConnLabel", "ConnectionBar::connected_label_",
                      "shown while the adapter's port is open"},
    WindowControlName{C::MakerLabel, C::MainWindow, "ConpLabel", "ConnectionBar::maker_label_",
                      "the maker's name"},
    WindowControlName{C::ConnectionPoll, C::MainWindow, "Timer1", "ConnectionBar::timer_",
                      "the timer that polls the connection every 300 ms"},
    WindowControlName{C::OpenFileDialog, C::MainWindow, "OpenDialog1", "FileActions::open_dialog_",
                      "the file dialog of Open Config"},
    WindowControlName{C::SaveFileDialog, C::MainWindow, "SaveDialog1", "FileActions::save_dialog_",
                      "the file dialog of Save Config"},
    WindowControlName{C::RestoreNotice, C::MainWindow, "RestorePanel", "RestoreOffer::notice_",
                      "the lasting offer to put back the backup a Write stopped part-way left"},
    WindowControlName{C::RestoreNoticeText, C::MainWindow, "RestoreLabel", "RestoreNotice::text_label",
                      "what the servo may hold and which backup is kept"},
    WindowControlName{C::RestoreNoticeRestore, C::MainWindow, "NoticeRestoreBtn",
                      "RestoreNotice::restore_button", "writes the backup back; only while connected"},
    WindowControlName{C::RestoreNoticeDismiss, C::MainWindow, "NoticeDismissBtn",
                      "RestoreNotice::dismiss_button", "stops offering the restore, once the user confirms"},
    WindowControlName{C::HelpButton, C::MainWindow, "HelpBtn", "ToolBar::help_button_",
                      "drops the Help menu down"},
    WindowControlName{C::HelpMenu, C::MainWindow, "PopupMenu2", "ToolBar::help_menu_", "the Help menu"},
    WindowControlName{C::AboutItem, C::MainWindow, "pAbout", "ToolBar::about_item_",
                      "the Help menu's item that shows the About box"},
    WindowControlName{C::RecentMenu, C::MainWindow, "PopupMenu5", "RecentFilesMenu::menu_",
                      "Open Config's drop-down: the servo files opened or saved last"},
    WindowControlName{C::PresetsButton, C::MainWindow, "PresetsBtn", "ToolBar::presets_button_",
                      "drops the Presets menu down"},
    WindowControlName{C::PresetsMenu, C::MainWindow, "PopupMenu3", "PresetsMenu::menu_",
                      "the user's presets, the shipped ones, Save as Preset and the presets folder"},
    WindowControlName{C::SavePresetItem, C::MainWindow, "pSavePreset", "PresetsMenu::save_item_",
                      "saves the editor's block as a preset under a name the user gives"},
    WindowControlName{C::PresetsFolderItem, C::MainWindow, "pPresetsFolder", "PresetsMenu::folder_item_",
                      "opens the folder of the user's presets"},
    WindowControlName{C::ViewButton, C::MainWindow, "ViewBtn", "ToolBar::view_button_",
                      "drops the View menu down"},
    WindowControlName{C::ViewMenu, C::MainWindow, "PopupMenu4", "ThemeChoice::menu_",
                      "the window's colours: the desktop's, light or dark"},
    WindowControlName{C::ThemeSystemItem, C::MainWindow, "pThemeSystem", "ThemeChoice::items_",
                      "the colours follow the desktop's light or dark preference"},
    WindowControlName{C::ThemeLightItem, C::MainWindow, "pThemeLight", "ThemeChoice::items_",
                      "light colours, whatever the desktop prefers"},
    WindowControlName{C::ThemeDarkItem, C::MainWindow, "pThemeDark", "ThemeChoice::items_",
                      "dark colours, whatever the desktop prefers"},
    WindowControlName{C::PresetNameDialog, C::MainWindow, "PresetNameForm", "WindowDialogs::ask_text",
                      "asks for the name a preset is saved under"},
    WindowControlName{C::ResultDialog, C::ResultDialog, "MsgExForm", "ResultDialog",
                      "tells whether a Read, Write or Initialize worked"},
    WindowControlName{C::ResultIcon, C::ResultDialog, "Image1", "ResultDialog::icon_label",
                      "the warning or information icon"},
    WindowControlName{C::ResultLine, C::ResultDialog, "MsgLabel", "ResultDialog::line_label",
                      "the command's caption and its result word"},
    WindowControlName{C::ResultReason, C::ResultDialog, "ReasonLabel", "ResultDialog::reason_label",
                      "why a failure failed, and a Write's backup"},
    WindowControlName{C::ResultOk, C::ResultDialog, "OkBtn", "ResultDialog::ok_button", "closes the dialog"},
    WindowControlName{C::ResultRestore, C::ResultDialog, "RestoreBtn", "ResultDialog::restore_button",
                      "writes back the backup a failed Write left"},
    WindowControlName{C::CompareDialog, C::CompareDialog, "CompareForm", "CompareDialog",
                      "what a Write of the window's values would change on the servo"},
    WindowControlName{C::CompareHeading, C::CompareDialog, "HeadingLabel", "CompareDialog::heading_label",
                      "the line above the changes, shown when there are any"},
    WindowControlName{C::CompareChanges, C::CompareDialog, "ChangesLabel", "CompareDialog::changes_label",
                      "the changes, one a line"},
    WindowControlName{C::CompareOk, C::CompareDialog, "OkBtn", "CompareDialog::ok_button",
                      "closes the dialog"},
    WindowControlName{C::AboutDialog, C::AboutDialog, "AboutForm", "AboutDialog",
                      "the version, the licence, and where the settings, the backups and the log are kept"},
    WindowControlName{C::AboutVersion, C::AboutDialog, "VersionLabel", "AboutDialog::version_label",
                      "Kelvo and its version"},
    WindowControlName{C::AboutWhat, C::AboutDialog, "WhatLabel", "AboutDialog::what_label",
                      "what Kelvo does, in a line"},
    WindowControlName{C::AboutLicence, C::AboutDialog, "LicenceLabel", "AboutDialog::licence_label",
                      "the licence and the copyright"},
    WindowControlName{C::AboutSettingsCaption, C::AboutDialog, "SettingsLabel",
                      "AboutDialog::settings.caption", "the settings file's caption"},
    WindowControlName{C::AboutSettingsPath, C::AboutDialog, "SettingsPathLabel", "AboutDialog::settings.path",
                      "the settings file in use"},
    WindowControlName{C::AboutSettingsFolder, C::AboutDialog, "SettingsFolderBtn",
                      "AboutDialog::settings.open_folder", "opens the folder holding the settings file"},
    WindowControlName{C::AboutBackupsCaption, C::AboutDialog, "BackupsLabel", "AboutDialog::backups.caption",
                      "the backups folder's caption"},
    WindowControlName{C::AboutBackupsPath, C::AboutDialog, "BackupsPathLabel", "AboutDialog::backups.path",
                      "the folder of the backups Write keeps"},
    WindowControlName{C::AboutBackupsFolder, C::AboutDialog, "BackupsFolderBtn",
                      "AboutDialog::backups.open_folder", "opens the backups folder"},
    WindowControlName{C::AboutBackupsHow, C::AboutDialog, "BackupsHowLabel", "AboutDialog::backups_how_label",
                      "how many backups are kept and how to restore one"},
    WindowControlName{C::AboutLogCaption, C::AboutDialog, "LogLabel", "AboutDialog::log.caption",
                      "the log's caption"},
    WindowControlName{C::AboutLogPath, C::AboutDialog, "LogPathLabel", "AboutDialog::log.path",
                      "the log in use"},
    WindowControlName{C::AboutLogFolder, C::AboutDialog, "LogFolderBtn", "AboutDialog::log.open_folder",
                      "opens the folder holding the log"},
    WindowControlName{C::AboutManual, C::AboutDialog, "ManualLabel", "AboutDialog::manual_label",
                      "where the manual is"},
    WindowControlName{C::AboutOk, C::AboutDialog, "OkBtn", "AboutDialog::ok_button", "closes the About box"},
    WindowControlName{C::ProgressDialog, C::ProgressDialog, "ProgressForm", "ProgressDialog",
                      "shows a transfer that runs longer than a moment"},
    WindowControlName{C::ProgressText, C::ProgressDialog, "ProgressLabel", "ProgressDialog::progress_label",
                      "what the transfer is doing and how far it has got"},
    WindowControlName{C::ProgressBar, C::ProgressDialog, "ProgressBar", "ProgressDialog::progress_bar",
                      "how far the transfer has got"},
    WindowControlName{C::ProgressCancel, C::ProgressDialog, "CancelBtn", "ProgressDialog::cancel_button",
                      "asks the transfer to stop"},
};

}  // namespace window_control_rows

// One row per control, in the order of WindowControl.
inline constexpr const auto& WindowControls = window_control_rows::rows;

namespace window_controls_check {

// Guards the lookups by index: were two rows swapped, object_name() would quietly give each of the
// two controls the other's name.
constexpr bool rows_in_order() {
    // A row forgotten in the middle shifts those after it. Without the row of ToolBar, position 1
    // would hold OpenButton, whose value is 2, and the check fails there.
    for (std::size_t i = 0; i < WindowControls.size(); ++i)
        if (WindowControls[i].control != WindowControl(i)) return false;
    // The loop runs only as far as the table, so rows missing at the end would pass it; this line
    // catches them by asking for the last control. A control added after ProgressCancel has to be
    // named here in its place.
    return WindowControls.back().control == WindowControl::ProgressCancel;
}

// Follows each row's window to that window's own row and asks whether it names itself. CompareOk
// gives CompareDialog, and the row of CompareDialog gives CompareDialog again, so it passes. A row
// placed on ToolBar would fail, since the row of ToolBar gives MainWindow.
constexpr bool windows_name_themselves() {
    // The window's value is used as an index here, so the answer means something only while the
    // rows are in order.
    for (const WindowControlName& row : WindowControls)
        if (WindowControls[std::size_t(row.on)].on != row.on) return false;
    return true;
}

// Both the window and the design name must match for a clash: ResultOk and CompareOk are both
// OkBtn but sit on different dialogs, so they pass. Two rows called OkBtn on AboutDialog would
// fail, as a search by objectName on that dialog could not tell them apart.
constexpr bool names_unique_on_each_window() {
    // The inner loop starts at i + 1, so each pair is compared once and no row with itself. The
    // work grows with the square of the number of rows, but it is done while compiling and costs
    // nothing at run time.
    for (std::size_t i = 0; i < WindowControls.size(); ++i)
        for (std::size_t j = i + 1; j < WindowControls.size(); ++j)
            if (WindowControls[i].on == WindowControls[j].on &&
                WindowControls[i].design == WindowControls[j].design)
                return false;
    return true;
}

// Needed because a row with fewer values than fields still compiles, leaving the rest empty. An
// empty design name would give a control an empty objectName, by which it could not be told from
// objects never named.
constexpr bool every_row_filled() {
    for (const WindowControlName& row : WindowControls)
        if (row.design.empty() || row.code.empty() || row.gloss.empty()) return false;
    return true;
}

// Comes first because the next check indexes the table by enum value; when several fail at once,
// this is the one to put right first.
static_assert(rows_in_order(), "one row per WindowControl, in its order");
static_assert(windows_name_themselves(), "a control sits on a window or dialog");
// Holds for the table alone. Objects named without name_control() are not seen here and can still
// repeat a name.
static_assert(names_unique_on_each_window(), "a design name once on each window");
static_assert(every_row_filled(), "every row has its names and gloss");

}  // namespace window_controls_check

// The control's objectName.
QString object_name(WindowControl control);

// Gives obj the control's objectName.
void name_control(QObject* obj, WindowControl control);

// The caption the control is made with, before a language is applied
// (texts/designed_captions.h); "" for a control made without one.
QString designed_text(WindowControl control);

}  // namespace kelvo::ui
