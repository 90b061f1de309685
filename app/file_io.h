// Small POSIX file helpers shared by the settings file and the servo files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace kelvo {

// Writes all size bytes, retrying short and interrupted writes. False with
// errno set when the file did not take them.
bool write_all(int fd, const void* data, size_t size);

// Replaces file as a whole with bytes: a temporary file in the same folder
// (<file>.XXXXXX, from mkstemp) is written, flushed to disk and renamed over
// it, so the file is never left half written. A symbolic link is followed
// (the link stays), and the mode of the file replaced is kept. Returns 0, or
// the errno of the failing step; nothing is left behind on failure.
//
// First it removes the temporary files that a save killed before its rename
// left beside the file: regular files of this user named exactly the file's
// name, a dot and six of mkstemp's characters [A-Za-z0-9], that no save in
// progress holds. Nothing else is touched.
int replace_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace kelvo
