// Presets: servo files (files/servo_file.h) known by a name. The user's own
// presets are NAME.svo in the user's presets folder, which Kelvo reads and
// writes; the presets shipped with Kelvo are NAME.svo in the package's data
// folder, which Kelvo only reads. The window's Presets menu and kelvo-cli's
// preset commands both go through a PresetStore; what goes wrong comes back
// as a PresetProblem, which texts/preset_texts.h words.
//
// A name is a file's name without ".svo": UTF-8 text, at most
// PresetNameMaxBytes bytes, that makes a file name on every system Kelvo
// runs on, so that a presets folder can be copied from one to another. It
// never names a folder or leaves the presets folder: a name holding a
// separator, or "." and "..", is refused, never turned into a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_problem.h"
#include "editor/config_block.h"

namespace kelvo {

// The longest name, in bytes of UTF-8: with ".svo" and the temporary
// name of a save beside it, still well within the 255 bytes a file name may
// have.
constexpr size_t PresetNameMaxBytes = 200;
inline constexpr std::string_view PresetExtension = ".svo";

// Why a text cannot be a preset's name.
enum class PresetNameFault : uint8_t {
    None,
    Empty,              // nothing is left once a ".svo" at its end is taken off
    TooLong,            // more than PresetNameMaxBytes bytes
    NotUtf8,            // the bytes are no UTF-8 text
    Separator,          // holds '/' or '\': it would name a folder
    Dot,                // begins with '.' (".", "..", a hidden file)
    ControlCharacter,   // holds a byte below 0x20, or 0x7F
    ReservedCharacter,  // holds one of < > : " | ? *, which Windows keeps
    EdgeSpace,          // begins or ends with a space, or ends with '.'
    DeviceName,         // CON, PRN, AUX, NUL, COM1-9 or LPT1-9, before any '.'
};

// What went wrong with a preset.
enum class PresetFault : uint8_t {
    None,
    BadName,       // the name is no preset name: name_fault says why
    NotFound,      // no preset has the name
    Shipped,       // the name is a shipped preset's, which Kelvo neither saves over nor removes
    NoUserFolder,  // the user's presets folder cannot be told (no absolute HOME or data folder)
    File,          // the preset's file or folder could not be used: file says why
};

struct PresetProblem {
    PresetFault fault = PresetFault::None;
    PresetNameFault name_fault = PresetNameFault::None;
    std::string name;  // the name as given
    FileProblem file{};

    bool failed() const { return fault != PresetFault::None; }
    bool operator==(const PresetProblem&) const = default;
};

enum class PresetSource : uint8_t {
    User,     // the user's own, which may be replaced and removed
    Shipped,  // shipped with Kelvo, read only
};

struct Preset {
    std::string name;  // UTF-8, without ".svo"
    PresetSource source = PresetSource::User;
    std::filesystem::path file;

    bool shipped() const { return source == PresetSource::Shipped; }
    bool operator==(const Preset&) const = default;
};

// The two folders; either may be empty (none: a user folder that cannot be
// told, a build without shipped presets).
struct PresetFolders {
    std::filesystem::path user;
    std::filesystem::path shipped;
};

// Why text is no preset name, or None for a good one. A ".svo" at the end
// is not part of the name (preset_name drops it).
PresetNameFault preset_name_fault(std::string_view text);
// The name text stands for: text without a ".svo" (in any letter case) at
// its end. "bench.svo" is the preset "bench".
std::string preset_name(std::string_view text);

// What an operation did.
enum class PresetOutcome : uint8_t {
    Done,          // preset is the one found, read, saved or removed
    AskToReplace,  // save only: a user preset of that name exists, and nothing was written
    Failed,        // problem says why; nothing was changed
};

struct PresetResult {
    PresetOutcome outcome = PresetOutcome::Failed;
    Preset preset;  // Done, AskToReplace: the preset
    PresetProblem problem{};

    bool ok() const { return outcome == PresetOutcome::Done; }
};

// Whether a save may replace a user preset of the same name.
enum class PresetReplace : uint8_t {
    Ask,      // no: the result is AskToReplace, so that the caller can ask
    Replace,  // yes (the user was asked and said so)
};

// The presets of the two folders. Every call looks at the folders as they
// are then, so that a preset another window or kelvo-cli saved is seen.
class PresetStore {
public:
    explicit PresetStore(PresetFolders folders = {});

    const PresetFolders& folders() const { return folders_; }

    // Every preset: the user's, then the shipped ones, each group by name
    // (letter case aside, then byte for byte). Only regular files (links
    // followed) named NAME.svo with a good NAME are presets; a folder that is
    // missing or cannot be read holds none.
    std::vector<Preset> list() const;

    // The preset name stands for (in: a name, ".svo" allowed at its end):
    // the user's preset of that name when there is one, else the shipped
    // one. Done with the preset, or Failed with BadName, NotFound or
    // NoUserFolder (no folder at all to look in).
    PresetResult find(std::string_view name) const;

    // Reads the preset name stands for into block (out; left as it was on
    // failure): a servo file of exactly 32 bytes. Failed as find() fails,
    // or with File when the file cannot be read or is not a servo file.
    PresetResult read(std::string_view name, ConfigBlock& block) const;

    // Saves block as the user's preset name, making the user's folder when
    // it is missing. The file is replaced as a whole, never half written.
    // Refused (Failed): a bad name, a shipped preset's name (letter case
    // aside, as Windows compares names), no user folder, a file or folder
    // that cannot be written. With Ask, a user preset of that name is left
    // as it is and the result is AskToReplace.
    PresetResult save(std::string_view name, const ConfigBlock& block, PresetReplace replace);

    // Removes the user's preset name. Failed with Shipped when only a
    // shipped preset has the name, NotFound when none has it, File when the
    // file cannot be removed.
    PresetResult remove(std::string_view name);

    // Where the user's preset name is or would be saved, whether or not it
    // exists: Done with preset.file, or Failed with BadName or NoUserFolder.
    PresetResult user_file(std::string_view name) const;

private:
    PresetFolders folders_;
};

}  // namespace kelvo
