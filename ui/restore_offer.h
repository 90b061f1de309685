// The offer to put back the backup a Write stopped part-way left: named in
// the window by the restore notice and in the result dialog, until a Restore
// succeeds, a later Write or Initialize through the same adapter leaves the
// servo whole again, or the user dismisses it. The Restore runs through the
// transfer runner like any transfer.
#pragma once

#include <QObject>
#include <filesystem>

#include "session/session.h"
#include "ui/window_dialogs.h"
#include "ui/window_scale.h"

class QWidget;

namespace kelvo::ui {

class EditorView;
class RestoreNotice;
class TransferRunner;

class RestoreOffer : public QObject {
    Q_OBJECT

public:
    // Makes the notice on panel (the work panel), drawn at scale, in the
    // band the hidden extended panel leaves free. Everything given must
    // outlive the offer.
    RestoreOffer(Session& session, QWidget* panel, const WindowScale& scale, EditorView& view,
                 TransferRunner& transfers, WindowDialogs& dialogs);

    // The backup offered; "" for none.
    const std::filesystem::path& backup() const { return backup_; }
    // Offers backup, left by a Write through the adapter adapter_id (-1:
    // not known), from now on; "" ends the offer.
    void offer(const std::filesystem::path& backup, int adapter_id = -1);
    // A Write or an Initialize succeeded through the adapter adapter_id: the
    // servo it reaches holds one whole block, so a backup left through that
    // adapter is no longer offered. One through another adapter, or an
    // adapter not known, leaves the offer as it is.
    void servo_written(int adapter_id);
    // The notice as the offer, the language and the connection are now.
    void show();
    // Restores the backup offered, asking first when that replaces edits;
    // after a failure the result dialog offers it again.
    void restore();

signals:
    // Before a Restore: the connection as it is now (an adapter unplugged
    // and plugged in again is closed by one poll and opened by the next).
    void poll_wanted();

private:
    void connect_controls();
    // Dismiss: asks, then stops offering the backup; the file stays.
    void dismiss();

    Session& session_;
    EditorView& view_;
    TransferRunner& transfers_;
    WindowDialogs& dialogs_;
    RestoreNotice* notice_ = nullptr;
    std::filesystem::path backup_;
    int adapter_id_ = -1;  // the adapter the Write that left backup_ went through
};

}  // namespace kelvo::ui
