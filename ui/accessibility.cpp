/*
 * Supplies Qt's accessibility layer with adapters for the window's own widget classes.
 * install_accessibility registers window_accessible as a factory, which Qt asks for an interface
 * by class name and which answers with an adapter or with null. The adapters keep no copies: every
 * answer is read from the widget at the moment it is asked for, and actions go to the widget's own
 * functions. Which helpers a panel leaves out is a flag stored on the helper itself, set by
 * hide_from_assistive_technology and read back when the panel lists its children.
 */
#include "ui/accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QMenu>

#include "ui/main_window.h"
#include "ui/widgets.h"

namespace kelvo::ui {

namespace {

// The name of a dynamic property, so any widget can carry the mark without a class of its own.
// Where it was never set, reading it gives an invalid QVariant, which counts as false.
constexpr char HiddenProperty[] = "kelvo_hidden_from_assistive_technology";

// A panel: its child widgets as Qt counts them (no windows, no menus), less
// the helpers hidden from assistive technology.
class PanelAccessible : public QAccessibleWidget {
public:
    explicit PanelAccessible(QWidget* panel) : QAccessibleWidget(panel) {}

    // This, child and indexOfChild all work from shown_children, so the count and the indexes
    // agree as long as the panel's children stay the same.
    int childCount() const override { return int(shown_children().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = shown_children();
        if (index < 0 || index >= children.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(children[index]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) return -1;
        // An interface whose object is no widget casts to null, and the list holds no nulls, so
        // the answer is -1, as it is for a child that was left out.
        return int(shown_children().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    // Built anew at each call because children can be added, removed or reordered at any time.
    // Only the mark leaves a widget out: one that is merely invisible is still listed.
    QList<QWidget*> shown_children() const {
        QList<QWidget*> out;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w == nullptr || w->isWindow() || qobject_cast<QMenu*>(w) != nullptr ||
                hidden_from_assistive_technology(w))
                continue;
            out.push_back(w);
        }
        return out;
    }
};

// A kind button: a radio button, checked as the widget is, named by its
// caption, pressed by its action.
class KindButtonAccessible : public QAccessibleWidget {
public:
    explicit KindButtonAccessible(KindButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override {
        // An accessibleName set on the button wins; the caption steps in only when there is none,
        // because the base class serves plain widgets and knows no button caption.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return button()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        // click() runs the same clicked handlers as a mouse press, so the editor model hears of it
        // too. On a disabled button it does nothing.
        if (name == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    KindButton* button() const { return static_cast<KindButton*>(widget()); }
};

// A drop-down list: named by its accessibleName, its value the current item,
// its one child the list that drops down, opened and closed by its action.
class ComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(NamedComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        // The value is the current item in every case. The name is the current item only as a last
        // resort, when no accessibleName has been set.
        if (t == QAccessible::Value || (t == QAccessible::Name && widget()->accessibleName().isEmpty()))
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return box()->view() != nullptr ? 1 : 0; }

    QAccessibleInterface* child(int index) const override {
        if (index != 0 || box()->view() == nullptr) return nullptr;
        return QAccessible::queryAccessibleInterface(box()->view());
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == box()->view() ? 0 : -1;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // The list counts as expanded while its view is on screen; doAction uses the same test to
        // choose between closing and opening.
        s.expanded = box()->view() != nullptr && box()->view()->isVisible();
        return s;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    // Both action names do the same thing: they close the list when it is open and open it when it
    // is closed. Other names go to the base class.
    void doAction(const QString& name) override {
        if (name != showMenuAction() && name != pressAction()) {
            QAccessibleWidget::doAction(name);
        } else if (box()->view() != nullptr && box()->view()->isVisible()) {
            box()->hidePopup();
        } else {
            box()->showPopup();
        }
    }

private:
    NamedComboBox* box() const { return static_cast<NamedComboBox*>(widget()); }
};

// The spinner's arrows: a spin button whose value, range and step are its
// field's, stepped by increase and decrease.
class ArrowsAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ArrowsAccessible(UpDownArrows* arrows) : QAccessibleWidget(arrows, QAccessible::SpinBox) {}

    // Qt finds the value functions through this call, not through the inheritance. The cast
    // matters: the value interface is the second base, so its address differs from that of this,
    // and a void pointer can't correct that later.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The reading is in the field's units, as EditorView::refresh_accessible last set it: a
    // spinner at 125 tenths reads 12.5 here.
    QVariant currentValue() const override { return arrows()->reading().value; }
    // The value is the field's; it is typed into the field, not set here.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return arrows()->reading().maximum; }
    QVariant minimumValue() const override { return arrows()->reading().minimum; }
    QVariant minimumStepSize() const override { return arrows()->reading().step; }

    QStringList actionNames() const override {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        // Disabled arrows ignore every action, including those inherited from the base class.
        if (!arrows()->isEnabled()) return;
        if (name == increaseAction())
            arrows()->step_once(1);
        else if (name == decreaseAction())
            arrows()->step_once(-1);
        else
            QAccessibleWidget::doAction(name);
    }

private:
    UpDownArrows* arrows() const { return static_cast<UpDownArrows*>(widget()); }
};

// className() includes the namespace, as do the names Qt passes in, so the two are compared whole.
bool is_class(const QString& name, const QMetaObject& meta) {
    return name == QLatin1String(meta.className());
}

// Asked with each class name of an object, its own first: the window's
// account for the classes it knows, Qt's for every other.
QAccessibleInterface* window_accessible(const QString& class_name, QObject* object) {
    // A matching class name is what justifies the static casts below: the object is of that class
    // or derived from it. Qt takes over the returned interface and deletes it along with the
    // widget.
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    if (is_class(class_name, Panel::staticMetaObject))
        return new PanelAccessible(static_cast<QWidget*>(object));
    if (is_class(class_name, KindButton::staticMetaObject))
        return new KindButtonAccessible(static_cast<KindButton*>(object));
    if (is_class(class_name, NamedComboBox::staticMetaObject))
        return new ComboBoxAccessible(static_cast<NamedComboBox*>(object));
    if (is_class(class_name, UpDownArrows::staticMetaObject))
        return new ArrowsAccessible(static_cast<UpDownArrows*>(object));
    if (is_class(class_name, MainWindow::staticMetaObject))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    // Null isn't an error here; it sends Qt on to the next class name and in the end to its own
    // adapters.
    return nullptr;
}

}  // namespace

// Qt keeps the interface it has once made for an object, so this belongs before assistive
// technology first asks about the widgets. A factory that is already registered is not added
// again.
void install_accessibility() { QAccessible::installFactory(window_accessible); }

void hide_from_assistive_technology(QWidget* widget) { widget->setProperty(HiddenProperty, true); }

bool hidden_from_assistive_technology(const QWidget* widget) {
    return widget->property(HiddenProperty).toBool();
}

}  // namespace kelvo::ui
