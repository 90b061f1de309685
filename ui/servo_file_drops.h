// A servo file dragged from the file manager onto the window: the drag is
// taken only for one local file named *.svo (any case), wherever it is over
// the window, the fields included; any other drag is left as it was, so a
// field still takes dropped text.
#pragma once

#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace kelvo::ui {

// The servo file a drag carries: its local path when it carries exactly one
// URL, a local file whose name ends in ".svo"; "" otherwise.
QString dragged_servo_file(const QMimeData* data);

// Makes window and every line edit on it take such drags while ready()
// says so, and calls open with the file's path when one is dropped.
void accept_servo_file_drops(QWidget* window, std::function<bool()> ready,
                             std::function<void(const QString& file)> open);

}  // namespace kelvo::ui
