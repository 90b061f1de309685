// The presets folder as an ordinary user meets it when it is not theirs to
// write (POSIX rights, tried as the user nobody when the tests run as root).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "files/presets.h"
#include "tests/support/as_nobody.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

TEST(PresetRights, AFolderThatMayNotBeWrittenIsReportedAndLeftAsItIs) {
    testing::TempDir dir("presets");
    const PresetFolders folders{dir / "data" / "presets", {}};
    PresetStore store(folders);
    ConfigBlock block{};
    block.fill(0x21);
    ASSERT_TRUE(store.save("bench", block, PresetReplace::Ask).ok());
    // The way to the folder is open to the ordinary user; the folder is
    // not theirs to write.
    for (fs::path p = folders.user; p != dir.path.parent_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    ::chmod(folders.user.c_str(), 0555);
    const auto said = testing::as_nobody([&] {
        PresetStore theirs(folders);
        const PresetResult saved = theirs.save("other", block, PresetReplace::Ask);
        const PresetResult removed = theirs.remove("bench");
        return std::to_string(int(saved.problem.file.step)) + " " +
               std::to_string(int(removed.problem.file.step));
    });
    ::chmod(folders.user.c_str(), 0755);
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said, std::to_string(int(FileStep::Write)) + " " + std::to_string(int(FileStep::Remove)));
    EXPECT_TRUE(fs::exists(folders.user / "bench.svo"));
    EXPECT_FALSE(fs::exists(folders.user / "other.svo"));
}

}  // namespace
}  // namespace kelvo
