/*
 * Ties the editor model to the widgets on the two panels. The constructor makes one row of widgets
 * for each field control, and refresh copies the model's state into them. User input runs the
 * other way: a widget's signal updates the model, then refresh goes over every row, since one
 * input may alter other fields. Values are compared before they are written, and signals are
 * blocked where a write would look like a user's change. The handlers hold pointers into the
 * model, so the Editor must outlive the view.
 */
#include "ui/editor_view.h"

#include <QSignalBlocker>
#include <algorithm>
#include <tuple>

#include "texts/accessible_texts.h"

namespace kelvo::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// In designed pixels, before scaling: row 0 sits at the panel's first y, row 2 two pitches below
// it.
int row_y(PanelId panel, int row) {
    const int first = panel == PanelId::Main ? layout::FirstRowY : layout::SuperFirstRowY;
    return first + row * layout::RowPitch;
}

// The check boxes near the bottom, left to right, with room for the longer
// of their two captions.
constexpr int CheckRowX[] = {24, 174, 284, 384, 484};
// Each box ends 5 designed pixels before the next begins: 24 + 145 = 169 against 174, and 384 + 95
// = 479 against 484. Both arrays are indexed by the field's column, so a new column needs an entry
// in each.
constexpr int CheckRowWidth[] = {145, 105, 95, 95, 110};

// The protection switches: a pair per row, left of the right column's edits.
constexpr int SwitchX = layout::ColumnX[1] + layout::EditOffset - 100;
// make_check draws a switch 105 wide, so this pitch leaves 5 between the two of a pair.
constexpr int SwitchPitch = 110;

// The order the fields' widgets are made in, which is also the order Tab
// takes through them: panel by panel, the kind buttons, then the rows column
// by column, then the rows near the bottom.
auto build_order(const FieldControl& f) {
    // Tuples compare from the left, so a later member counts only when those before it are equal;
    // the numeric values of PanelId and Area set the order of panels and areas.
    return std::make_tuple(f.place.panel, f.place.area, f.place.column, f.place.row);
}

}  // namespace

// Leaves out the null members, so a caller gets just the widgets this kind of field has.
std::vector<QWidget*> EditorView::FieldWidgets::all() const {
    std::vector<QWidget*> out;
    for (QWidget* w :
         std::initializer_list<QWidget*>{label, tenths, edit, spinner, unit, list, check, ordinary, gyro})
        if (w != nullptr) out.push_back(w);
    return out;
}

EditorView::EditorView(Editor& editor, QWidget* main_panel, QWidget* extended_panel, QObject* parent,
                       WindowScale scale)
    : QObject(parent),
      editor_(editor),
      scale_(scale),
      main_panel_(main_panel),
      extended_panel_(extended_panel) {
    setObjectName(QStringLiteral("EditorView"));
    // Pointers, not copies: each row keeps its pointer for the life of the view, so the table
    // behind field_controls() has to last that long. The stable sort leaves fields with equal
    // places in table order.
    std::vector<const FieldControl*> fields;
    for (const FieldControl& f : field_controls()) fields.push_back(&f);
    std::stable_sort(fields.begin(), fields.end(), [](const FieldControl* a, const FieldControl* b) {
        return build_order(*a) < build_order(*b);
    });
    rows_.reserve(fields.size());
    for (const FieldControl* f : fields) {
        // The make functions use this reference only during the call. The signal handlers capture
        // model objects instead of rows, so they do not depend on where a row is stored.
        FieldWidgets& row = rows_.emplace_back(FieldWidgets{f});
        switch (f->kind) {
            case FieldControlKind::ServoKind: make_kind_buttons(row); break;
            case FieldControlKind::Edit: make_edit_row(row); break;
            case FieldControlKind::List: make_list_row(row); break;
            case FieldControlKind::Check: make_check(row); break;
        }
    }

    // Lets the model move the focus. An edit that has no widget here is ignored.
    editor_.on_focus_request = [this](Edit& e) {
        if (ModelLineEdit* w = edit_widget(e)) w->setFocus(Qt::OtherFocusReason);
    };
    // The make functions set texts and checked flags but not visibility, the red mark or the
    // accessible texts; this first pass supplies them.
    refresh();
}

EditorView::~EditorView() {
    // The model outlives the window; its one hook back into the view goes.
    editor_.on_focus_request = nullptr;
}

QWidget* EditorView::panel_of(PanelId panel) const {
    return panel == PanelId::Main ? main_panel_ : extended_panel_;
}

// The servo kind's two buttons, side by side above the rows.
void EditorView::make_kind_buttons(FieldWidgets& row) {
    const int x = layout::ColumnX[0] + layout::EditOffset;
    row.ordinary = make_radio(editor_.*row.field->ordinary, x);
    // Each button is 140 wide, so a step of 150 leaves 10 between them.
    row.gyro = make_radio(editor_.*row.field->gyro, x + 150);
}

KindButton* EditorView::make_radio(RadioButton& model, int x) {
    auto* w = new KindButton(qs(model.caption), main_panel_);
    w->setObjectName(QString::fromUtf8(model.name));
    w->setAutoExclusive(false);  // the model keeps the two in step
    w->setChecked(model.checked);
    w->setGeometry(scale_.rect(x, layout::RadioRowY, 140, layout::RowHeight));
    RadioButton* const m = &model;
    // Listens to clicked, which setChecked does not emit. With auto-exclusion off, Qt unchecks a
    // checked button that is pressed again; the refresh after click puts back the state the model
    // holds.
    connect(w, &KindButton::clicked, this, [this, m] {
        click(*m);
        refresh();
    });
    return w;
}

QLabel* EditorView::make_label(const FieldControl& f, int x, int y) {
    const Label& model = editor_.*f.label;
    auto* w = new QLabel(qs(model.caption), panel_of(f.place.panel));
    w->setObjectName(QString::fromUtf8(model.name));
    w->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    w->setGeometry(scale_.rect(x, y, layout::LabelWidth, layout::RowHeight));
    return w;
}

// A caption, the edit with its spinner's arrows right of it, and the unit
// mark inside the edit's right end.
void EditorView::make_edit_row(FieldWidgets& row) {
    const FieldControl& f = *row.field;
    const int x = layout::ColumnX[f.place.column];
    const int y = row_y(f.place.panel, f.place.row);
    // The tenths edit and the visible edit share this rectangle, so they cover each other exactly.
    const QRect edit_place = scale_.rect(x + layout::EditOffset, y, layout::EditWidth, layout::RowHeight);

    row.label = make_label(f, x, y);
    // A tenths edit lies under the visible one (or is hidden there), so it
    // is made first and stays below it; it never takes the focus.
    if (f.tenths != nullptr) {
        row.tenths = make_edit(editor_.*f.tenths, edit_place);
        row.tenths->setFocusPolicy(Qt::NoFocus);
        hide_from_assistive_technology(row.tenths);
    }
    row.edit = make_edit(editor_.*f.edit, edit_place);
    // With a buddy set, an ampersand in the caption marks a shortcut letter that moves the focus
    // to the edit.
    row.label->setBuddy(row.edit);

    Spinner* const s = &(editor_.*f.spinner);
    row.spinner = new UpDownArrows(panel_of(f.place.panel));
    row.spinner->setObjectName(QString::fromUtf8(s->name));
    row.spinner->setGeometry(
        scale_.rect(x + layout::EditOffset + layout::EditWidth, y, layout::ArrowsWidth, layout::RowHeight));
    connect(row.spinner, &UpDownArrows::stepped, this, [this, s](int direction) {
        user_step(*s, direction);
        refresh();
    });

    // Null for a field without a unit mark; row.unit then stays null, and later code checks for
    // that.
    if (UnitLabel* const u = unit_mark(editor_, f.id)) {
        row.unit = new ClickLabel(panel_of(f.place.panel));
        row.unit->setObjectName(QString::fromUtf8(u->name));
        row.unit->setText(qs(u->caption));
        row.unit->setCursor(Qt::ArrowCursor);
        connect(row.unit, &ClickLabel::clicked, this, [this, u] {
            if (u->on_click) {
                // Runs a copy, because a handler that assigned a new on_click would otherwise
                // destroy the function while it is running.
                auto handler = u->on_click;
                handler();
            }
            refresh();
        });
        place_unit(row.unit, row.edit);
    }
}

ModelLineEdit* EditorView::make_edit(Edit& model, QRect place) {
    // The parent follows the edit's own panel, while the label, arrows and unit follow
    // f.place.panel; the two must agree for a row to stay together.
    auto* w = new ModelLineEdit(panel_of(model.panel));
    w->setObjectName(QString::fromUtf8(model.name));
    w->setGeometry(place);
    w->setText(qs(model.text));
    Edit* const m = &model;
    // textEdited fires for the user's edits and not for setText, so texts written by refresh do
    // not come back as input. The refresh here may replace what was just typed if the model holds
    // a different text.
    connect(w, &QLineEdit::textEdited, this, [this, m](const QString& text) {
        input_text(*m, text.toStdString());
        refresh();
    });
    connect(w, &ModelLineEdit::focusEntered, this, [this, m] {
        enter(editor_, *m);
        refresh();
    });
    connect(w, &ModelLineEdit::focusLeft, this, [this, m](Qt::FocusReason reason) {
        // A menu opening or another window taking over leaves the field
        // focused within this window: no exit.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return;
        // The model already left it when it moved the focus itself.
        if (editor_.focused != m) return;
        leave(editor_, *m);
        refresh();
    });
    // Enter commits the field where it stands, as leaving it would.
    connect(w, &QLineEdit::returnPressed, this, [this, m] {
        commit_field(editor_, *m);
        refresh();
    });
    connect(w, &ModelLineEdit::arrowKey, this, [this, m](EditKey key, bool pressed) {
        if (pressed)
            key_down(*m, key);
        else
            key_up(*m, key);
        refresh();
    });
    return w;
}

// A caption and the list right of it, as wide as an edit with its arrows.
void EditorView::make_list_row(FieldWidgets& row) {
    const FieldControl& f = *row.field;
    const int x = layout::ColumnX[f.place.column];
    const int y = row_y(f.place.panel, f.place.row);
    row.label = make_label(f, x, y);

    ListBox* const m = &(editor_.*f.list);
    row.list = new NamedComboBox(panel_of(f.place.panel));
    row.list->setObjectName(QString::fromUtf8(m->name));
    // The items go in before the signal is connected: adding the first one to an empty box selects
    // it, and the handler would overwrite m->index with 0. They are added only here; refresh_row
    // follows the index, not the items.
    for (const std::string& item : m->items) row.list->addItem(qs(item));
    row.list->setCurrentIndex(m->index);
    row.list->setGeometry(
        scale_.rect(x + layout::EditOffset, y, layout::EditWidth + layout::ArrowsWidth, layout::RowHeight));
    connect(row.list, &QComboBox::currentIndexChanged, this, [this, m](int index) {
        m->index = index;
        refresh();
    });
    row.label->setBuddy(row.list);
}

// A check box in the row along the main panel's bottom (placed there by
// place_bottom_rows) or among the protection switches.
void EditorView::make_check(FieldWidgets& row) {
    const FieldControl& f = *row.field;
    CheckBox* const m = &(editor_.*f.check);
    auto* w = new QCheckBox(qs(m->caption), panel_of(f.place.panel));
    w->setObjectName(QString::fromUtf8(m->name));
    w->setChecked(m->checked);
    // The y of 0 is provisional: place_bottom_rows sets the real one, which depends on the panel's
    // height.
    if (f.place.area == Area::CheckRow) {
        w->setGeometry(scale_.rect(CheckRowX[f.place.column], 0, CheckRowWidth[f.place.column], 20));
    } else {
        w->setGeometry(
            scale_.rect(SwitchX + f.place.column * SwitchPitch, row_y(f.place.panel, f.place.row), 105, 20));
    }
    connect(w, &QCheckBox::toggled, this, [this, m](bool checked) {
        m->checked = checked;
        refresh();
    });
    row.check = w;
}

// Sizes the mark by its text, so it must run again whenever the caption or the edit's place
// changes. At scale 1, an edit with x 100 and width 60 has right() 159; a text 12 wide gives a
// mark 14 wide starting at 159 - 3 - 14 = 142. The text margin then reserves 14 + 2 = 16 at the
// edit's right end.
void EditorView::place_unit(ClickLabel* unit, ModelLineEdit* host) {
    const QRect box = host->geometry();
    const int width = unit->fontMetrics().horizontalAdvance(unit->text()) + scale_(2);
    unit->setGeometry(box.right() - scale_(3) - width, box.top() + scale_(2), width,
                      box.height() - scale_(4));
    // The mark is a sibling of the edit, not its child, so it must be stacked above the edit to be
    // seen and clicked.
    unit->raise();
    host->setTextMargins(0, 0, width + scale_(2), 0);
}

// Compares addresses, since two edits may hold equal texts. A tenths edit finds its own helper
// widget, and an edit outside the table gives null.
ModelLineEdit* EditorView::edit_widget(const Edit& model) const {
    for (const FieldWidgets& row : rows_) {
        const FieldControl& f = *row.field;
        if (f.edit != nullptr && &(editor_.*f.edit) == &model) return row.edit;
        if (f.tenths != nullptr && &(editor_.*f.tenths) == &model) return row.tenths;
    }
    return nullptr;
}

// panel_height is in real pixels, whereas the layout distances are designed ones and are scaled
// here. Only y changes, so this can be repeated for every new height.
void EditorView::place_bottom_rows(int panel_height) {
    const int speed_y = panel_height - scale_(layout::SpeedRowFromBottom);
    const int check_y = panel_height - scale_(layout::CheckRowFromBottom);
    for (FieldWidgets& row : rows_) {
        if (row.field->place.area == Area::SpeedRow) {
            // Used without null checks: a field in the speed row must be of the Edit kind, just as
            // one in the check row must be a Check.
            for (QWidget* w : {static_cast<QWidget*>(row.label), static_cast<QWidget*>(row.edit),
                               static_cast<QWidget*>(row.spinner)})
                w->move(w->x(), speed_y);
            // place_unit reads the edit's geometry, so the edit has to be moved first.
            if (row.unit != nullptr) place_unit(row.unit, row.edit);
        }
        if (row.field->place.area == Area::CheckRow) row.check->move(row.check->x(), check_y);
    }
}

QWidget* EditorView::widget(std::string_view name) const {
    // Takes the length from the view, which need not end in a null character. The bytes are read
    // as Latin-1 while object names were made from UTF-8, so only ASCII names match reliably.
    const QLatin1String wanted(name.data(), qsizetype(name.size()));
    for (const FieldWidgets& row : rows_)
        for (QWidget* w : row.all())
            if (w->objectName() == wanted) return w;
    return nullptr;
}

bool EditorView::owns(const QObject* obj) const {
    const auto* w = qobject_cast<const QWidget*>(obj);
    // The final comparison rejects a foreign widget that merely shares a name with one of the
    // view's. A null or non-widget obj fails the cast and gives false.
    return w != nullptr && !w->objectName().isEmpty() && widget(w->objectName().toStdString()) == w;
}

void EditorView::set_visible(QWidget* widget, bool visible) {
    // Equal flags would mean a change is due: hidden and wanted visible is true against true,
    // while hidden and wanted hidden is true against false and returns. isHidden is the widget's
    // own flag; isVisible would also be false whenever the panel is hidden.
    if (widget->isHidden() != visible) return;
    widget->setHidden(!visible);
    ++writes_;
}

namespace {

// A check box or radio button: caption and checked flag from the model, the
// flag written without feeding back into the model.
template <class Model, class Widget>
void refresh_button(const Model& model, Widget* widget, long& writes) {
    const QString caption = QString::fromStdString(model.caption);
    if (widget->text() != caption) {
        widget->setText(caption);
        ++writes;
    }
    if (widget->isChecked() != model.checked) {
        const QSignalBlocker block(widget);
        widget->setChecked(model.checked);
        ++writes;
    }
}

}  // namespace

void EditorView::refresh_row(FieldWidgets& row) {
    const FieldControl& f = *row.field;
    auto refresh_edit = [this](const Edit& model, ModelLineEdit* w) {
        const QString text = qs(model.text);
        // setText moves the cursor to the end and clears the undo history, so writing an unchanged
        // text would disturb the user at each keystroke.
        if (w->text() != text) {
            const QSignalBlocker block(w);
            w->setText(text);
            ++writes_;
        }
        if (w->red() != model.red) {
            w->set_red(model.red);
            ++writes_;
        }
        set_visible(w, model.visible);
    };
    if (row.tenths != nullptr) refresh_edit(editor_.*f.tenths, row.tenths);
    if (row.edit != nullptr) refresh_edit(editor_.*f.edit, row.edit);
    if (row.spinner != nullptr) set_visible(row.spinner, (editor_.*f.spinner).visible);
    if (row.label != nullptr) {
        const Label& model = editor_.*f.label;
        const QString caption = qs(model.caption);
        if (row.label->text() != caption) {
            row.label->setText(caption);
            ++writes_;
        }
        set_visible(row.label, model.visible);
    }
    if (row.unit != nullptr) {
        // Read through f.unit, while make_edit_row connected the object unit_mark returned; both
        // must lead to the same UnitLabel.
        const UnitLabel& model = editor_.*f.unit;
        const QString caption = qs(model.caption);
        if (row.unit->text() != caption) {
            row.unit->setText(caption);
            // A new caption has a new width, so the mark and the edit's text margin are worked out
            // again.
            place_unit(row.unit, row.edit);
            ++writes_;
        }
        set_visible(row.unit, model.visible);
    }
    if (row.list != nullptr) {
        const ListBox& model = editor_.*f.list;
        // With 3 items, an index of 3 becomes -1, no selection. Compared as it stands, 3 would
        // differ from currentIndex() on every refresh and count as a write each time.
        const int index = (model.index >= 0 && model.index < row.list->count()) ? model.index : -1;
        if (row.list->currentIndex() != index) {
            // currentIndexChanged also fires for changes made by code; unblocked, the handler
            // would store the -1 in the model over its own index.
            const QSignalBlocker block(row.list);
            row.list->setCurrentIndex(index);
            ++writes_;
        }
        set_visible(row.list, model.visible);
    }
    if (row.check != nullptr) {
        const CheckBox& model = editor_.*f.check;
        refresh_button(model, row.check, writes_);
        set_visible(row.check, model.visible);
    }
    for (auto [member, w] : {std::pair{f.ordinary, row.ordinary}, std::pair{f.gyro, row.gyro}}) {
        // Both are null except in the servo kind's row; the skip comes before the member pointer
        // is used, which may be null as well.
        if (w == nullptr) continue;
        const RadioButton& model = editor_.*member;
        refresh_button(model, w, writes_);
        set_visible(w, model.visible);
    }
    refresh_accessible(row);
}

// These updates are not counted in writes_, which covers what is visible in the widgets.
void EditorView::refresh_accessible(FieldWidgets& row) {
    const FieldControl& f = *row.field;
    // Check boxes and kind buttons have no separate label, and keep the name Qt takes from their
    // own caption.
    if (row.label == nullptr) return;
    const auto set_texts = [](QWidget* w, const std::string& name, const std::string& description) {
        const QString n = qs(name);
        const QString d = qs(description);
        // Qt notifies assistive technology on every set, changed or not, so equal texts are
        // skipped.
        if (w->accessibleName() != n) w->setAccessibleName(n);
        if (w->accessibleDescription() != d) w->setAccessibleDescription(d);
    };
    const std::string& caption = (editor_.*f.label).caption;
    const std::string range = range_description(caption, language_);
    if (row.list != nullptr) set_texts(row.list, caption_name(caption), range);
    if (row.edit != nullptr) {
        const std::string unit = row.unit != nullptr ? (editor_.*f.unit).caption : std::string();
        set_texts(row.edit, edit_name(caption, unit, language_), range);
    }
    if (row.spinner != nullptr) {
        set_texts(row.spinner, spinner_name(caption, language_), range);
        // In the field's units: tenths counted by the spinner are shown as
        // the field shows them.
        const Spinner& s = editor_.*f.spinner;
        // With tenths, a position of 125 reads as 12.5 and a step of 1 as 0.1. The divisor is a
        // double, so the fraction is not cut off.
        const double unit = f.counts_tenths() ? 10.0 : 1.0;
        row.spinner->set_reading({s.position / unit, s.min / unit, s.max / unit, s.step / unit});
    }
}

void EditorView::refresh() {
    for (FieldWidgets& row : rows_) refresh_row(row);
    // The extended panel's rows are refreshed even while it is hidden, so its widgets are already
    // current when it appears.
    set_visible(extended_panel_, editor_.extended_panel_visible);
}

}  // namespace kelvo::ui
