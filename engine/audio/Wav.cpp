// RIFF WAVE: reading the content's clips, writing the run's mix.
#include "engine/audio/Audio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Reading and writing keep to the same range, 1..384000, and the bound also lets the file's
// unsigned 32-bit rate go into the clip's int without loss.
constexpr int kMaxSampleRate = 384000;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The bytes are joined lowest first, whatever the machine's own order: 44 AC 00 00 gives 0xAC44,
// which is 44100. The cast through unsigned char keeps a byte above 0x7F from spreading its sign
// into the higher bits. Nothing is checked here, so the caller must know that four bytes exist at
// this offset.
std::uint32_t Little32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

std::uint16_t Little16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void Put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

struct Format {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
};

// What this returns can be decoded without further tests: integer PCM of 8 or 16 bits, at least
// one channel, and a block of exactly one sample per channel. ReadWav divides by blockAlign and by
// channels, and neither can be zero after these checks.
Format ReadFormat(const std::string& path, std::string_view chunk) {
    if (chunk.size() < 16) throw ContentError(path, "", "the WAV format chunk is shorter than 16 bytes");
    Format f;
    f.tag = Little16(chunk, 0);
    f.channels = Little16(chunk, 2);
    f.rate = Little32(chunk, 4);
    f.blockAlign = Little16(chunk, 12);
    f.bits = Little16(chunk, 14);
    // WAVE_FORMAT_EXTENSIBLE names its real format in the first two bytes of its sub-format GUID.
    if (f.tag == kFormatExtensible && chunk.size() >= 26) f.tag = Little16(chunk, 24);
    if (f.tag != kFormatPcm) {
        throw ContentError(path, "", "WAV format " + std::to_string(f.tag) + " is not integer PCM (format 1); save the sound as 8- or 16-bit PCM");
    }
    if (f.bits != 8 && f.bits != 16) {
        throw ContentError(path, "", "WAV samples of " + std::to_string(f.bits) + " bits; the game plays 8- or 16-bit PCM");
    }
    if (f.channels == 0) throw ContentError(path, "", "the WAV file has no channels");
    if (f.rate == 0 || f.rate > static_cast<std::uint32_t>(kMaxSampleRate)) {
        throw ContentError(path, "", "WAV sample rate " + std::to_string(f.rate) + " is outside 1.." + std::to_string(kMaxSampleRate));
    }
    // Two channels of 16 bits must give a block of 4 bytes. With another size, the frame count and
    // the sample offsets in ReadWav would disagree.
    if (f.blockAlign != f.channels * (f.bits / 8)) {
        throw ContentError(path, "", "WAV block size " + std::to_string(f.blockAlign) + " does not match " +
                                         std::to_string(f.channels) + " channels of " + std::to_string(f.bits) + " bits");
    }
    return f;
}

std::string CannotWrite(const std::filesystem::path& file, int error) {
    return "cannot write " + file.string() + ": " + (error ? std::strerror(error) : "write failed");
}

} // namespace

AudioClip ReadWav(const std::string& contentPath, std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        throw ContentError(contentPath, "", "not a WAV file (no RIFF WAVE header)");
    }
    std::string_view formatChunk;
    std::string_view dataChunk;
    bool haveFormat = false;
    bool haveData = false;
    std::size_t at = 12;
    // The two wanted chunks may come in either order, and the first of each kind counts; others
    // are stepped over. Fewer than 8 bytes left over cannot hold a chunk header and end the walk
    // without an error.
    while (at + 8 <= bytes.size() && !(haveFormat && haveData)) {
        const std::string_view id = bytes.substr(at, 4);
        const std::uint32_t size = Little32(bytes, at + 4);
        const std::size_t body = at + 8;
        // The loop condition keeps body within the file, so this subtraction cannot wrap.
        if (size > bytes.size() - body) {
            throw ContentError(contentPath, "", "the WAV chunk '" + std::string(id) + "' runs past the end of the file");
        }
        if (id == "fmt " && !haveFormat) {
            formatChunk = bytes.substr(body, size);
            haveFormat = true;
        } else if (id == "data" && !haveData) {
            dataChunk = bytes.substr(body, size);
            haveData = true;
        }
        // Chunks start on even offsets.
        at = body + size + (size & 1u);
    }
    if (!haveFormat) throw ContentError(contentPath, "", "the WAV file has no format chunk");
    if (!haveData) throw ContentError(contentPath, "", "the WAV file has no data chunk");
    const Format f = ReadFormat(contentPath, formatChunk);
    // An incomplete last frame is dropped: 10 bytes of data at 4 bytes per frame make 2 frames.
    const std::size_t frames = dataChunk.size() / f.blockAlign;
    if (frames == 0) throw ContentError(contentPath, "", "the WAV file holds no samples");

    AudioClip clip;
    clip.path = contentPath;
    clip.sampleRate = static_cast<int>(f.rate);
    clip.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // The channels are averaged into one: the game's sounds have no place in space.
        std::int32_t sum = 0;
        // The sum fits 32 bits even at the largest channel count the field can hold: 65535 times
        // -32768 is -2147450880.
        for (std::size_t c = 0; c < f.channels; ++c) {
            const std::size_t p = i * f.blockAlign + c * (f.bits / 8);
            if (f.bits == 8) {
                // 8-bit samples are unsigned with silence at 128. This brings them to the 16-bit
                // scale: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
                sum += (static_cast<std::int32_t>(static_cast<unsigned char>(dataChunk[p])) - 128) * 256;
            } else {
                sum += static_cast<std::int16_t>(Little16(dataChunk, p));
            }
        }
        clip.samples[i] = static_cast<std::int16_t>(sum / static_cast<std::int32_t>(f.channels));
    }
    return clip;
}

std::string EncodeWav(int sampleRate, const std::vector<std::int16_t>& samples) {
    constexpr std::size_t kHeader = 44;
    if (sampleRate <= 0 || sampleRate > kMaxSampleRate) throw AudioError("cannot encode a WAV file at " + std::to_string(sampleRate) + " Hz");
    // The header stores 36 + dataBytes in 32 bits, so the count is limited before the narrowing
    // cast below; past the limit the stored sizes would wrap.
    if (samples.size() > (std::numeric_limits<std::uint32_t>::max() - kHeader) / 2) {
        throw AudioError("the mix is too long for one WAV file (" + std::to_string(samples.size()) + " samples)");
    }
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(kHeader + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file, hence 36 and not 44. For 100 samples
    // it is 236.
    Put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, kFormatPcm);
    Put16(out, 1);                                             // channels
    Put32(out, static_cast<std::uint32_t>(sampleRate));
    Put32(out, static_cast<std::uint32_t>(sampleRate) * 2);    // bytes per second
    Put16(out, 2);                                             // bytes per frame
    Put16(out, 16);                                            // bits per sample
    out += "data";
    Put32(out, dataBytes);
    for (const std::int16_t s : samples) Put16(out, static_cast<std::uint16_t>(s));
    return out;
}

void WriteWavFile(const std::filesystem::path& file, int sampleRate, const std::vector<std::int16_t>& samples) {
    // Encoding comes first because opening with "wb" empties an existing file: when EncodeWav
    // throws, the old file is still whole.
    const std::string bytes = EncodeWav(sampleRate, samples);
    // Cleared so that a failure which sets no error number is reported as "write failed" and not
    // with a stale reason.
    errno = 0;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw AudioError(CannotWrite(file, errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const int writeError = errno;
    // Closing flushes what is still buffered, so a full disk may show only here. It also runs
    // after a failed write, to release the file, which is why the write's errno was saved before
    // it.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) throw AudioError(CannotWrite(file, written ? errno : writeError));
}

void CheckAudioFileCanBeWritten(const std::filesystem::path& file) {
    if (file.empty()) throw AudioError("cannot write a sound to an empty path");
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        // Opening a pipe to try it would wait for a reader, and closing it again would hand that
        // reader an empty file: the permission is all a pipe can be asked for beforehand.
        if (::access(file.c_str(), W_OK) != 0) throw AudioError(CannotWrite(file, errno));
        return;
    }
    // Opening for writing answers for every reason at once (a missing or read-only folder, a folder
    // in the way, a file without write permission). An existing file is opened without truncating
    // it; a new one is made and taken away again. O_NONBLOCK: a pipe put there since never holds
    // the open.
    int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    // ENOENT can mean a missing file or a missing folder. The creating open below tells them
    // apart, since it fails again when the folder is missing.
    if (errno != ENOENT) throw AudioError(CannotWrite(file, errno));
    // O_EXCL makes the open fail if the file has appeared since, so the unlink below follows only
    // a file made by this call.
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw AudioError(CannotWrite(file, errno));
    ::close(fd);
    ::unlink(file.c_str());
}

} // namespace engine
