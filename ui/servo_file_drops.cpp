/*
 * Puts one event filter on a window and its line edits to catch drags of a single servo file
 * before the widgets handle them. A drag or drop is consumed when ready_ agrees and
 * dragged_servo_file() finds a path; otherwise it goes on to the widget's own handling. A drop
 * hands its path to open_ through the event queue.
 */
#include "ui/servo_file_drops.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QObject>
#include <QUrl>
#include <QWidget>
#include <utility>

namespace kelvo::ui {

namespace {

class ServoFileDrops : public QObject {
public:
    // The window owns the filter as its child, so both callbacks must stay usable until the window
    // is destroyed.
    ServoFileDrops(QWidget* window, std::function<bool()> ready, std::function<void(const QString&)> open)
        : QObject(window), ready_(std::move(ready)), open_(std::move(open)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (!ready_() || dragged_servo_file(drag->mimeData()).isEmpty()) break;
                drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                // The path is copied out now, because the mime data need not outlive the drop
                // event.
                const QString file = dragged_servo_file(drop->mimeData());
                if (!ready_() || file.isEmpty()) break;
                drop->acceptProposedAction();
                // The drop ends first: the file manager is not left waiting
                // while the window asks or reports.
                QMetaObject::invokeMethod(
                    this, [this, file] { open_(file); }, Qt::QueuedConnection);
                return true;
            }
            default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> ready_;
    std::function<void(const QString&)> open_;
};

}  // namespace

// Only the name is tested, not whether the file exists or can be read.
QString dragged_servo_file(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    const QString path = urls.front().toLocalFile();
    return path.endsWith(QStringLiteral(".svo"), Qt::CaseInsensitive) ? path : QString();
}

void accept_servo_file_drops(QWidget* window, std::function<bool()> ready,
                             std::function<void(const QString& file)> open) {
    auto* drops = new ServoFileDrops(window, std::move(ready), std::move(open));
    window->setAcceptDrops(true);
    window->installEventFilter(drops);
    // Line edits take drops themselves, so the window's filter alone would miss those. Fields
    // added after this call get no filter.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) edit->installEventFilter(drops);
}

}  // namespace kelvo::ui
