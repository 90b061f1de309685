// A fresh folder for one test's files, removed with everything in it when
// the object goes; and the whole-file reads and writes the tests make there.
//
//   kelvo::testing::TempDir dir("session");     // $TMPDIR/kelvo-session-XXXXXX
//   put(dir / "kelvo.dat", crlf({"USB servo register file!", ...}));
//   EXPECT_EQ(file_text(dir / "kelvo.dat"), ...);
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::testing {

struct TempDir {
    // Makes kelvo-<what>-XXXXXX in the system's temporary folder (TMPDIR,
    // else /tmp). Throws std::system_error when it cannot, so that no test
    // runs on in a folder it does not own.
    explicit TempDir(const std::string& what = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The path of name inside the folder.
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path / name; }

    std::filesystem::path path;
};

// The whole of a file, byte for byte; "" when it cannot be read.
std::string file_text(const std::filesystem::path& path);
// The same bytes as numbers, for a test that compares frames or blocks.
std::vector<uint8_t> file_bytes(const std::filesystem::path& path);

// The lines of a file, without their line ends; none when it cannot be
// read.
std::vector<std::string> lines_of_file(const std::filesystem::path& path);

// Makes path hold exactly bytes (no line ends are changed), making its
// folder first when there is none. Throws std::system_error when it cannot,
// so that no test runs on without the file it set up.
void put(const std::filesystem::path& path, std::string_view bytes);
void put(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// The lines, each ended by CR LF, as a file made on Windows holds them (the
// settings file always does).
std::string crlf(std::initializer_list<const char*> lines);

}  // namespace kelvo::testing
