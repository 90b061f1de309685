// What the command line says about a FIELD=VALUE that cannot be applied
// and a values file that cannot be read: one line each, in English (the
// window never takes either).
#pragma once

#include <string>

#include "editor/field_values.h"
#include "files/values_file.h"

namespace kelvo {

struct Editor;

// "unknown field 'x'", "lock has no item 'Q' (items: N Y)", ...; the list's
// items are ed's. "" for an assignment that can be applied.
std::string assignment_fault_text(const AssignmentCheck& check, const Editor& ed);

// "not valid JSON: ...", "fields.lock takes a number or a text, not true or
// false", ...; "" for a file that was read.
std::string values_fault_text(const ValuesRead& read);

}  // namespace kelvo
