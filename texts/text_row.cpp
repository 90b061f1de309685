#include "texts/text_row.h"

namespace kelvo {

std::string text_in(TextRows rows, std::string_view name, int language) {
    for (const TextRow& row : rows)
        if (row.name == name) return std::string(language == LanguageChinese ? row.chinese : row.english);
    return {};
}

std::string fill(std::string_view pattern, std::initializer_list<Filling> values) {
    std::string out;
    out.reserve(pattern.size());
    size_t at = 0;
    while (at < pattern.size()) {
        const size_t open = pattern.find('{', at);
        if (open == std::string_view::npos) break;
        out.append(pattern, at, open - at);
        const size_t close = pattern.find_first_of("{}", open + 1);
        const Filling* value = nullptr;
        if (close != std::string_view::npos && pattern[close] == '}') {
            const std::string_view key = pattern.substr(open + 1, close - open - 1);
            for (const Filling& v : values) {
                if (v.key != key) continue;
                value = &v;
                break;
            }
        }
        if (value != nullptr) {
            out += value->text;
            at = close + 1;
        } else {
            // Not a key of this sentence: the brace stays, and the scan goes
            // on after it (a "{{file}" still fills its inner {file}).
            out += '{';
            at = open + 1;
        }
    }
    out.append(pattern, at);
    return out;
}

}  // namespace kelvo
