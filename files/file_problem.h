// What went wrong with a file or a folder, kept as a record so that the
// window can say it in either language. The servo files, the settings file
// and the Write backups give it beside their English reason, which is this
// record in English (and what the command line prints).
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
    WrongSize,      // "<path> holds <size> bytes; a servo file holds exactly 32"
    ReadSettings,   // "cannot read the settings file <path>: <why>"
    WriteSettings,  // "cannot write the settings file <path>: <why>"
    MakeBackups,    // "cannot make the backups folder <path>: <why>"
};

// Why it failed.
enum class FileWhy : uint8_t {
    Errno,       // the system's words for error
    NotRegular,  // "not a regular file"
    TooLarge,    // "larger than <size> bytes"
};

struct FileProblem {
    FileStep step = FileStep::None;
    FileWhy why = FileWhy::Errno;
    std::string path;             // the file or folder, as the caller named it
    int error = 0;                // Errno: the errno value
    unsigned long long size = 0;  // WrongSize: the bytes the file holds; TooLarge: the limit

    bool failed() const { return step != FileStep::None; }
};

// The problem as one line in language (0 Chinese, any other English, as
// LookupText reads it); "" when there is none.
std::string file_problem_text(const FileProblem& problem, int language);

// The system's words for an errno value in language: in Chinese for the
// values a file or a serial port commonly gives, otherwise (and in English)
// the system's own words ("No such file or directory").
std::string errno_text_in(int error, int language);

}  // namespace kelvo
