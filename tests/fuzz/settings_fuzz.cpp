// The settings file: the fuzz bytes as its contents, read into the record,
// written out and read again.
//
// Checked: the text written is the file's 8 lines, header and footer in
// place, with a ninth for a theme other than the desktop's, each ending in
// CR LF; reading it back gives the same record, which writes the same text
// again; and a save and a load through a real file do the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session/settings_file.h"
#include "tests/fuzz/fuzz_input.h"

namespace kelvo {
namespace {

bool same_record(const AppSettings& a, const AppSettings& b) {
    return a.kept_line1 == b.kept_line1 && a.kept_line2 == b.kept_line2 && a.language == b.language &&
           a.link.port_row == b.link.port_row && a.link.board_row == b.link.board_row &&
           a.link.node_address == b.link.node_address && a.link.device_path == b.link.device_path &&
           a.theme == b.theme;
}

void check_rows(const AppSettings& s) {
    KELVO_FUZZ_CHECK(s.link.port_row >= 0 && s.link.port_row < PortRows);
    KELVO_FUZZ_CHECK(s.link.board_row >= 0 && s.link.board_row < BoardRows);
}

}  // namespace
}  // namespace kelvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    AppSettings first;
    take_settings_lines(first, settings_lines(bytes));
    check_rows(first);
    const std::string text = settings_file_text(first);

    const std::vector<std::string> lines = settings_lines(text);
    const size_t expected_lines = first.theme == Theme::System ? 8 : 9;
    KELVO_FUZZ_CHECK(lines.size() == expected_lines);
    KELVO_FUZZ_CHECK(lines[0] == SettingsHeader);
    KELVO_FUZZ_CHECK(lines[7] == SettingsFooter);
    if (expected_lines == 9)
        KELVO_FUZZ_CHECK(lines[8] == (first.theme == Theme::Dark ? ThemeDarkLine : ThemeLightLine));
    size_t line_ends = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) line_ends += text.compare(i, 2, "\r\n") == 0 ? 1 : 0;
    KELVO_FUZZ_CHECK(line_ends == expected_lines && text.size() >= 2 &&
                     text.compare(text.size() - 2, 2, "\r\n") == 0);

    AppSettings second;
    second.kept_line1 = "not read";  // every field must come from the text
    second.language = -7;
    second.link.node_address = 0x99;
    second.theme = first.theme == Theme::Dark ? Theme::Light : Theme::Dark;
    take_settings_lines(second, lines);
    KELVO_FUZZ_CHECK(same_record(first, second));
    KELVO_FUZZ_CHECK(settings_file_text(second) == text);

    const fuzz::ScratchFolder folder;
    const auto file = folder / "kelvo.dat";
    first.changed = true;
    const SettingsSaveResult saved = SaveSettings(first, file);
    KELVO_FUZZ_CHECK(saved.ok() && saved.written);
    AppSettings loaded;
    const SettingsLoadResult load = LoadSettings(loaded, file);
    KELVO_FUZZ_CHECK(load.existed && load.ok());
    KELVO_FUZZ_CHECK(same_record(first, loaded));
    KELVO_FUZZ_CHECK(!loaded.changed);
    return 0;
}
