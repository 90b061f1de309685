#include "ui/restore_offer.h"

#include <QPushButton>

#include "texts/window_sentences.h"
#include "texts/window_texts.h"
#include "ui/editor_view.h"
#include "ui/qt_strings.h"
#include "ui/restore_notice.h"
#include "ui/result_dialog.h"
#include "ui/transfer_runner.h"

namespace kelvo::ui {

namespace {

// The band the notice may take, in designed pixels of the work panel: from
// below the last row of the editor down to above the speed row, as wide
// as the rows; two lines high unless its text needs more.
constexpr QRect NoticeRoom(layout::ColumnX[0], 228, 606, 68);
constexpr int NoticeHeight = 52;

}  // namespace

RestoreOffer::RestoreOffer(Session& session, QWidget* panel, const WindowScale& scale, EditorView& view,
                           TransferRunner& transfers, WindowDialogs& dialogs)
    : QObject(panel), session_(session), view_(view), transfers_(transfers), dialogs_(dialogs) {
    notice_ = new RestoreNotice(panel);
    notice_->set_room(scale.rect(NoticeRoom), scale(NoticeHeight));
    connect_controls();
}

void RestoreOffer::connect_controls() {
    connect(notice_->restore_button, &QPushButton::clicked, this, &RestoreOffer::restore);
    connect(notice_->dismiss_button, &QPushButton::clicked, this, &RestoreOffer::dismiss);
}

void RestoreOffer::offer(const std::filesystem::path& backup, int adapter_id) {
    backup_ = backup;
    adapter_id_ = backup.empty() ? -1 : adapter_id;
    show();
}

void RestoreOffer::servo_written(int adapter_id) {
    if (!backup_.empty() && adapter_id >= 0 && adapter_id == adapter_id_) offer({});
}

void RestoreOffer::show() {
    notice_->show_backup(backup_, session_.settings().language, session_.last_connected());
}

void RestoreOffer::restore() {
    for (;;) {
        if (backup_.empty() || !session_.last_connected()) return;
        const std::filesystem::path backup = backup_;
        // The servo's block goes into the editor too: edits not yet saved,
        // read or written would be lost.
        if (session_.unsaved_edits()) {
            view_.refresh();
            if (!confirm(dialogs_,
                         question_texts(Question::Restore, session_.settings().language, backup.string())))
                return;
        }
        emit poll_wanted();
        if (!session_.port().is_open()) emit poll_wanted();
        const int language = session_.settings().language;
        const QString title = qs(text_in(WindowTexts, "Restore", language));
        const TransferResult result = transfers_.run(title, [this, backup](TransferControl& control) {
            return session_.restore_backup(backup, &control);
        });
        if (transfers_.close_for_signal()) return;
        if (result.kind == ResultSuccess) {
            offer({});
            transfers_.show_result(
                title, result.kind, result.reason, nullptr,
                qs(restored_text(backup.string(), result.backup_adapter_id, result.adapter_id, language)),
                qs(backup.string()));
            transfers_.close_if_asked();
            return;
        }
        // The offer stays, in the dialog and in the window.
        const int choice = transfers_.show_result(title, result.kind, result.reason, &backup);
        if (transfers_.close_if_asked()) return;
        if (choice != ResultDialog::RestoreChosen) return;
    }
}

void RestoreOffer::dismiss() {
    if (backup_.empty()) return;
    if (confirm(dialogs_, question_texts(Question::Dismiss, session_.settings().language, backup_.string())))
        offer({});
}

}  // namespace kelvo::ui
