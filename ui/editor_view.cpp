#include "ui/editor_view.h"

#include <QSignalBlocker>

namespace kelvo::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

int row_y(PanelId panel, int row) {
    const int first = panel == PanelId::Work ? layout::FirstRowY : layout::SuperFirstRowY;
    return first + row * layout::RowPitch;
}

// The check boxes near the bottom, left to right, with room for the longer
// of their two captions.
constexpr int CheckRowX[] = {24, 174, 284, 384, 484};
constexpr int CheckRowWidth[] = {145, 105, 95, 95, 110};

}  // namespace

EditorView::EditorView(Editor& editor, QWidget* work_panel, QWidget* super_panel, QObject* parent)
    : QObject(parent), editor_(editor), work_panel_(work_panel), super_panel_(super_panel) {
    setObjectName(QStringLiteral("EditorView"));
    using P = PanelId;
    // The servo kind, above the fields. Made first, so that Tab reaches the
    // two buttons where they stand: after the port and board row, before
    // the fields.
    int radio_x = layout::ColumnX[0] + layout::EditOffset;
    for (RadioButton* r : editor_.radios) {
        auto* w = new QRadioButton(qs(r->caption), work_panel_);
        w->setObjectName(QString::fromUtf8(r->name));
        w->setAutoExclusive(false);  // the model keeps the two in step
        w->setChecked(r->checked);
        w->setGeometry(radio_x, layout::RadioRowY, 140, layout::RowHeight);
        radio_x += 150;
        connect(w, &QRadioButton::clicked, this, [this, r] {
            click(*r);
            refresh();
        });
        radios_.push_back({r, w});
    }

    // Work panel, left column.
    make_field(0, 0, P::Work, "DBLabel", "DBEdit", "DBUpDown", "StaticText6", "Edit1");
    make_field(0, 1, P::Work, "MDLabel", "MDEdit", "MDUpDown", "StaticText5", "");
    make_field(0, 2, P::Work, "BTLabel", "BTEdit", "BTUpDown", "StaticText1", "");
    make_list(0, 3, P::Work, "STLabel", "STBox");
    make_list(0, 4, P::Work, "RSTLabel", "RSTBox");
    make_field(0, 5, P::Work, "poslLabel", "poslEdit", "poslUpDown", "", "");
    // Work panel, right column: the pulse limits around neutral, then the
    // uncontrolled-signal settings.
    make_field(1, 0, P::Work, "SRULabel", "SRUEdit", "SRUUpDown", "StaticText2", "");
    make_field(1, 1, P::Work, "NeuLabel", "NeuEdit", "NeuUpDown", "StaticText4", "");
    make_field(1, 2, P::Work, "SRLLabel", "SRLEdit", "SRLUpDown", "StaticText3", "");
    make_field(1, 3, P::Work, "unconposLabel", "unconposEdit", "unconposUpDown", "StaticText7", "");
    make_field(1, 4, P::Work, "uncontimeLabel", "uncontimeEdit", "uncontimeUpDown", "StaticText8", "Edit2");
    make_field(1, 5, P::Work, "poshLabel", "poshEdit", "poshUpDown", "", "");
    // The speed row, placed by place_bottom_rows.
    make_field(0, 0, P::Work, "spdLabel", "spdEdit", "spdUpDown", "StaticText13", "");
    speed_row_ = {labels_.back().widget, edits_.back().widget, spinners_.back().widget};

    // Check boxes: the work panel's row near the bottom, and the hidden
    // panel's protection switches.
    int slot = 0;
    for (CheckBox* c : editor_.checks) {
        if (c->panel != P::Work) continue;
        QCheckBox* w = make_check(*c, QPoint(CheckRowX[slot], 0));
        w->resize(CheckRowWidth[slot], 20);
        ++slot;
    }
    const int super_check_x = layout::ColumnX[1] + layout::EditOffset - 100;
    make_check(editor_.prot1enCheck, QPoint(super_check_x, row_y(P::Super, 3)));
    make_check(editor_.prot1_cancleCheck, QPoint(super_check_x + 110, row_y(P::Super, 3)));
    make_check(editor_.prot2enCheck, QPoint(super_check_x, row_y(P::Super, 4)));
    make_check(editor_.prot2_cancleCheck, QPoint(super_check_x + 110, row_y(P::Super, 4)));

    // The hidden panel's parameters.
    make_field(0, 0, P::Super, "prot1_timeLabel", "prot1_timeEdit", "prot1_timeUpDown", "StaticText9",
               "Edit3");
    make_field(0, 1, P::Super, "prot1_pwmLabel", "prot1_pwmEdit", "prot1_pwmUpDown", "StaticText11", "");
    make_field(0, 2, P::Super, "pot_smp_valueLabel", "pot_sam_timesEdit", "pot_sam_timesUpDown", "", "");
    make_list(0, 3, P::Super, "pot_err_valueLabel", "prot_pot_errBox");
    make_list(0, 4, P::Super, "prot_pwm_errLabel", "prot_pwm_errBox");
    make_field(1, 0, P::Super, "prot2_timeLabel", "prot2_timeEdit", "prot2_timeUpDown", "StaticText10",
               "Edit4");
    make_field(1, 1, P::Super, "prot2_pwmLabel", "prot2_pwmEdit", "prot2_pwmUpDown", "StaticText12", "");

    editor_.on_focus_request = [this](Edit& e) {
        if (ModelLineEdit* w = edit_widget(e)) w->setFocus(Qt::OtherFocusReason);
    };
    refresh();
}

EditorView::~EditorView() {
    // The model outlives the window; its one hook back into the view goes.
    editor_.on_focus_request = nullptr;
}

QWidget* EditorView::panel_of(PanelId panel) const {
    return panel == PanelId::Work ? work_panel_ : super_panel_;
}

ModelLineEdit* EditorView::make_edit(Edit& model, QRect place) {
    auto* w = new ModelLineEdit(panel_of(model.panel));
    w->setObjectName(QString::fromUtf8(model.name));
    w->setGeometry(place);
    w->setText(qs(model.text));
    Edit* const m = &model;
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
    connect(w, &ModelLineEdit::arrowKey, this, [this, m](int key, bool pressed) {
        int code = key;
        if (pressed)
            key_down(*m, code);
        else
            key_up(*m, code);
        refresh();
    });
    edits_.push_back({m, w});
    return w;
}

void EditorView::make_field(int column, int row, PanelId panel, std::string_view label, std::string_view edit,
                            std::string_view spinner, std::string_view unit, std::string_view tenths) {
    const int x = layout::ColumnX[column];
    const int y = row_y(panel, row);
    const QRect edit_place(x + layout::EditOffset, y, layout::EditWidth, layout::RowHeight);

    Label* l = find_label(editor_, label);
    auto* lw = new QLabel(qs(l->caption), panel_of(panel));
    lw->setObjectName(QString::fromUtf8(l->name));
    lw->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lw->setGeometry(x, y, layout::LabelWidth, layout::RowHeight);
    labels_.push_back({l, lw});

    // A tenths edit lies under the visible one (or is hidden there), so it
    // is made first and stays below it; it never takes the focus.
    if (!tenths.empty()) make_edit(*find_edit(editor_, tenths), edit_place)->setFocusPolicy(Qt::NoFocus);
    ModelLineEdit* ew = make_edit(*find_edit(editor_, edit), edit_place);

    Spinner* s = find_spinner(editor_, spinner);
    auto* sw = new UpDownArrows(panel_of(panel));
    sw->setObjectName(QString::fromUtf8(s->name));
    sw->setGeometry(edit_place.right() + 1, y, layout::ArrowsWidth, layout::RowHeight);
    connect(sw, &UpDownArrows::stepped, this, [this, s](int direction) {
        user_step(*s, direction);
        refresh();
    });
    spinners_.push_back({s, sw});

    if (!unit.empty()) {
        UnitLabel* u = find_unit_label(editor_, unit);
        auto* uw = new ClickLabel(panel_of(panel));
        uw->setObjectName(QString::fromUtf8(u->name));
        uw->setText(qs(u->caption));
        uw->setCursor(Qt::ArrowCursor);
        connect(uw, &ClickLabel::clicked, this, [this, u] {
            if (u->on_click) {
                auto handler = u->on_click;
                handler();
            }
            refresh();
        });
        units_.push_back({u, uw, ew});
        place_unit(units_.back());
    }
}

void EditorView::make_list(int column, int row, PanelId panel, std::string_view label,
                           std::string_view list) {
    const int x = layout::ColumnX[column];
    const int y = row_y(panel, row);
    Label* l = find_label(editor_, label);
    auto* lw = new QLabel(qs(l->caption), panel_of(panel));
    lw->setObjectName(QString::fromUtf8(l->name));
    lw->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lw->setGeometry(x, y, layout::LabelWidth, layout::RowHeight);
    labels_.push_back({l, lw});

    ListBox* m = find_list(editor_, list);
    auto* w = new QComboBox(panel_of(panel));
    w->setObjectName(QString::fromUtf8(m->name));
    for (const std::string& item : m->items) w->addItem(qs(item));
    w->setCurrentIndex(m->index);
    w->setGeometry(x + layout::EditOffset, y, layout::EditWidth + layout::ArrowsWidth, layout::RowHeight);
    connect(w, &QComboBox::currentIndexChanged, this, [this, m](int index) {
        m->index = index;
        refresh();
    });
    lists_.push_back({m, w});
}

QCheckBox* EditorView::make_check(CheckBox& model, QPoint at) {
    auto* w = new QCheckBox(qs(model.caption), panel_of(model.panel));
    w->setObjectName(QString::fromUtf8(model.name));
    w->setChecked(model.checked);
    w->move(at);
    w->resize(105, 20);
    CheckBox* const m = &model;
    connect(w, &QCheckBox::toggled, this, [this, m](bool checked) {
        m->checked = checked;
        refresh();
    });
    checks_.push_back({m, w});
    return w;
}

void EditorView::place_unit(UnitView& unit) {
    const QRect host = unit.host->geometry();
    const int width = unit.widget->fontMetrics().horizontalAdvance(unit.widget->text()) + 2;
    unit.widget->setGeometry(host.right() - 3 - width, host.top() + 2, width, host.height() - 4);
    unit.widget->raise();
    unit.host->setTextMargins(0, 0, width + 2, 0);
}

ModelLineEdit* EditorView::edit_widget(const Edit& model) const {
    for (const EditView& e : edits_)
        if (e.model == &model) return e.widget;
    return nullptr;
}

void EditorView::place_bottom_rows(int panel_height) {
    const int speed_y = panel_height - layout::SpeedRowFromBottom;
    for (QWidget* w : speed_row_) w->move(w->x(), speed_y);
    for (UnitView& u : units_)
        if (u.model == &editor_.StaticText13) place_unit(u);
    const int check_y = panel_height - layout::CheckRowFromBottom;
    for (CheckView& c : checks_)
        if (c.model->panel == PanelId::Work) c.widget->move(c.widget->x(), check_y);
}

QWidget* EditorView::widget(std::string_view name) const {
    auto named = [name](const QWidget* w) {
        return w->objectName() == QLatin1String(name.data(), qsizetype(name.size()));
    };
    for (const auto& v : edits_)
        if (named(v.widget)) return v.widget;
    for (const auto& v : spinners_)
        if (named(v.widget)) return v.widget;
    for (const auto& v : labels_)
        if (named(v.widget)) return v.widget;
    for (const auto& v : units_)
        if (named(v.widget)) return v.widget;
    for (const auto& v : lists_)
        if (named(v.widget)) return v.widget;
    for (const auto& v : checks_)
        if (named(v.widget)) return v.widget;
    for (const auto& v : radios_)
        if (named(v.widget)) return v.widget;
    return nullptr;
}

bool EditorView::owns(const QObject* obj) const {
    const auto* w = qobject_cast<const QWidget*>(obj);
    return w != nullptr && !w->objectName().isEmpty() && widget(w->objectName().toStdString()) == w;
}

void EditorView::set_visible(QWidget* widget, bool visible) {
    if (widget->isHidden() != visible) return;
    widget->setHidden(!visible);
    ++writes_;
}

namespace {

// A check box or radio button: caption and checked flag from the model, the
// flag written without feeding back into the model.
template <class View>
void refresh_button(View& v, long& writes) {
    const QString caption = QString::fromStdString(v.model->caption);
    if (v.widget->text() != caption) {
        v.widget->setText(caption);
        ++writes;
    }
    if (v.widget->isChecked() != v.model->checked) {
        const QSignalBlocker block(v.widget);
        v.widget->setChecked(v.model->checked);
        ++writes;
    }
}

}  // namespace

void EditorView::refresh() {
    for (EditView& e : edits_) {
        const QString text = qs(e.model->text);
        if (e.widget->text() != text) {
            const QSignalBlocker block(e.widget);
            e.widget->setText(text);
            ++writes_;
        }
        if (e.widget->red() != e.model->red) {
            e.widget->set_red(e.model->red);
            ++writes_;
        }
        set_visible(e.widget, e.model->visible);
    }
    for (SpinnerView& s : spinners_) set_visible(s.widget, s.model->visible);
    for (LabelView& l : labels_) {
        const QString caption = qs(l.model->caption);
        if (l.widget->text() != caption) {
            l.widget->setText(caption);
            ++writes_;
        }
        set_visible(l.widget, l.model->visible);
    }
    for (UnitView& u : units_) {
        const QString caption = qs(u.model->caption);
        if (u.widget->text() != caption) {
            u.widget->setText(caption);
            place_unit(u);
            ++writes_;
        }
        set_visible(u.widget, u.model->visible);
    }
    for (ListView& l : lists_) {
        const int index = (l.model->index >= 0 && l.model->index < l.widget->count()) ? l.model->index : -1;
        if (l.widget->currentIndex() != index) {
            const QSignalBlocker block(l.widget);
            l.widget->setCurrentIndex(index);
            ++writes_;
        }
        set_visible(l.widget, l.model->visible);
    }
    for (CheckView& c : checks_) {
        refresh_button(c, writes_);
        set_visible(c.widget, c.model->visible);
    }
    for (RadioView& r : radios_) {
        refresh_button(r, writes_);
        set_visible(r.widget, r.model->visible);
    }
    set_visible(super_panel_, editor_.SuperPanel_visible);
}

}  // namespace kelvo::ui
