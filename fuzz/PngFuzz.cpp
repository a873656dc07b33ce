// A sprite's PNG file: the header as the content store reads it when content loads, and the pixels
// as the renderer decodes them from the same file when it first draws the sprite.
//
// Besides not crashing, a file whose pixels decode must have had its header accepted, with the
// same size, and give four bytes a pixel; and those pixels, written as a PNG the way screenshots
// are, must decode to themselves.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ScratchContent.h"
#include "engine/content/Sprite.h"
#include "engine/core/Reflect.h"
#include "engine/render/Render.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "PngFuzz: %s\n", what);
    std::abort();
}

// Sprites are at most a few thousand pixels a side; a header that claims far more makes the decoder
// ask for that much memory before it finds too few pixels, which says nothing of its reading.
constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{4096} * 4096;

fs::path& Scratch() {
    static fs::path dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fuzz::ScratchParent() / "quorvane-pngfuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Fail("cannot make a scratch directory");
    Scratch() = pattern;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(Scratch(), ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The store reads no more than the header's 24 bytes.
    std::optional<engine::Sprite> sprite;
    try {
        sprite = engine::ReadPngHeader("sprites/fuzz.png", bytes.substr(0, 24));
    } catch (const engine::ContentError& e) {
        if (e.file != "sprites/fuzz.png") Fail("the error names another file");
    }
    if (sprite && (sprite->width <= 0 || sprite->height <= 0 || sprite->path != "sprites/fuzz.png")) {
        Fail("an accepted header gives no size");
    }
    if (sprite && static_cast<std::uint64_t>(sprite->width) * static_cast<std::uint64_t>(sprite->height) > kMaxDecodedPixels) {
        return 0;
    }

    const fs::path file = Scratch() / "sprite.png";
    if (!fuzz::WriteFile(file, bytes)) Fail("cannot write the scratch file");
    const engine::FrameImage image = engine::ReadPng(file);
    if (image.width == 0) return 0;
    if (!sprite) Fail("pixels decoded from a file whose header the content store refuses");
    if (image.width != sprite->width || image.height != sprite->height) Fail("the pixels are not the size the header gave");
    if (image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        Fail("not four bytes a pixel");
    }

    const fs::path again = Scratch() / "again.png";
    engine::WritePng(image, again);
    const engine::FrameImage reread = engine::ReadPng(again);
    if (reread.width != image.width || reread.height != image.height || reread.rgba != image.rgba) {
        Fail("the pixels do not survive their own encoding");
    }
    return 0;
}
