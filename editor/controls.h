// The editor's control kinds, as plain data with the behaviour the editor's
// operations rely on. No windowing toolkit: a front end mirrors these.
//
// Change handlers run synchronously inside the setter that changed the text,
// so handlers nest. All of it lives on one thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// The keys an edit's key handlers see: the arrows that step a spinner.
// A handler swallows a key by setting it to None.
enum class EditKey { None, Up, Down };

// The panel a control sits on: the main panel, or the extended panel of the
// protection settings inside it (hidden from start-up on).
enum class PanelId { Main, Extended };

struct Spinner;

struct Edit {
    const char* name = "";
    std::string text{};
    bool visible = true;
    PanelId panel = PanelId::Main;
    // Font: false = the parent's font, true = red (a pulse limit on the
    // wrong side of neutral).
    bool red = false;
    // The spinner whose associated edit this is, if any: Up and Down keys
    // that reach this edit step it.
    Spinner* spinner = nullptr;

    // While the user's own change of the text is being handled, nothing may
    // rewrite it: what the user types stays under the cursor, and the
    // handlers' other effects (the spinner, the tenths edit) still happen.
    bool guarded = false;
    // The user has changed the text since code last set it; before_input is
    // the text it held then, the last valid value a commit falls back on.
    bool edited = false;
    std::string before_input{};

    std::function<void()> on_change{};
    std::function<void()> on_exit{};
    // Key handlers receive the key and may swallow it by setting it to None.
    std::function<void(EditKey& key)> on_key_down{};
    std::function<void(EditKey& key)> on_key_up{};
};

// Code sets the text: replaces it and runs the change handler, at once, only
// when the text really differs. Does nothing while the user's own change of
// this edit is being handled (see guarded).
void set_text(Edit& e, std::string_view text);

// The user changes the text (a keystroke, a paste): replaced as by set_text,
// but the change handler cannot rewrite this edit meanwhile.
void input_text(Edit& e, std::string_view text);

// Sets the text with the edit's change handler detached, so that the write
// runs no handler.
void set_text_detached(Edit& e, std::string_view text);

// A key delivered to the edit: its key handler first, then, if the key is
// still Up or Down, a user step of the associated spinner.
void key_down(Edit& e, EditKey& key);
void key_up(Edit& e, EditKey& key);

struct Spinner {
    const char* name = "";
    int min = 0;
    int max = 0;
    int step = 1;  // what one arrow click adds or takes away
    int position = 0;
    Edit* edit = nullptr;  // the associated edit (not owned)
    bool visible = true;
    PanelId panel = PanelId::Main;
};

// Parses the associated edit's text; a whole number within [min, max]
// becomes the position. Returns the position.
int query(Spinner& s);

// Nothing when v equals query(s); otherwise position := v clamped to
// [min, max] and the edit's text := its decimal text.
void set_position(Spinner& s, int v);

// A click on an arrow: query, then position +- step clamped, writing the
// edit's text. direction > 0 steps up.
void user_step(Spinner& s, int direction);

struct ListBox {
    const char* name = "";
    std::vector<std::string> items{};
    int index = -1;  // -1 = no item selected
    bool visible = true;
    PanelId panel = PanelId::Main;
};

// The selected item's text, empty when no item is selected.
std::string selected_text(const ListBox& l);

struct CheckBox {
    const char* name = "";
    std::string caption{};
    bool checked = false;
    bool visible = true;
    PanelId panel = PanelId::Main;
};

struct RadioButton {
    const char* name = "";
    std::string caption{};
    bool checked = false;
    RadioButton* sibling = nullptr;  // the other button of the group
    bool visible = true;
    std::function<void()> on_click{};
};

// Checking a button that was unchecked unchecks its sibling and then runs
// its click handler; unchecking runs nothing.
void set_checked(RadioButton& r, bool checked);

// A user's click: checks the button (and unchecks the other), then runs the
// click handler, also when it was already checked.
void click(RadioButton& r);

struct UnitLabel {
    const char* name = "";
    std::string caption{};
    Edit* field = nullptr;  // the edit whose box it sits in (not owned)
    bool visible = true;
    PanelId panel = PanelId::Main;
    std::function<void()> on_click{};
};

// A caption label; the range labels among them carry the range of their
// field's spinner between the first "(" and the first ")".
struct Label {
    const char* name = "";
    std::string caption{};
    bool visible = true;
    PanelId panel = PanelId::Main;
};

}  // namespace kelvo
