#include "files/values_file.h"
#include "texts/values_texts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "editor/codec.h"
#include "editor/editor.h"
#include "editor/field_values.h"
#include "editor/numtext.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_shows.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kelvo {
namespace {

using Json = nlohmann::ordered_json;

std::string listing(const Editor& ed) {
    std::string out;
    for (const FieldLine& l : field_lines(ed)) out += l.field + "=" + l.value + "\n";
    return out;
}

// A values file read and applied to a fresh editor as encode --values does;
// a test failure when any line is refused.
ConfigBlock encode_values(const std::string& content) {
    Editor ed;
    const ValuesRead read = parse_values(content);
    EXPECT_TRUE(read.ok) << values_fault_text(read);
    std::vector<FieldAssignment> list;
    for (const ValueEntry& e : read.entries) {
        AssignmentCheck check = check_assignment(ed, e.text);
        EXPECT_TRUE(check.ok) << e.where << ": " << assignment_fault_text(check, ed);
        check.assignment.listed = true;
        list.push_back(check.assignment);
    }
    apply_assignments(ed, list);
    ConfigBlock block{};
    EncodeBlock(ed, block);
    return block;
}

std::string hex(const ConfigBlock& b) { return block_hex(b); }

TEST(ValuesJson, TheDefaultsAsOneObject) {
    Editor ed;
    DecodeBlock(ed, ReferenceBlock);
    const Json doc = Json::parse(values_json(ed, ReferenceBlock));
    ASSERT_TRUE(doc.is_object());
    std::vector<std::string> keys;
    for (const auto& [key, value] : doc.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"servo_kind", "fields", "bytes"}));
    EXPECT_EQ(doc["servo_kind"], "servo");
    EXPECT_EQ(doc["bytes"], "00D1D14C022304E2C4940D807102140080800000000000000000000000000000");

    // Every other field, in the listing's order, typed by its control.
    std::vector<std::string> names;
    for (const FieldControl& f : field_controls())
        if (f.kind != FieldControlKind::ServoKind) names.push_back(f.field);
    std::vector<std::string> fields;
    for (const auto& [key, value] : doc["fields"].items()) {
        fields.push_back(key);
        const FieldControl* f = find_field_control(key);
        ASSERT_NE(f, nullptr) << key;
        if (f->kind == FieldControlKind::Edit) {
            EXPECT_TRUE(value.is_number()) << key;
        }
        if (f->kind == FieldControlKind::List) {
            EXPECT_TRUE(value.is_string()) << key;
        }
        if (f->kind == FieldControlKind::Check) {
            EXPECT_TRUE(value.is_boolean()) << key;
        }
    }
    EXPECT_EQ(fields, names);
    // A tenths field keeps its decimal, so the number reads back as the text.
    EXPECT_TRUE(doc["fields"]["dead_band"].is_number_float());
    EXPECT_EQ(doc["fields"]["dead_band"].dump(), "6.0");
    EXPECT_EQ(doc["fields"]["neutral"], 1500);
    EXPECT_EQ(doc["fields"]["stretch"], "4");
    EXPECT_EQ(doc["fields"]["reversion"], false);
}

TEST(ValuesJson, ANoItemListIsNull) {
    ConfigBlock block = ReferenceBlock;
    set_field(block, field::stretch, 7);
    Editor ed;
    DecodeBlock(ed, block);
    const Json doc = Json::parse(values_json(ed, block));
    EXPECT_TRUE(doc["fields"]["stretch"].is_null());
    EXPECT_EQ(encode_values(values_json(ed, block)), block);
}

TEST(ValuesFile, LinesCommentsAndJsonBecomeAssignments) {
    struct Case {
        std::string content;
        std::vector<std::string> texts;
        std::vector<std::string> where;
    };
    const Case cases[] = {
        {"# bench 3\n\nneutral=1520\r\n  # indented comment\nlock=Y",
         {"neutral=1520", "lock=Y"},
         {"line 3", "line 5"}},
        // A value is taken as it stands, spaces and all.
        {"boost= 1500 \n", {"boost= 1500 "}, {"line 1"}},
        {"", {}, {}},
        // servo_kind goes first, wherever the object has it; bytes are left aside.
        {R"( {"bytes": "00", "fields": {"neutral": 760, "dead_band": 2.5, "lock": "Y", "reversion": true,
              "stretch": null, "spd": "42"}, "servo_kind": "gyro"})",
         {"servo_kind=gyro", "neutral=760", "dead_band=2.5", "lock=Y", "reversion=1", "stretch=", "spd=42"},
         {"servo_kind", "fields.neutral", "fields.dead_band", "fields.lock", "fields.reversion",
          "fields.stretch", "fields.spd"}},
        // An unknown field is check_assignment's to refuse, by its name.
        {R"({"fields": {"nosuch": 1}})", {"nosuch=1"}, {"fields.nosuch"}},
        // A UTF-8 byte-order mark ahead of either form is no part of it.
        {"\xEF\xBB\xBFneutral=1520\nlock=Y\n", {"neutral=1520", "lock=Y"}, {"line 1", "line 2"}},
        {"\xEF\xBB\xBF{\"fields\": {\"neutral\": 1520}}", {"neutral=1520"}, {"fields.neutral"}},
        {"\xEF\xBB\xBF", {}, {}},
        // A NUL byte is part of the value.
        {std::string("boost=12\0"
                     "3\n",
                     11),
         {std::string("boost=12\0"
                      "3",
                      10)},
         {"line 1"}},
    };
    for (const Case& c : cases) {
        const ValuesRead r = parse_values(c.content);
        ASSERT_TRUE(r.ok) << c.content << ": " << values_fault_text(r);
        std::vector<std::string> texts, where;
        for (const ValueEntry& e : r.entries) {
            texts.push_back(e.text);
            where.push_back(e.where);
        }
        EXPECT_EQ(texts, c.texts) << c.content;
        EXPECT_EQ(where, c.where) << c.content;
    }
}

// A values file is read whole, up to one byte past the limit so that a
// longer one can be told; a folder or a FIFO is refused unread, never
// waited on.
TEST(ValuesFile, TheTextIsReadWholeAndOnlyFromARegularFile) {
    testing::TempDir dir{"values"};
    const std::string text = (dir / "v.txt").string();
    testing::put(text, "neutral=1520\nlock=Y\n");
    std::string content = "old";
    ASSERT_TRUE(read_values_text(text, 1024, content).ok);
    EXPECT_EQ(content, "neutral=1520\nlock=Y\n");
    ASSERT_TRUE(read_values_text(text, 5, content).ok);
    EXPECT_EQ(content, "neutra") << "the limit and one byte more";

    const FileResult missing = read_values_text((dir / "none.txt").string(), 1024, content);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.problem.step, FileStep::Read);
    EXPECT_EQ(missing.problem.error, ENOENT);

    const FileResult folder = read_values_text(dir.path.string(), 1024, content);
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.problem.error, EISDIR);
#ifndef _WIN32
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const FileResult piped = read_values_text(fifo, 1024, content);
    EXPECT_FALSE(piped.ok);
    EXPECT_EQ(piped.problem.why, FileWhy::NotRegular);
#endif
}

TEST(ValuesFile, JsonNoControlTakesIsRefused) {
    struct Case {
        const char* content;
        const char* reason_part;
    };
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"{\"fields\": [1, 2]}", "fields holds an object"},
        {"{\"field\": {}}", "unknown key 'field'"},
        {"{\"fields\": {\"neutral\": true}}", "fields.neutral takes a number or a text, not true or false"},
        {"{\"fields\": {\"reversion\": null}}", "fields.reversion takes a number or a text, not null"},
        {"{\"fields\": {\"reversion\": [1]}}", "fields.reversion takes true or false, not a list"},
        {"{\"servo_kind\": 1}", "servo_kind takes \"servo\" or \"gyro\", not a number"},
    };
    for (const Case& c : cases) {
        const ValuesRead r = parse_values(c.content);
        EXPECT_FALSE(r.ok) << c.content;
        EXPECT_NE(values_fault_text(r).find(c.reason_part), std::string::npos)
            << c.content << ": " << values_fault_text(r);
    }
}

// A text that is no JSON is named in our own words, with the line and the
// column (in characters) of what could not be read; a number too large for
// any field is named by its first 20 characters however long it is.
TEST(ValuesFile, JsonThatCannotBeReadSaysWhereInItsOwnWords) {
    const std::string huge = "1" + std::string(4999, '0');
    struct Case {
        std::string content;
        std::string says;
    } cases[] = {
        {"{", "not valid JSON: the text ends at line 1, column 2 before the JSON does"},
        {"{\"fields\": {\"neutral\":",
         "not valid JSON: the text ends at line 1, column 23 before the JSON does"},
        {"{\"fields\": {\"neutral\": 15x0}}", "not valid JSON: unexpected 'x' at line 1, column 26"},
        {"{\n  \"fields\": {\n    \"neutral\": 1520,\n  }\n}",
         "not valid JSON: unexpected '}' at line 4, column 3"},
        {"{\"fields\": {\"lock\": \"伺服\x01\"}}", "not valid JSON: unexpected '\x01' at line 1, column 24"},
        {"{\"fields\": {\"neutral\": 1520}} x", "not valid JSON: unexpected 'x' at line 1, column 31"},
        {"{\"fields\": {\"neutral\": 1e400}}",
         "not valid JSON: the number 1e400 at line 1, column 24 is out of range"},
        {"{\"fields\": {\"neutral\": -" + huge + "}}",
         "not valid JSON: the number -1000000000000000000... (5001 characters) at line 1, column 24 is out "
         "of "
         "range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 60));
        const ValuesRead r = parse_values(c.content);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(values_fault_text(r), c.says);
    }
}

// A key given twice would keep its last value without a word: refused,
// named where it stands, at any depth.
TEST(ValuesFile, AJsonKeyGivenTwiceIsRefused) {
    struct Case {
        const char* content;
        const char* key;
    } cases[] = {
        {R"({"fields": {"neutral": 1520, "boost": 1000, "neutral": 1500}})", "fields.neutral"},
        {R"({"servo_kind": "servo", "fields": {}, "servo_kind": "gyro"})", "servo_kind"},
        {R"({"fields": {}, "fields": {"neutral": 1500}})", "fields"},
        {R"({"fields": {"lock": [{"x": 1, "x": 2}]}})", "fields.lock[0].x"},
        {R"({"": 1, "": 2})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const ValuesRead r = parse_values(c.content);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(values_fault_text(r), std::string("the key '") + c.key + "' is given twice");
    }
    // The same key in two objects is two keys.
    EXPECT_TRUE(parse_values(R"({"fields": {"bytes": 1}, "bytes": "00"})").ok);
}

// A block the window shows as it is (tests/support/window_shows.h).
ConfigBlock typeable(const ConfigBlock& block) {
    const std::optional<ConfigBlock> settled = test::as_window_shows(block);
    if (!settled) ADD_FAILURE() << "Open, leave and Save never settled on " << hex(block);
    return settled.value_or(block);
}

// For every block the window saves and shows as it is, its values as show
// prints them, in either form, encode back to the same 32 bytes. Among them
// the protection times of 0, which the decoder shows as "0" though typing 0
// gives 0.1.
TEST(ValuesRoundTrip, EveryBlockTheWindowShowsAsItIsComesBack) {
    std::mt19937 random(20240501);
    int zero_times = 0, gyro = 0;
    for (int i = 0; i < 4000; ++i) {
        ConfigBlock raw{};
        for (uint8_t& b : raw) b = uint8_t(random());
        ConfigBlock block = typeable(raw);
        if (i % 3 == 0) {
            set_field(block, field::prot1_time, 0);
            if (i % 2 == 0) set_field(block, field::prot2_time, 0);
        }
        Editor ed;
        DecodeBlock(ed, block);
        ConfigBlock saved{};
        EncodeBlock(ed, saved);
        ASSERT_EQ(saved, block) << "Open then Save changes nothing";
        zero_times += get_field(block, field::prot1_time) == 0;
        gyro += get_field(block, field::servo_kind) == 1;

        EXPECT_EQ(hex(encode_values(listing(ed))), hex(block)) << listing(ed);
        EXPECT_EQ(hex(encode_values(values_json(ed, block))), hex(block)) << values_json(ed, block);
        EXPECT_EQ(hex(encode_listing(ed)), hex(block));
        if (HasFailure()) return;
    }
    EXPECT_GT(zero_times, 1000);
    EXPECT_GT(gyro, 800);
}

// Every boost code of either kind within the boost's range, off the editor's
// 10 µs (5 µs) step or on it, comes back through show and encode --values,
// and through the window: Open, leave the field, Save.
TEST(ValuesRoundTrip, EveryBoostCodeOfEachKindComesBack) {
    for (bool gyro : {false, true}) {
        int codes = 0;
        for (uint32_t code = 0;; ++code) {
            ConfigBlock block = ReferenceBlock;
            set_field(block, field::servo_kind, gyro ? 1 : 0);
            set_field(block, field::boost, code);
            Editor ed;
            DecodeBlock(ed, block);
            // The top of the boost's range (3000 or 1500 µs) is the last code.
            if (int_or(ed.boost.text, 0) > ed.boost_spinner.max) break;
            const std::string what =
                std::to_string(code) + (gyro ? " gyro" : "") + " shown as " + ed.boost.text;
            EXPECT_EQ(get_field(encode_values(listing(ed)), field::boost), code) << what;
            EXPECT_EQ(get_field(encode_values(values_json(ed, block)), field::boost), code) << what;
            enter(ed, ed.boost);
            leave(ed, ed.boost);
            ConfigBlock saved{};
            EncodeBlock(ed, saved);
            EXPECT_EQ(get_field(saved, field::boost), code) << what;
            ++codes;
        }
        EXPECT_EQ(codes, 237) << (gyro ? "gyro" : "ordinary");
    }
}

// What the values cannot carry is found field by field.
TEST(ValuesRoundTrip, WhatTheValuesLeaveOutIsNamed) {
    ConfigBlock block = ReferenceBlock;
    block[0] = 0x5A;
    set_field(block, field::adapter_id, 0x05);
    set_field(block, field::reserved_4_4, 3);
    set_field(block, field::max_duty_1, 0x10);
    Editor ed;
    DecodeBlock(ed, block);
    const std::vector<const FieldDef*> lost = fields_that_differ(block, encode_listing(ed));
    EXPECT_EQ(describe_fields(lost),
              "byte 0 (reserved_0_0), byte 1 (max_duty_1), byte 4 (reserved_4_4), byte 29 (adapter_id)");

    // A neutral beyond its range is shown and saved as it is, but typed in
    // it is held at 1640.
    ConfigBlock wide = ReferenceBlock;
    set_field(wide, field::neutral, 5 * 1700 - 4044);
    Editor opened;
    DecodeBlock(opened, wide);
    ASSERT_EQ(field_value(opened, *find_field_control("neutral")), "1700");
    EXPECT_EQ(describe_fields(fields_that_differ(wide, encode_listing(opened))), "bytes 10, 11 (neutral)");

    // For random blocks, exactly the fields named differ after the trip.
    std::mt19937 random(7);
    for (int i = 0; i < 500; ++i) {
        ConfigBlock raw{};
        for (uint8_t& b : raw) b = uint8_t(random());
        Editor shown;
        DecodeBlock(shown, raw);
        const ConfigBlock again = encode_values(listing(shown));
        ConfigBlock named{};
        for (const FieldDef* f : fields_that_differ(raw, again)) add_field_bits(named, *f);
        for (int b = 0; b < BlockSize; ++b)
            EXPECT_EQ((raw[b] ^ again[b]) & ~named[b], 0) << "byte " << b << " changed unnamed";
        if (raw[0] != 0) {
            EXPECT_NE(named[0], 0) << "byte 0 never comes back";
        }
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace kelvo
