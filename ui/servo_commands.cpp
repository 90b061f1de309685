/*
 * Puts a divider and four command buttons on a panel and runs one session transfer for each press.
 * A click handler wraps its session call in a lambda, hands it to the transfer runner and acts on
 * the outcome once run returns. Each handler then asks close_for_signal before it shows anything,
 * and calls close_if_asked after the result. show_connection decides which buttons can be pressed,
 * and make_dialog must have been called before a Compare can show its lines. Other parts of the
 * window learn of writes, backups and restores through the signals.
 */
#include "ui/servo_commands.h"

#include <QPushButton>
#include <QStringList>

#include "link/boards.h"
#include "texts/comparison_texts.h"
#include "texts/text_table.h"
#include "texts/window_texts.h"
#include "ui/compare_dialog.h"
#include "ui/qt_strings.h"
#include "ui/result_dialog.h"
#include "ui/transfer_runner.h"
#include "ui/widgets.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

namespace {

// Distances from the work panel's bottom edge of the controls anchored to it.
constexpr int BevelFromBottom = 61;
// These distances match the places given in the constructor for a panel 485 units high: 485 - 61 =
// 424 for the divider, 485 - 47 = 438 for Read, Initialize and Compare, and 485 - 45 = 440 for
// Write, which sits two units lower.
constexpr int ReadInitFromBottom = 47;
constexpr int WriteFromBottom = 45;

QPushButton* make_command_button(QWidget* panel, WindowControl control, QRect place) {
    auto* b = new QPushButton(designed_text(control), panel);
    name_control(b, control);
    b->setGeometry(place);
    // Disabled until show_connection finds a connection, so no transfer can be started from a
    // button before then.
    b->setEnabled(false);
    // Enter presses the button that has the focus, as Space does.
    b->setAutoDefault(true);
    return b;
}

}  // namespace

// The panel is the Qt parent of this object and of the controls, so it deletes them all. The
// rectangles are only starting places: place_bottom_row later changes their y and keeps their x.
ServoCommands::ServoCommands(Session& session, QWidget* panel, const WindowScale& scale,
                             TransferRunner& transfers, WindowDialogs& dialogs)
    : QObject(panel), session_(session), scale_(scale), transfers_(transfers), dialogs_(dialogs) {
    divider_ = new BevelLine(panel);
    name_control(divider_, WindowControl::CommandDivider);
    divider_->setGeometry(scale.rect(0, 424, 630, 8));
    read_button_ = make_command_button(panel, WindowControl::ReadButton, scale.rect(130, 438, 80, 25));
    write_button_ = make_command_button(panel, WindowControl::WriteButton, scale.rect(248, 440, 80, 25));
    init_button_ = make_command_button(panel, WindowControl::InitButton, scale.rect(366, 438, 80, 25));
    // Beside Read, Write and Initialize, which keep their places.
    compare_button_ = make_command_button(panel, WindowControl::CompareButton, scale.rect(484, 438, 130, 25));
    connect_controls();
}

// Until this has run compare_dialog_ is null, and on_compare_clicked dereferences it without a
// check.
void ServoCommands::make_dialog(QWidget* window) { compare_dialog_ = new CompareDialog(window); }

void ServoCommands::connect_controls() {
    connect(read_button_, &QPushButton::clicked, this, &ServoCommands::on_read_clicked);
    connect(write_button_, &QPushButton::clicked, this, &ServoCommands::on_write_clicked);
    connect(init_button_, &QPushButton::clicked, this, &ServoCommands::on_init_clicked);
    connect(compare_button_, &QPushButton::clicked, this, &ServoCommands::on_compare_clicked);
}

// The height is in real pixels while the distances are in design units, so only the distances go
// through the scale.
void ServoCommands::place_bottom_row(int panel_height) {
    const int h = panel_height;
    divider_->move(divider_->x(), h - scale_(BevelFromBottom));
    read_button_->move(read_button_->x(), h - scale_(ReadInitFromBottom));
    write_button_->move(write_button_->x(), h - scale_(WriteFromBottom));
    init_button_->move(init_button_->x(), h - scale_(ReadInitFromBottom));
    compare_button_->move(compare_button_->x(), h - scale_(ReadInitFromBottom));
}

void ServoCommands::show_connection() {
    const bool connected = session_.last_connected();
    const Board* board = session_.board();
    // With no board known Initialize is not ruled out here and follows the connection alone, like
    // the others.
    const bool no_init = board != nullptr && !initialize_allowed(*board);
    read_button_->setEnabled(connected);
    write_button_->setEnabled(connected);
    compare_button_->setEnabled(connected);
    init_button_->setEnabled(connected && !no_init);
    const QString hint =
        no_init ? qs(text_in(WindowTexts, "CanInitHint", session_.settings().language)) : QString();
    if (init_button_->toolTip() != hint) init_button_->setToolTip(hint);
}

void ServoCommands::show_language(int language) {
    compare_button_->setText(qs(text_in(WindowTexts, "CompareBtn", language)));
}

namespace {

// The signals carry a plain int, so a missing adapter becomes -1.
int identity_of(const TransferResult& result) { return result.adapter_id ? int(*result.adapter_id) : -1; }

}  // namespace

void ServoCommands::on_read_clicked() {
    // The servo's block replaces the editor's: edits never saved, written
    // or read are asked about first.
    if (session_.unsaved_edits()) {
        // Sent before the question, so the editor already shows the committed field while the user
        // decides, and still does after a refusal.
        emit editor_committed();
        if (!confirm(dialogs_, question_texts(Question::ReadDiscard, session_.settings().language))) return;
    }
    // Taken once, so the transfer and its result carry the same caption.
    const QString title = read_button_->text();
    const TransferResult result =
        transfers_.run(title, [this](TransferControl& control) { return session_.read_config(&control); });
    if (transfers_.close_for_signal()) return;
    transfers_.show_result(title, result.kind, result.reason);
    transfers_.close_if_asked();
}

void ServoCommands::on_write_clicked() { write_servo(false); }

// The first call comes from the button with false. When the session holds the write back for want
// of a backup and the user agrees, the function calls itself with true, which takes the
// write_config_anyway path and goes through the same result handling.
void ServoCommands::write_servo(bool without_backup) {
    const QString title = write_button_->text();
    const TransferResult result = transfers_.run(title, [this, without_backup](TransferControl& control) {
        return without_backup ? session_.write_config_anyway(&control) : session_.write_config(&control);
    });
    if (transfers_.close_for_signal()) return;
    // Tested before the result is looked at: a held write is answered with a question, and its
    // result is never shown.
    if (session_.write_held_for_backup()) {
        // Nothing was written: the servo's block could not be kept first.
        if (transfers_.close_if_asked()) return;
        if (confirm(dialogs_,
                    no_backup_question(session_.last_backup().problem, session_.settings().language)))
            write_servo(true);
        return;
    }
    // A failed Write that reached the servo can be undone with the block the
    // Write read before it began; the offer stays in the window.
    const BackupResult& backup = session_.last_backup();
    // All four conditions must hold. A failed write with a good backup whose outcome is Nothing
    // makes no offer, since the servo still has its old block.
    const bool offer = result.kind != ResultSuccess && backup.ok &&
                       result.reason.write.outcome != WriteOutcome::Nothing &&
                       result.reason.write.outcome != WriteOutcome::NotWrite;
    // Both signals go out before the result dialog opens, so the window has already taken in the
    // new state when the user reads the result. At most one is sent, as an offer needs a failure.
    if (offer) emit backup_left(backup.file, identity_of(result));
    if (result.kind == ResultSuccess) emit servo_written(identity_of(result));
    // The backup's path is passed only with an offer; a null pointer tells the dialog there is
    // nothing to restore.
    const int choice =
        transfers_.show_result(title, result.kind, result.reason, offer ? &backup.file : nullptr);
    // A close that was asked for wins over the Restore button: restore_chosen is then not sent.
    if (transfers_.close_if_asked()) return;
    if (offer && choice == ResultDialog::RestoreChosen) emit restore_chosen();
}

void ServoCommands::on_init_clicked() {
    // The protection settings go to the servo too, though the window does not
    // show them: the user confirms first.
    if (!confirm(dialogs_, question_texts(Question::Initialize, session_.settings().language))) return;
    const QString title = init_button_->text();
    const TransferResult result =
        transfers_.run(title, [this](TransferControl& control) { return session_.init_config(&control); });
    if (transfers_.close_for_signal()) return;
    if (result.kind == ResultSuccess) emit servo_written(identity_of(result));
    transfers_.show_result(title, result.kind, result.reason);
    transfers_.close_if_asked();
}

// Unlike the other handlers it needs more than a TransferResult, so the lambda stores the whole
// comparison in a local and returns just its read part to the runner. The local is read right
// after run, which relies on the transfer being over when run returns.
void ServoCommands::on_compare_clicked() {
    const QString caption = compare_button_->text();
    Session::ServoComparison comparison;
    // The field being edited is committed, as for a Write, and shown so.
    transfers_.run(
        caption,
        [this, &comparison](TransferControl& control) {
            comparison = session_.compare_with_servo(&control);
            return comparison.read;
        },
        TransferRunner::Then::ShowEditor);
    if (transfers_.close_for_signal()) return;
    const int language = session_.settings().language;
    // After a failed read there is nothing to compare, so the failure is shown as a Read's would
    // be and the comparison dialog stays closed.
    if (comparison.read.kind != ResultSuccess) {
        transfers_.show_result(caption, comparison.read.kind, comparison.read.reason);
    } else {
        QStringList lines;
        for (const std::string& line : comparison_lines(comparison.comparison, session_.editor(), language))
            lines.push_back(qs(line));
        // The last argument is true when a Write would change something.
        compare_dialog_->set_comparison(qs(text_in(WindowTexts, "Compare.Title", language)),
                                        qs(text_in(WindowTexts, "Compare.Heading", language)), lines,
                                        qs(text_in(TextTable, "OkBtn", language)),
                                        !comparison.comparison.changes_nothing());
        dialogs_.show_comparison(*compare_dialog_);
    }
    transfers_.close_if_asked();
}

}  // namespace kelvo::ui
