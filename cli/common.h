// Pieces the commands of kelvo-cli share.
#pragma once

#include <cstdio>
#include <string>

#include "editor/config_block.h"
#include "editor/field_values.h"

namespace kelvo {
struct Editor;
}

namespace kelvo::cli {

// Standard output for a command's results. A write that fails (a full disk,
// a closed pipe) is reported once, by finish, as a failure of the command.
class Output {
public:
    void line(const std::string& text) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fputc('\n', stdout) == EOF)
            failed_ = true;
    }
    // ExitOk when everything reached standard output, else ExitUsage after
    // saying so.
    int finish();

private:
    bool failed_ = false;
};

// Open's path: the file's first 32 bytes (missing bytes 0) into block,
// decoded into ed. False, after printing why, when the file cannot be read.
bool open_into_editor(const std::string& path, Editor& ed, ConfigBlock& block);

// Every field as FIELD=VALUE, one line each, in the listing order.
void print_fields(Output& out, const Editor& ed);

// One line on standard error when the value a FIELD=VALUE left in its field
// is not the number given: brought into its range, not a number at all, or
// moved by the field's handlers.
void report_commit(const FieldAssignment& a, const CommitResult& r);

}  // namespace kelvo::cli
