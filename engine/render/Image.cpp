// PNG reading and writing. stb is compiled here with static linkage, so another module that also
// uses stb cannot clash with it.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/render/Render.h"

namespace engine {

namespace {

std::string CannotWrite(const std::filesystem::path& file, int error) {
    return "cannot write " + file.string() + (error ? std::string(": ") + std::strerror(error) : std::string());
}

std::uint32_t BigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// Whether every chunk up to the end marker lies inside the file. The decoder grows its buffer to
// the length a data chunk claims before it reads it, so a file of a hundred bytes that claims a
// gigabyte would cost that much memory only to fail.
bool ChunksFitTheFile(std::string_view bytes) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = sizeof kSignature;
    while (bytes.size() - at >= 8) {
        const std::uint64_t length = BigEndian32(data + at);
        const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
        at += 8;
        // The data and the checksum after it.
        if (length + 4 > bytes.size() - at) return false;
        at += static_cast<std::size_t>(length) + 4;
        if (end) return true;
    }
    return false;
}

} // namespace

void CheckImageFileCanBeWritten(const std::filesystem::path& pngFile) {
    if (pngFile.empty()) throw RenderError("cannot write an image to an empty path");
    // Opening for writing is the one check that answers for every reason at once (a missing or
    // read-only folder, a folder in the way, a file without write permission, a read-only disk).
    // An existing file is opened without truncating it; a new one is made and taken away again.
    int fd = ::open(pngFile.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != ENOENT) throw RenderError(CannotWrite(pngFile, errno));
    fd = ::open(pngFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw RenderError(CannotWrite(pngFile, errno));
    ::close(fd);
    ::unlink(pngFile.c_str());
}

void WritePng(const FrameImage& image, const std::filesystem::path& file) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        throw RenderError("cannot write " + file.string() + ": the image is empty");
    }
    // Encoded in memory first: stb's own file writer neither reports a failed write nor a failed
    // close, so a full disk would leave a truncated picture behind a successful run.
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(image.rgba.data(), image.width * 4, image.width, image.height, 4, &length);
    if (!png || length <= 0) {
        std::free(png);
        throw RenderError("cannot write " + file.string() + ": the image could not be encoded");
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        std::free(png);
        throw RenderError(CannotWrite(file, error));
    }
    int error = 0;
    for (std::size_t done = 0; done < static_cast<std::size_t>(length);) {
        const ssize_t n = ::write(fd, png + done, static_cast<std::size_t>(length) - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    std::free(png);
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A delayed write error (a network or quota-limited disk) shows only here.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        // Half a picture is worse than none; a device such as /dev/full is not ours to remove.
        if (regular) ::unlink(file.c_str());
        throw RenderError(CannotWrite(file, error));
    }
}

namespace {

// Takes stb's pixels, and frees them.
FrameImage TakePixels(unsigned char* data, int w, int h) {
    FrameImage image;
    if (!data) return image;
    image.width = w;
    image.height = h;
    image.rgba.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(data);
    return image;
}

} // namespace

FrameImage ReadPng(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) return {};
    return DecodePng(bytes);
}

FrameImage DecodePng(std::string_view bytes) {
    // stb takes the length as an int; a file that large is no sprite.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX) || !ChunksFitTheFile(bytes)) return {};
    int w = 0;
    int h = 0;
    int channels = 0;
    unsigned char* data =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    return TakePixels(data, w, h);
}

} // namespace engine
