// The captions the controls are made with, before a language is applied,
// keyed by control name: the editor's controls and the window's own. They
// read the same in both languages. A control with a text-table row shows its
// row's text once the language is applied; one without keeps its designed
// caption in both languages ("vpcom：", "SPD(0-100)：", "μs").
#pragma once

#include <string>
#include <string_view>

#include "texts/text_row.h"

namespace kelvo {

struct Editor;

// The designed caption of the control named name; "" for a control made
// without one.
std::string designed_caption(std::string_view name);

// Gives every editor control that shows a caption (labels, unit marks, check
// boxes, the kind buttons) its designed caption. The editor is made without
// words; whoever makes one that is shown gives it these first.
void give_designed_captions(Editor& ed);

}  // namespace kelvo
