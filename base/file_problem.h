// What went wrong with a file or a folder, as a record: the servo files,
// the settings file, the backups and the last folder give it, and texts/
// (file_texts.h) says it in the language in use.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo {

// What was being done, and so how the sentence begins.
enum class FileStep : uint8_t {
    None,           // no problem
    Open,           // "cannot open <path>: <why>"
    Read,           // "cannot read <path>: <why>"
    Write,          // "cannot write <path>: <why>"
    WrongSize,      // "<path> holds <size> bytes; a servo file holds exactly 32"; with
                    // TooLarge "<path> holds more than <size> bytes; ..."
    ReadSettings,   // "cannot read the settings file <path>: <why>"
    WriteSettings,  // "cannot write the settings file <path>: <why>"
    MakeBackups,    // "cannot make the backups folder <path>: <why>"
    // The settings file could not be read at start, so the changed settings
    // were not written over it: "the settings were not saved: <path> could
    // not be read at start and is left as it was".
    SettingsKept,
    // A line of the support log or of the trace could not be written:
    // "cannot write the support log <path>: <why>; ...".
    WriteLog,
    WriteTrace,
    Remove,      // "cannot remove <path>: <why>"
    MakeFolder,  // "cannot make the folder <path>: <why>"
};

// Why it failed.
enum class FileWhy : uint8_t {
    Errno,       // the system's words for error
    NotRegular,  // "not a regular file"
    TooLarge,    // "larger than <size> bytes"
    NotGiven,    // no path was given at all (the backups folder)
    ReadOnly,    // the file may not be written to: "<path> is read-only", whatever the step
};

struct FileProblem {
    FileStep step = FileStep::None;
    FileWhy why = FileWhy::Errno;
    std::string path;             // the file or folder, as the caller named it
    int error = 0;                // Errno: the errno value
    unsigned long long size = 0;  // WrongSize: the bytes the file holds; TooLarge: the limit

    bool failed() const { return step != FileStep::None; }
    bool operator==(const FileProblem&) const = default;
};

struct FileResult {
    bool ok = false;
    // On failure: what went wrong, naming the file (texts/file_texts.h says
    // it); problem.error is the errno value behind it (ENOENT: no such
    // file), 0 when the file is there but is not what was asked for.
    FileProblem problem{};
};

}  // namespace kelvo
