// The editor model's controls as widgets, and the thin binding between them.
//
// The model is the source of truth. Every user action on a widget becomes
// one model operation (a text change, enter/leave, a key, a spinner step, a
// click, a list or check change); after each one refresh() compares every
// widget with its model control and updates, with the widget's signals
// blocked, only those that differ, so no update ever feeds back.
//
// The view is the receiver of every widget signal it handles, so none of
// them can reach it once it is gone, even while the widgets themselves are
// still being taken down.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>
#include <string_view>
#include <vector>

#include "editor/editor.h"
#include "editor/fields.h"
#include "ui/accessibility.h"
#include "ui/widgets.h"
#include "ui/window_scale.h"

namespace kelvo::ui {

class EditorView : public QObject {
    Q_OBJECT

public:
    // Creates the widgets of every field of the editor's field list, on
    // main_panel or extended_panel as the field's place says, each named
    // after its model control, placed at scale. parent only makes the view
    // findable; whoever creates it deletes it.
    EditorView(Editor& editor, QWidget* main_panel, QWidget* extended_panel, QObject* parent = nullptr,
               WindowScale scale = {});
    ~EditorView() override;

    // Brings every widget in line with the model; touches only widgets
    // whose value differs. What assistive technology is told follows the
    // captions, in the language set last.
    void refresh();
    // The language of what assistive technology is told (0 Chinese, any
    // other English); the captions come from the model. Chinese at first,
    // as the designed captions are.
    void set_language(int language) { language_ = language; }

    // Places the rows kept near the main panel's bottom edge (the speed row
    // and the check boxes) for a panel of the given height.
    void place_bottom_rows(int panel_height);

    // The widget of a model control (by control name), or nullptr.
    QWidget* widget(std::string_view name) const;
    // Whether obj is one of the widgets this view made for the model.
    bool owns(const QObject* obj) const;

    // How many widget properties refresh() has written so far (texts,
    // captions, flags, indexes, visibility, colour); what assistive
    // technology is told is not counted.
    long widget_writes() const { return writes_; }

private:
    // One field's widgets; those of controls the field does not have are
    // null.
    struct FieldWidgets {
        const FieldControl* field;
        QLabel* label = nullptr;
        ModelLineEdit* tenths = nullptr;
        ModelLineEdit* edit = nullptr;
        UpDownArrows* spinner = nullptr;
        ClickLabel* unit = nullptr;
        NamedComboBox* list = nullptr;
        QCheckBox* check = nullptr;
        KindButton* ordinary = nullptr;
        KindButton* gyro = nullptr;

        // Every widget of the field, null ones left out.
        std::vector<QWidget*> all() const;
    };

    QWidget* panel_of(PanelId panel) const;
    void make_kind_buttons(FieldWidgets& row);
    void make_edit_row(FieldWidgets& row);
    void make_list_row(FieldWidgets& row);
    void make_check(FieldWidgets& row);
    KindButton* make_radio(RadioButton& model, int x);
    QLabel* make_label(const FieldControl& f, int x, int y);
    ModelLineEdit* make_edit(Edit& model, QRect place);
    void place_unit(ClickLabel* unit, ModelLineEdit* host);
    void refresh_row(FieldWidgets& row);
    // The names and descriptions assistive technology reads for the row,
    // from its captions, and its spinner's value and range.
    void refresh_accessible(FieldWidgets& row);
    ModelLineEdit* edit_widget(const Edit& model) const;
    void set_visible(QWidget* widget, bool visible);

    Editor& editor_;
    WindowScale scale_;
    QWidget* main_panel_;
    QWidget* extended_panel_;
    std::vector<FieldWidgets> rows_;  // one per field, in the order they were made
    long writes_ = 0;
    int language_ = 0;
};

// Where the editor's controls sit, in designed pixels: two columns of rows, a
// label right-aligned before each edit, the spinner's arrows right of it.
namespace layout {
constexpr int ColumnX[2] = {24, 350};
constexpr int LabelWidth = 176;
constexpr int EditOffset = 180;  // from the column's left edge
constexpr int EditWidth = 72;
constexpr int RowHeight = 22;
constexpr int ArrowsWidth = 16;
constexpr int FirstRowY = 62;
constexpr int RowPitch = 28;
constexpr int RadioRowY = 36;
constexpr int SuperFirstRowY = 8;  // the extended panel's first row
// The rows kept near the bottom, as distances from the panel's bottom edge.
constexpr int SpeedRowFromBottom = 112;
constexpr int CheckRowFromBottom = 84;
}  // namespace layout

}  // namespace kelvo::ui
