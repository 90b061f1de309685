// The port box's open list marks the COM numbers with a device behind them
// ("COM3 — CP2102 USB to UART Bridge Controller"), while each row's own text
// stays "COMn": the closed box, the row order and the stored port_row are
// those of the plain COM1 to COM8 list.
#pragma once

#include <QString>
#include <vector>

class QComboBox;

namespace kelvo::ui {

// Makes the open list show each row's marked text (set by mark_port_rows)
// in place of its own.
void show_marked_port_rows(QComboBox* box);

// Row i of the open list shows marks[i] ("" shows the row's own text); the
// list grows wide enough for the longest. Only rows whose mark changed are
// touched.
void mark_port_rows(QComboBox* box, const std::vector<QString>& marks);

// What row row's open list shows.
QString marked_port_row(const QComboBox* box, int row);

}  // namespace kelvo::ui
