// A fresh folder for one test's files, removed with everything in it when
// the object goes.
//
//   kelvo::testing::TempDir dir("session");     // $TMPDIR/kelvo-session-XXXXXX
//   write(dir / "kelvo.dat", ...);
#pragma once

#include <filesystem>
#include <string>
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

// The lines of a file, without their line ends; none when it cannot be
// read.
std::vector<std::string> lines_of_file(const std::filesystem::path& path);

}  // namespace kelvo::testing
