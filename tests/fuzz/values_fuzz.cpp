// A values file: the fuzz bytes as its contents, read as encode --values
// reads them (JSON after a '{', else FIELD=VALUE lines).
//
// Checked for any input: reading never throws; a file that cannot be used
// says why in one sentence of bounded length (a number of any size is named
// by its first characters), and a text that is no JSON names a line and a
// column inside it. A JSON text the library reads as a document whose
// objects hold each key once is no "not valid JSON"; one that holds a key
// twice is refused.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/values_file.h"
#include "tests/fuzz/fuzz_input.h"
#include "texts/values_texts.h"

namespace kelvo {
namespace {

using Json = nlohmann::ordered_json;

// Whether the library's own reading gives a document, and whether one of
// its objects then lost a key given twice (the library keeps the last).
bool library_reads(std::string_view content, bool& duplicate) {
    duplicate = false;
    int keys = 0;
    const auto count = [&](int, Json::parse_event_t event, Json&) {
        if (event == Json::parse_event_t::key) ++keys;
        return true;
    };
    const Json doc = Json::parse(content.begin(), content.end(), count, false);
    if (doc.is_discarded()) return false;
    size_t kept = 0;
    const auto walk = [&](const auto& self, const Json& value) -> void {
        if (value.is_object()) kept += value.size();
        if (value.is_structured())
            for (const Json& inner : value) self(self, inner);
    };
    walk(walk, doc);
    duplicate = size_t(keys) != kept;
    return true;
}

}  // namespace
}  // namespace kelvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvo;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const ValuesRead read = parse_values(content);
    const std::string text = values_fault_text(read);
    KELVO_FUZZ_CHECK(read.ok == text.empty());
    if (!read.ok) KELVO_FUZZ_CHECK(text.size() <= 160 + read.where.size());
    if (read.fault == ValuesFault::NotJson) {
        // Our words, never the library's.
        KELVO_FUZZ_CHECK(text.find("json.exception") == std::string::npos);
        KELVO_FUZZ_CHECK(read.line >= 1 && read.column >= 1);
        KELVO_FUZZ_CHECK(size_t(read.line) <= size + 1 && size_t(read.column) <= size + 1);
        KELVO_FUZZ_CHECK(read.detail.size() <= 20);
    }

    std::string_view json = content.starts_with("\xEF\xBB\xBF") ? content.substr(3) : content;
    const size_t first = json.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || json[first] != '{') return 0;
    bool duplicate = false;
    if (library_reads(json, duplicate)) {
        KELVO_FUZZ_CHECK(read.fault != ValuesFault::NotJson);
        if (duplicate) KELVO_FUZZ_CHECK(read.fault == ValuesFault::DuplicateKey);
    } else {
        KELVO_FUZZ_CHECK(read.fault == ValuesFault::NotJson || read.fault == ValuesFault::DuplicateKey);
    }
    return 0;
}
