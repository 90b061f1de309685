// The window's table of its controls against the window as shown: every
// named control, on the main window and on its dialogs, has a row on that
// window or is one of the editor's, and every row names a control the window
// really has. A control named outside the table, a name put on the wrong
// window, or a row left behind by a control that went, fails here.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <QtTest>
#include <optional>
#include <set>
#include <utility>

#include "device/transfer_control.h"
#include "harness.h"
#include "ui/progress_dialog.h"
#include "ui/window_controls.h"

using kelvo::test::Harness;
using kelvo::ui::WindowControl;
using kelvo::ui::WindowControls;

namespace {

QString design_of(WindowControl control) {
    const std::string_view name = WindowControls[size_t(control)].design;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// The window or dialog of the table that has this name.
std::optional<WindowControl> window_named(const QString& name) {
    for (const auto& row : WindowControls)
        if (row.control == row.on && design_of(row.control) == name) return row.on;
    return std::nullopt;
}

bool is_window(const QObject* obj) {
    const auto* widget = qobject_cast<const QWidget*>(obj);
    return widget != nullptr && widget->isWindow();
}

// The window or dialog obj sits on: obj itself when it is one of the table's
// windows, else its nearest ancestor that is a window. A pop-up menu is a
// window to Qt but sits on the window that owns it.
std::optional<WindowControl> window_of(const QObject* obj) {
    if (is_window(obj)) {
        if (auto own = window_named(obj->objectName())) return own;
    }
    for (const QObject* o = obj->parent(); o != nullptr; o = o->parent())
        if (is_window(o)) return window_named(o->objectName());
    return std::nullopt;
}

bool has_row(WindowControl on, const QString& name) {
    for (const auto& row : WindowControls)
        if (row.on == on && design_of(row.control) == name) return true;
    return false;
}

// Every named object of the window, with the window it sits on, but the
// editor's and the parts Qt names itself ("qt_...").
std::vector<std::pair<std::optional<WindowControl>, QObject*>> named_controls(Harness& h) {
    std::vector<std::pair<std::optional<WindowControl>, QObject*>> all;
    QList<QObject*> objects = h.window().findChildren<QObject*>();
    objects.prepend(&h.window());
    for (QObject* obj : objects) {
        const QString name = obj->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
        if (obj == &h.view() || h.view().owns(obj)) continue;
        all.emplace_back(window_of(obj), obj);
    }
    return all;
}

// The named controls that have no row on their window, as "name on window",
// in name order.
QString without_a_row(Harness& h) {
    QStringList names;
    for (const auto& [on, obj] : named_controls(h)) {
        if (on && has_row(*on, obj->objectName())) continue;
        names << QStringLiteral("%1 on %2").arg(obj->objectName(), on ? design_of(*on) : QStringLiteral("?"));
    }
    names.sort();
    return names.join(QLatin1String(", "));
}

}  // namespace

class ControlNamesTest : public QObject {
    Q_OBJECT

private slots:
    void every_named_control_has_a_row_on_its_window() {
        Harness h;
        auto& window = h.make();
        // The progress dialog exists only while a transfer runs; one is made
        // here as a transfer makes it.
        kelvo::TransferControl control;
        kelvo::ui::ProgressDialog progress(control, 1, &window);
        QCOMPARE(without_a_row(h), QString());

        // What the walk must catch: a name with no row, and a row's name on
        // a window it does not belong to.
        (new QLabel(h.find("WorkPanel")))->setObjectName(QStringLiteral("Label1"));
        (new QPushButton(h.find("WorkPanel")))->setObjectName(QStringLiteral("CancelBtn"));
        (new QLabel(h.find("MsgExForm")))->setObjectName(QStringLiteral("HeadingLabel"));
        QCOMPARE(without_a_row(h),
                 QStringLiteral("CancelBtn on UsbForm, HeadingLabel on MsgExForm, Label1 on UsbForm"));
    }

    void every_row_names_a_control_of_the_window() {
        Harness h;
        h.real_name_dialog = true;
        auto& window = h.make();
        kelvo::TransferControl control;
        kelvo::ui::ProgressDialog progress(control, 1, &window);
        std::set<std::pair<WindowControl, QString>> seen;
        for (const auto& [on, obj] : named_controls(h))
            if (on) seen.emplace(*on, obj->objectName());
        // The file dialogs exist only while they are shown: the names the
        // window gives them, asked for by Open and Save (both cancelled).
        QTest::mouseClick(h.find<QToolButton>("OpenBtn"), Qt::LeftButton);
        QTest::mouseClick(h.find<QToolButton>("SaveBtn"), Qt::LeftButton);
        QCOMPARE(h.dialogs_shown.size(), size_t(2));
        for (const auto& dialog : h.dialogs_shown) seen.emplace(WindowControl::MainWindow, dialog.name);
        // So does the dialog that asks for a preset's name (cancelled).
        QTimer::singleShot(0, &window, [&seen] {
            if (QWidget* asking = QApplication::activeModalWidget()) {
                seen.emplace(WindowControl::MainWindow, asking->objectName());
                if (auto* d = qobject_cast<QDialog*>(asking)) d->reject();
            }
        });
        h.find<QAction>("pSavePreset")->trigger();

        QStringList missing;
        for (const auto& row : WindowControls)
            if (seen.count({row.on, design_of(row.control)}) == 0)
                missing << QStringLiteral("%1 on %2").arg(design_of(row.control), design_of(row.on));
        QCOMPARE(missing.join(QLatin1String(", ")), QString());
    }
};

QTEST_MAIN(ControlNamesTest)
#include "control_names_test.moc"
