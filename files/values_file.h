// A servo's settings as text, both ways: the values the window shows as a
// JSON object (kelvo-cli show --json), and a values file read back into
// FIELD=VALUE assignments (kelvo-cli encode --values), either that JSON or
// the FIELD=VALUE lines that show prints.
//
// The JSON is one object:
//
//   { "servo_kind": "servo",
//     "fields": { "max_duty": 82, "boost": 1000, "stretch": "4",
//                 "Soft_Start": false, "dead_band": 6.0, ..., "spd": 0 },
//     "bytes": "00D1D14C..." }
//
// fields holds every field but the kind, in the order show lists them: an
// edit's value as a number (its text when that is no plain number), a
// list's item text (null when no item is selected), a check box as true or
// false. bytes is the block itself, 64 hex digits, for the reader: a values
// file sets fields, never bytes, so encode leaves it aside.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/file_problem.h"
#include "editor/config_block.h"

namespace kelvo {

struct Editor;

// The editor's values and the block as the JSON object above, indented by
// two, ending in a newline.
std::string values_json(const Editor& ed, const ConfigBlock& block);

// The text of a values file at path, at most limit + 1 bytes of it (so that
// the caller can tell it was longer). Like every other input, anything but
// a regular file (a folder, a FIFO with no writer) is refused before it is
// read, and never waited on. Every problem is one of reading (Read).
FileResult read_values_text(const std::string& path, size_t limit, std::string& content);

// One FIELD=VALUE of a values file and where it stands: the line of a text
// file (from 1), or the key of a JSON file ("fields.neutral").
struct ValueEntry {
    std::string text;
    std::string where;
};

// What a JSON value is, for a value of the wrong kind.
enum class JsonKind : uint8_t { Null, Object, List, Text, TrueOrFalse, Number, Binary, Other };

// What a field's value may be in JSON.
enum class ValueTakes : uint8_t {
    ServoOrGyro,  // servo_kind: "servo" or "gyro"
    NumberOrText,
    TrueOrFalse,  // a check box
};

// Why a values file cannot be used (texts/values_texts.h says it).
enum class ValuesFault : uint8_t {
    None,
    NotJson,            // json_error, at line and column, with what was read there
    NotAnObject,        // the JSON is no object
    WrongValue,         // the value at where is a got where takes is wanted
    FieldsNotAnObject,  // "fields" holds a got
    UnknownKey,         // where: a key of the object other than servo_kind, fields and bytes
    DuplicateKey,       // where: a key its object holds twice ("fields.neutral")
};

// What is wrong with a text that is no JSON.
enum class JsonError : uint8_t {
    Unexpected,        // detail: the character where the parser stopped
    EndsEarly,         // the text ends before the JSON does
    NumberOutOfRange,  // detail: the number's first characters; token_length: all of them
};

struct ValuesRead {
    bool ok = false;
    // When not ok: what is wrong and where.
    ValuesFault fault = ValuesFault::None;
    std::string where;  // the key ("servo_kind", "fields.neutral")
    // NotJson: what is wrong and where (from 1; the column in characters),
    // the character there or the first characters (at most 20) of a number,
    // of token_length characters in all.
    JsonError json_error = JsonError::Unexpected;
    int line = 0;
    int column = 0;
    std::string detail;
    size_t token_length = 0;
    ValueTakes takes = ValueTakes::NumberOrText;
    JsonKind got = JsonKind::Other;
    std::vector<ValueEntry> entries;
};

// Reads the content of a values file, after a UTF-8 byte-order mark if it
// starts with one. JSON when its first character other than a space or a
// line break is '{' (each key at most once in its object); then servo_kind
// comes first and the
// fields follow in the file's order, a number as the shortest text that
// reads back as it (12.5, 1500, 6.0), true and false as 1 and 0 for a check
// box only,
// null as no item for a list only. Otherwise one FIELD=VALUE a line, taken
// as it stands but for a closing carriage return; blank lines and lines
// starting with '#' are skipped. Whether the fields and values exist is for
// check_assignment to say.
ValuesRead parse_values(std::string_view content);

// The values file for ed's fields (what show prints) read back into a fresh
// editor as encode --values does, each assignment listed; encoded.
ConfigBlock encode_listing(const Editor& shown);

// The block fields (reserved runs included) whose bits differ between two
// blocks, in block order: what a block lost on its way through its values.
std::vector<const FieldDef*> fields_that_differ(const ConfigBlock& a, const ConfigBlock& b);

// "byte 0 (reserved_0_0), bytes 10-11 (neutral), byte 29 (adapter_id)"
// for those fields.
std::string describe_fields(const std::vector<const FieldDef*>& fields);

// 64 upper-case hex digits, byte 0 first.
std::string block_hex(const ConfigBlock& block);

}  // namespace kelvo
