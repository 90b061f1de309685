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
#include "ui/widgets.h"

namespace kelvo::ui {

class EditorView : public QObject {
    Q_OBJECT

public:
    // Creates a widget for every model control, on work_panel or
    // super_panel as the control's panel says, named after the control.
    // parent only makes the view findable; whoever creates it deletes it.
    EditorView(Editor& editor, QWidget* work_panel, QWidget* super_panel, QObject* parent = nullptr);
    ~EditorView() override;

    // Brings every widget in line with the model; touches only widgets
    // whose value differs.
    void refresh();

    // Places the rows kept near the work panel's bottom edge (the speed row
    // and the check boxes) for a panel of the given height.
    void place_bottom_rows(int panel_height);

    // The widget of a model control (by control name), or nullptr.
    QWidget* widget(std::string_view name) const;
    // Whether obj is one of the widgets this view made for the model.
    bool owns(const QObject* obj) const;

    // How many widget properties refresh() has written so far (texts,
    // captions, flags, indexes, visibility, colour).
    long widget_writes() const { return writes_; }

private:
    struct EditView {
        Edit* model;
        ModelLineEdit* widget;
    };
    struct SpinnerView {
        Spinner* model;
        UpDownArrows* widget;
    };
    struct LabelView {
        Label* model;
        QLabel* widget;
    };
    struct UnitView {
        UnitLabel* model;
        ClickLabel* widget;
        ModelLineEdit* host;  // the edit whose right end it sits in
    };
    struct ListView {
        ListBox* model;
        QComboBox* widget;
    };
    struct CheckView {
        CheckBox* model;
        QCheckBox* widget;
    };
    struct RadioView {
        RadioButton* model;
        QRadioButton* widget;
    };

    QWidget* panel_of(PanelId panel) const;
    ModelLineEdit* make_edit(Edit& model, QRect place);
    void make_field(int column, int row, PanelId panel, std::string_view label, std::string_view edit,
                    std::string_view spinner, std::string_view unit, std::string_view tenths);
    void make_list(int column, int row, PanelId panel, std::string_view label, std::string_view list);
    QCheckBox* make_check(CheckBox& model, QPoint at);
    void place_unit(UnitView& unit);
    ModelLineEdit* edit_widget(const Edit& model) const;
    void set_visible(QWidget* widget, bool visible);

    Editor& editor_;
    QWidget* work_panel_;
    QWidget* super_panel_;
    std::vector<EditView> edits_;
    std::vector<SpinnerView> spinners_;
    std::vector<LabelView> labels_;
    std::vector<UnitView> units_;
    std::vector<ListView> lists_;
    std::vector<CheckView> checks_;
    std::vector<RadioView> radios_;
    std::vector<QWidget*> speed_row_;  // spdLabel, spdEdit, spdUpDown
    long writes_ = 0;
};

// Where the editor's controls sit: two columns of rows, a label right-aligned
// before each edit, the spinner's arrows right of it.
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
constexpr int SuperFirstRowY = 8;
// The rows kept near the bottom, as distances from the panel's bottom edge.
constexpr int SpeedRowFromBottom = 112;
constexpr int CheckRowFromBottom = 84;
}  // namespace layout

}  // namespace kelvo::ui
