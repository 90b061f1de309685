// Servo files and the codec: the fuzz bytes as the contents of a servo
// file, opened, decoded into the editor, encoded and saved again.
//
// Checked: a file opens exactly when it holds 32 bytes, and the lenient
// reading takes the first 32 (missing ones 0); EncodeBlock sets every byte
// whatever the block held and keeps the reserved bits 0 and byte 6 at 04; a
// decoded block encodes to one that decodes and encodes to itself, in the
// same editor and in a fresh one; and a saved servo file reads back as the
// block saved, with nothing left beside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "editor/codec.h"
#include "editor/editor.h"
#include "files/servo_file.h"
#include "tests/fuzz/fuzz_input.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

void check_encoded(const ConfigBlock& b) {
    KELVO_FUZZ_CHECK(b[6] == 0x04);
    KELVO_FUZZ_CHECK(b[1] == b[2]);
    KELVO_FUZZ_CHECK(get_field(b, field::servo_kind) <= 1u);
    KELVO_FUZZ_CHECK(get_field(b, field::adapter_id) == 0u);
    for (size_t i = 0; i < b.size(); ++i) KELVO_FUZZ_CHECK((b[i] & ReservedMask[i]) == 0);
}

// Encodes into a block that held fill before.
ConfigBlock encoded(Editor& ed, uint8_t fill) {
    ConfigBlock b;
    b.fill(fill);
    EncodeBlock(ed, b);
    return b;
}

}  // namespace
}  // namespace kelvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvo;
    const fuzz::ScratchFolder folder;
    const fs::path file = folder / "bench.svo";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    ConfigBlock block;
    block.fill(0x5C);
    const FileResult opened = read_servo_file(file.string(), block);
    KELVO_FUZZ_CHECK(opened.ok == (size == size_t(BlockSize)));
    if (!opened.ok) {
        KELVO_FUZZ_CHECK(opened.problem.failed());
        for (const uint8_t b : block) KELVO_FUZZ_CHECK(b == 0x5C);  // left as it was
    }
    ConfigBlock lenient{};
    ServoFileExtent extent;
    KELVO_FUZZ_CHECK(read_servo_file_prefix(file.string(), lenient, &extent).ok);
    KELVO_FUZZ_CHECK(extent.bytes == std::min(size, size_t(BlockSize)));
    KELVO_FUZZ_CHECK(extent.longer == (size > size_t(BlockSize)));
    for (size_t i = 0; i < lenient.size(); ++i) KELVO_FUZZ_CHECK(lenient[i] == (i < size ? data[i] : 0));
    if (opened.ok) {
        KELVO_FUZZ_CHECK(block == lenient);
    }

    // Two editors opened from the same block encode the same bytes over
    // different contents: every byte is set.
    Editor ed;
    DecodeBlock(ed, lenient);
    const ConfigBlock first = encoded(ed, 0xA5);
    check_encoded(first);
    {
        Editor twin;
        DecodeBlock(twin, lenient);
        KELVO_FUZZ_CHECK(encoded(twin, 0x5A) == first);
    }

    DecodeBlock(ed, first);
    KELVO_FUZZ_CHECK(encoded(ed, 0x00) == first);
    Editor fresh;
    DecodeBlock(fresh, first);
    KELVO_FUZZ_CHECK(encoded(fresh, 0xFF) == first);

    const fs::path saved = folder / "saved.svo";
    KELVO_FUZZ_CHECK(replace_servo_file(saved.string(), first).ok);
    ConfigBlock back{};
    KELVO_FUZZ_CHECK(read_servo_file(saved.string(), back).ok);
    KELVO_FUZZ_CHECK(back == first);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(folder.path)) files += e.is_regular_file() ? 1 : 0;
    KELVO_FUZZ_CHECK(files == 2);
    return 0;
}
