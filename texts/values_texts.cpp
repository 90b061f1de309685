/*
 * Turns the fault recorded in a checked assignment or a values file into one English line, and
 * into an empty string when there is no fault. Each public function switches on the fault and puts
 * the record's own details into the sentence, through small helpers that quote a text, join a
 * list's items or name a JSON kind. The functions keep no state and change none of their
 * arguments; the editor is only read, for the items of one list.
 */
#include "texts/values_texts.h"

#include "editor/editor.h"

namespace kelvo {

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The space depends on what has been collected so far, not on the position, so the result never
// starts with a separator of its own: N and Y give "N Y", an empty list gives "".
std::string item_list(const ListBox& list) {
    std::string out;
    for (const std::string& item : list.items) {
        if (!out.empty()) out += ' ';
        out += item;
    }
    return out;
}

const char* kind_words(JsonKind kind) {
    switch (kind) {
        case JsonKind::Null: return "null";
        case JsonKind::Object: return "an object";
        case JsonKind::List: return "a list";
        case JsonKind::Text: return "a text";
        case JsonKind::TrueOrFalse: return "true or false";
        case JsonKind::Number: return "a number";
        case JsonKind::Binary: return "binary data";
        // Other leaves the switch and shares the fallback below, so the sentence then ends in "not
        // nothing".
        case JsonKind::Other: break;
    }
    return "nothing";
}

const char* takes_words(ValueTakes takes) {
    switch (takes) {
        case ValueTakes::ServoOrGyro: return "\"servo\" or \"gyro\"";
        case ValueTakes::NumberOrText: return "a number or a text";
        case ValueTakes::TrueOrFalse: return "true or false";
    }
    return "a number or a text";
}

}  // namespace

std::string assignment_fault_text(const AssignmentCheck& check, const Editor& ed) {
    // The field may be null, for instance when no field matched; the name then falls back to ""
    // instead of being read through the pointer.
    const FieldControl* f = check.assignment.field;
    const std::string field = f != nullptr ? f->field : "";
    switch (check.fault) {
        case AssignmentFault::None: return {};
        case AssignmentFault::NotAnAssignment: return "not a FIELD=VALUE assignment: " + quoted(check.text);
        case AssignmentFault::UnknownField: return "unknown field " + quoted(check.text);
        case AssignmentFault::NotAKind: return field + " takes servo or gyro, not " + quoted(check.text);
        case AssignmentFault::NoSuchItem: {
            // The list is a pointer to a member of Editor, so the items come from this editor as
            // it is now. A field without a list gives "(items: )".
            const std::string items = f != nullptr && f->list != nullptr ? item_list(ed.*f->list) : "";
            return field + " has no item " + quoted(check.text) + " (items: " + items + ")";
        }
        case AssignmentFault::NotACheck: return field + " takes 0 or 1, not " + quoted(check.text);
    }
    return {};
}

std::string values_fault_text(const ValuesRead& read) {
    switch (read.fault) {
        case ValuesFault::None: return {};
        case ValuesFault::NotJson: {
            const std::string at =
                "at line " + std::to_string(read.line) + ", column " + std::to_string(read.column);
            switch (read.json_error) {
                case JsonError::EndsEarly:
                    return "not valid JSON: the text ends " + at + " before the JSON does";
                case JsonError::NumberOutOfRange: {
                    // A number of thousands of digits is named by its first ones.
                    std::string number = read.detail;
                    // The detail can be shorter than the number in the file; only then is the full
                    // length added. With 20 characters kept of 5000, the line shows those 20 and
                    // "... (5000 characters)".
                    if (read.detail.size() < read.token_length)
                        number += "... (" + std::to_string(read.token_length) + " characters)";
                    return "not valid JSON: the number " + number + " " + at + " is out of range";
                }
                case JsonError::Unexpected: break;
            }
            return "not valid JSON: unexpected " + quoted(read.detail) + " " + at;
        }
        case ValuesFault::NotAnObject: return "the JSON is no object";
        case ValuesFault::WrongValue:
            return read.where + " takes " + takes_words(read.takes) + ", not " + kind_words(read.got);
        case ValuesFault::FieldsNotAnObject:
            // The first piece is made a std::string because two plain C strings cannot be joined
            // with +.
            return std::string("fields holds an object of FIELD: VALUE, not ") + kind_words(read.got);
        case ValuesFault::UnknownKey:
            return "unknown key " + quoted(read.where) + " (the object holds servo_kind, fields and bytes)";
        case ValuesFault::DuplicateKey: return "the key " + quoted(read.where) + " is given twice";
    }
    return {};
}

}  // namespace kelvo
