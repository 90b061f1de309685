/*
 * Finds, lists, reads, saves and removes servo files by name in a user folder and a shipped
 * folder. A name given by a caller passes preset_name_fault before file_in makes a path of it, so
 * no path is built from a refused name. find looks in the user's folder first; read and remove
 * start from its answer, while save starts from user_file, which looks at no file. Failures travel
 * back as a PresetResult built by failed or bad_name. Nothing is cached: the store holds just the
 * two folder paths.
 */
#include "files/presets.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <system_error>

#include "files/file_io.h"
#include "files/servo_file.h"

namespace kelvo {

namespace fs = std::filesystem;

namespace {

// ASCII letters alone are folded, whatever the locale; the bytes of other UTF-8 letters stay as
// they are, so names that differ in the case of an accented letter count as different.
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower_ascii(x) == lower_ascii(y);
           });
}

bool ends_with_extension(std::string_view text) {
    return text.size() >= PresetExtension.size() &&
           same_letters(text.substr(text.size() - PresetExtension.size()), PresetExtension);
}

// Whether bytes are well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool utf8_text(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        size_t more = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + more is the index of the sequence's last byte, so a sequence cut short by the end of
        // the text is refused before the loop below reads past it.
        if (i + more >= bytes.size()) return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // The lead byte check already rules out overlong two-byte forms; longer ones are caught
        // here. E0 80 80 decodes to 0, below the 0x800 that three bytes must reach.
        const uint32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

// The names Windows keeps for its devices, whatever follows them after a
// dot ("CON.svo" opens the console).
bool device_name(std::string_view name) {
    // Spaces before the dot are dropped too, so "con .txt" is compared as "con".
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    for (std::string_view device : {"con", "prn", "aux", "nul"})
        if (same_letters(base, device)) return true;
    // Just one digit from 1 to 9 counts: "com1" is a device name, "com0" and "com10" are not.
    if (base.size() == 4 && base[3] >= '1' && base[3] <= '9')
        for (std::string_view device : {"com", "lpt"})
            if (same_letters(base.substr(0, 3), device)) return true;
    return false;
}

PresetResult failed(PresetFault fault, std::string_view name, FileProblem file = {}) {
    PresetResult r;
    r.outcome = PresetOutcome::Failed;
    r.problem.fault = fault;
    r.problem.name = std::string(name);
    r.problem.file = std::move(file);
    return r;
}

PresetResult bad_name(std::string_view name, PresetNameFault why) {
    PresetResult r = failed(PresetFault::BadName, name);
    r.problem.name_fault = why;
    return r;
}

PresetResult done(Preset preset) {
    PresetResult r;
    r.outcome = PresetOutcome::Done;
    r.preset = std::move(preset);
    return r;
}

// Names by their letters, letter case aside, and byte for byte where only
// letter case tells them apart.
bool name_order(std::string_view a, std::string_view b) {
    const auto letters = [](char x, char y) { return lower_ascii(x) < lower_ascii(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), letters)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), letters)) return false;
    // Reached when the names differ at most in letter case. Comparing bytes puts "Bench" before
    // "bench" and keeps the sorted order the same whatever order the folder gives.
    return a < b;
}

// The presets of one folder, by name.
std::vector<Preset> presets_in(const fs::path& folder, PresetSource source) {
    std::vector<Preset> found;
    if (folder.empty()) return found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // An error while stepping ends the loop, and the presets found up to then are kept.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string file_name;
        try {
            file_name = path_text(it->path().filename());
        } catch (const std::exception&) {
            continue;  // a name Windows cannot give as UTF-8
        }
        if (!ends_with_extension(file_name)) continue;
        const std::string name = file_name.substr(0, file_name.size() - PresetExtension.size());
        if (preset_name_fault(name) != PresetNameFault::None) continue;
        // An error code of its own: a failure to look at one entry must not land in ec, which
        // would end the whole listing.
        std::error_code kind;
        if (!fs::is_regular_file(it->path(), kind)) continue;
        found.push_back({name, source, it->path()});
    }
    std::sort(found.begin(), found.end(),
              [](const Preset& a, const Preset& b) { return name_order(a.name, b.name); });
    return found;
}

fs::path file_in(const fs::path& folder, std::string_view name) {
    return folder / utf8_path(std::string(name) + std::string(PresetExtension));
}

bool regular_file(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

// Whether anything at all is at file (a dangling link too), which a save
// would replace.
bool something_at(const fs::path& file) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

}  // namespace

PresetNameFault preset_name_fault(std::string_view text) {
    const std::string name = preset_name(text);
    // This check comes first because front() and back() below need at least one byte. The length
    // is also measured without the extension.
    if (name.empty()) return PresetNameFault::Empty;
    if (name.size() > PresetNameMaxBytes) return PresetNameFault::TooLong;
    if (!utf8_text(name)) return PresetNameFault::NotUtf8;
    if (name.find_first_of("/\\") != std::string::npos) return PresetNameFault::Separator;
    if (name.front() == '.') return PresetNameFault::Dot;
    // The cast matters where char is signed: bytes from 0x80 up, which UTF-8 text may hold, would
    // be negative and pass for control characters.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return PresetNameFault::ControlCharacter;
    if (name.find_first_of("<>:\"|?*") != std::string::npos) return PresetNameFault::ReservedCharacter;
    if (name.front() == ' ' || name.back() == ' ' || name.back() == '.') return PresetNameFault::EdgeSpace;
    if (device_name(name)) return PresetNameFault::DeviceName;
    return PresetNameFault::None;
}

std::string preset_name(std::string_view text) {
    // One extension is taken off, not several: "a.svo.svo" stands for "a.svo".
    if (ends_with_extension(text)) text.remove_suffix(PresetExtension.size());
    return std::string(text);
}

PresetStore::PresetStore(PresetFolders folders) : folders_(std::move(folders)) {}

std::vector<Preset> PresetStore::list() const {
    std::vector<Preset> all = presets_in(folders_.user, PresetSource::User);
    const std::vector<Preset> shipped = presets_in(folders_.shipped, PresetSource::Shipped);
    // The groups are not merged: a name present in both folders is listed twice, and find gives
    // the user's one.
    all.insert(all.end(), shipped.begin(), shipped.end());
    return all;
}

PresetResult PresetStore::user_file(std::string_view given) const {
    if (const PresetNameFault why = preset_name_fault(given); why != PresetNameFault::None)
        return bad_name(given, why);
    if (folders_.user.empty()) return failed(PresetFault::NoUserFolder, given);
    const std::string name = preset_name(given);
    return done({name, PresetSource::User, file_in(folders_.user, name)});
}

PresetResult PresetStore::find(std::string_view given) const {
    if (const PresetNameFault why = preset_name_fault(given); why != PresetNameFault::None)
        return bad_name(given, why);
    if (folders_.user.empty() && folders_.shipped.empty()) return failed(PresetFault::NoUserFolder, given);
    const std::string name = preset_name(given);
    if (!folders_.user.empty()) {
        const fs::path file = file_in(folders_.user, name);
        if (regular_file(file)) return done({name, PresetSource::User, file});
    }
    if (!folders_.shipped.empty()) {
        const fs::path file = file_in(folders_.shipped, name);
        if (regular_file(file)) return done({name, PresetSource::Shipped, file});
    }
    return failed(PresetFault::NotFound, given);
}

PresetResult PresetStore::read(std::string_view name, ConfigBlock& block) const {
    PresetResult r = find(name);
    if (!r.ok()) return r;
    const FileResult read = read_servo_file(path_text(r.preset.file), block);
    // The failure replaces the result of find, so the caller gets the file's problem and no
    // preset.
    if (!read.ok) return failed(PresetFault::File, name, read.problem);
    return r;
}

PresetResult PresetStore::save(std::string_view given, const ConfigBlock& block, PresetReplace replace) {
    PresetResult r = user_file(given);
    if (!r.ok()) return r;
    const std::string& name = r.preset.name;
    // Names are compared over the listing rather than by looking up a path, since whether a path
    // lookup ignores case depends on the file system. With a shipped "bench", saving "BENCH" is
    // refused. This comes before the folder is made, so a refused name creates nothing.
    for (const Preset& shipped : presets_in(folders_.shipped, PresetSource::Shipped))
        if (same_letters(shipped.name, name)) return failed(PresetFault::Shipped, given);
    std::error_code ec;
    fs::create_directories(folders_.user, ec);
    // ENOTDIR stands in when no error was reported and yet there is no folder at the path.
    if (ec || !fs::is_directory(folders_.user, ec))
        return failed(
            PresetFault::File, given,
            {FileStep::MakeFolder, FileWhy::Errno, path_text(folders_.user), ec ? ec.value() : ENOTDIR, 0});
    // r still holds the preset and its path, so the caller can ask about it and call again with
    // Replace, which skips this check.
    if (replace == PresetReplace::Ask && something_at(r.preset.file)) {
        r.outcome = PresetOutcome::AskToReplace;
        return r;
    }
    const FileResult written = replace_servo_file(path_text(r.preset.file), block);
    if (!written.ok) return failed(PresetFault::File, given, written.problem);
    return r;
}

PresetResult PresetStore::remove(std::string_view given) {
    PresetResult r = find(given);
    if (!r.ok()) return r;
    // find prefers the user's file, so a shipped result means the user has no regular file of that
    // name. Once a user's preset is removed, a shipped one of the same name is found again.
    if (r.preset.shipped()) return failed(PresetFault::Shipped, given);
    std::error_code ec;
    // remove returns false without an error when the file has gone since find saw it; that is
    // reported as ENOENT. A link is removed itself, not the file it points to.
    if (!fs::remove(r.preset.file, ec) || ec)
        return failed(
            PresetFault::File, given,
            {FileStep::Remove, FileWhy::Errno, path_text(r.preset.file), ec ? ec.value() : ENOENT, 0});
    return r;
}

}  // namespace kelvo
