/*
 * Finds a control's row by using its enum value as the index into WindowControls, then gives the
 * row's design name as objectName or as the key of its caption.
 */
#include "ui/window_controls.h"

#include <QObject>
#include <string>

#include "texts/designed_captions.h"

namespace kelvo::ui {

// The length is passed along because a string_view need not end in a null.
QString object_name(WindowControl control) {
    const std::string_view name = WindowControls[std::size_t(control)].design;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

void name_control(QObject* obj, WindowControl control) { obj->setObjectName(object_name(control)); }

QString designed_text(WindowControl control) {
    const std::string_view name = WindowControls[std::size_t(control)].design;
    return QString::fromStdString(designed_caption(name));
}

}  // namespace kelvo::ui
