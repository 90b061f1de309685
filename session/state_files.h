// The small files the window keeps in the user's state folder (the file
// dialogs' folder, session/last_folder.h; the recent files,
// session/recent_files.h): how one is read whole, and how their folder is
// made.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kelvo {

// A state file is a line or a few; anything much larger is not one of ours.
constexpr size_t StateFileMaxBytes = 64 * 1024;

// Reads the whole file into bytes when it is a regular file of at most
// max_bytes; false otherwise. Anything else in its place (a FIFO could hang
// the start) is not opened.
bool read_small_file(const std::filesystem::path& file, size_t max_bytes, std::string& bytes);

// Makes folder and any missing parents, each new one private to the user
// (mode 0700) as a state folder should be. Returns "" or what went wrong.
std::string make_private_folders(const std::filesystem::path& folder);

}  // namespace kelvo
