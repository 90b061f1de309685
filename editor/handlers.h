// The editor's input coupling and its servo-kind switch.
//
// bind_handlers attaches every change, exit, key and click handler to its
// control; the Editor constructor calls it. The handlers keep each visible
// edit, its spinner and its hidden tenths edit in step, pull values back into
// range, and mark pulse limits on the wrong side of neutral in red.
#pragma once

namespace kelvo {

struct Edit;
struct Editor;

void bind_handlers(Editor& ed);

// The servo-kind switch, run by a click on either kind button: when the
// checked button names the other kind, the ranges are rescaled and the
// kind-dependent values converted exactly (halved to gyro, to the gyro's
// nearest step, doubled to ordinary), then held inside the new kind's
// ranges. A field that still holds what the last switch left gets its value
// from before that switch back (Editor::last_switch), so a switch there and
// back with no edit in between gives every value back as it was.
void switch_servo_kind(Editor& ed);

// A field was committed (editor/commit.h): what follows its committed value
// catches up, the pulse limits' ranges with the neutral.
void committed(Editor& ed, const Edit& e);

// Extended-precision helper shared by the handlers and the codec.
long double round_to_tenth(long double x);  // RNE(x * 10) * 0.1

}  // namespace kelvo
