/*
 * Turns the captions a sighted user sees into texts for a screen reader. caption_name cuts the
 * range and the closing colon off a caption, and edit_name and spinner_name put its result into a
 * sentence row of WindowTexts. range_description goes the other way and keeps just what stands
 * between the parentheses. The caption comes in as the window shows it, so language only picks the
 * row.
 */
#include "texts/accessible_texts.h"

#include "texts/window_texts.h"

namespace kelvo {

namespace {

// Several bytes in UTF-8, so it is compared and cut as a string; name.back() would see just its
// last byte.
constexpr std::string_view FullWidthColon = "：";

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::string caption_name(std::string_view caption) {
    std::string name(caption);
    const size_t open = name.find('(');
    if (open != std::string::npos) {
        // Searched from the "(", so a stray ")" before it is ignored. Without a ")" the caption
        // keeps its "(".
        const size_t close = name.find(')', open);
        if (close != std::string::npos) name.erase(open, close - open + 1);
    }
    // Goes round until nothing more comes off, as the marks can be mixed: "Gain : " loses a space,
    // the colon, then the other space.
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        if (!name.empty() && (name.back() == ':' || name.back() == ' ')) {
            name.pop_back();
            trimmed = true;
        } else if (ends_with(name, FullWidthColon)) {
            name.resize(name.size() - FullWidthColon.size());
            trimmed = true;
        }
    }
    return name;
}

std::string edit_name(std::string_view caption, std::string_view unit, int language) {
    std::string name = caption_name(caption);
    if (unit.empty()) return name;
    return fill(text_in(WindowTexts, "Access.Unit", language), {{"name", name}, {"unit", std::string(unit)}});
}

std::string spinner_name(std::string_view caption, int language) {
    return fill(text_in(WindowTexts, "Access.Step", language), {{"name", caption_name(caption)}});
}

std::string range_description(std::string_view caption, int language) {
    const size_t open = caption.find('(');
    if (open == std::string_view::npos) return {};
    const size_t close = caption.find(')', open);
    if (close == std::string_view::npos) return {};
    const std::string_view range = caption.substr(open + 1, close - open - 1);
    // The dash between the two ends; a leading one would be a minus sign.
    const size_t dash = range.find('-', 1);
    // For "0.4-13" the dash is at 3, giving min "0.4" and max "13"; for "-5-10" the search from 1
    // skips the sign and finds the dash at 2. A range without such a dash is returned as it
    // stands.
    if (range.empty() || dash == std::string_view::npos) return std::string(range);
    return fill(text_in(WindowTexts, "Access.Range", language),
                {{"min", std::string(range.substr(0, dash))}, {"max", std::string(range.substr(dash + 1))}});
}

}  // namespace kelvo
