// The small files the window keeps in the user's state folder (the file
// dialogs' folder, session/last_folder.h; the recent files,
// session/recent_files.h): how one is read whole. Their folder is made by
// make_private_folders (files/file_io.h).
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

}  // namespace kelvo
