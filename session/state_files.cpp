/*
 * Loads a small file into a string, checking its type and size before opening it.
 */
#include "session/state_files.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kelvo {

namespace fs = std::filesystem;

bool read_small_file(const fs::path& file, size_t max_bytes, std::string& bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > max_bytes) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The file can grow after file_size, so the bytes read are counted again; on false here, bytes
    // is already overwritten.
    return !in.bad() && bytes.size() <= max_bytes;
}

}  // namespace kelvo
