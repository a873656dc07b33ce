#include "engine/prefs/Prefs.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Temporary files carry a '~', which no key may contain, so they can never be taken for a value.
constexpr std::string_view kTemporaryPrefix = "pending~";

bool IsKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

[[noreturn]] void ThrowErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Closes a descriptor on every path out of a scope unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int f) : fd(f) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd; }
    // Closes now and reports the result of close(2).
    int Close() {
        const int result = ::close(fd);
        fd = -1;
        return result;
    }

private:
    int fd;
};

int OpenForSync(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

bool IsValidPreferenceKey(std::string_view key) {
    if (key.empty() || key == "." || key == "..") return false;
    for (const char c : key) {
        if (!IsKeyChar(c)) return false;
    }
    return true;
}

void CheckPreferenceKey(std::string_view key) {
    if (!IsValidPreferenceKey(key)) {
        throw std::invalid_argument("invalid preference key '" + std::string(key) +
                                    "': keys are made of A-Z a-z 0-9 _ . - and are not \".\" or \"..\"");
    }
}

PreferenceFileCalls PreferenceFileCalls::System() {
    PreferenceFileCalls c;
    c.write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); };
    c.fsync = [](int fd) { return ::fsync(fd); };
    c.rename = [](const char* from, const char* to) {
#if defined(SYS_renameat2) && defined(RENAME_EXCHANGE)
        // Swapping the two names is as atomic as a rename over the target, but ext4 does not
        // force the new data out on the spot as it does for a rename over an existing file, which
        // would make every save wait on the disk. The old value ends under the temporary name and
        // goes with it; the deferred sync makes the new one durable.
        // Only a regular file is swapped out: anything else at the target must make the save fail.
        struct stat target {};
        if (::lstat(to, &target) == 0 && S_ISREG(target.st_mode) &&
            ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
            ::unlink(from);
            return 0;
        }
        // No target yet (ENOENT), or a file system without exchange: a plain rename.
#endif
        return ::rename(from, to);
    };
    return c;
}

// --- FilePreferenceStore ---

FilePreferenceStore::FilePreferenceStore(const std::string& dir)
    : FilePreferenceStore(dir, PreferenceFileCalls::System(), [] { return std::chrono::steady_clock::now(); }) {}

FilePreferenceStore::FilePreferenceStore(const std::string& dir, PreferenceFileCalls c, Clock clk)
    : prefsDir((std::filesystem::path(dir) / "prefs").string()), calls(std::move(c)), clock(std::move(clk)) {
    std::error_code ec;
    std::filesystem::create_directories(prefsDir, ec);
    if (ec) throw std::system_error(ec, "cannot create the preference directory " + prefsDir);
    if (!std::filesystem::is_directory(prefsDir, ec)) {
        throw std::system_error(ec ? ec : std::make_error_code(std::errc::not_a_directory),
                                "the preference directory " + prefsDir + " is not a directory");
    }
    RemoveLeftoverTemporaries();
}

FilePreferenceStore::~FilePreferenceStore() {
    try {
        SyncPending();
    } catch (const std::exception& e) {
        Log::Error(std::string("preferences may not be on the disk: ") + e.what());
    }
}

std::string FilePreferenceStore::PathOf(const std::string& key) const {
    CheckPreferenceKey(key);
    return prefsDir + "/" + key;
}

std::string FilePreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
    const std::string path = PathOf(key);
    int raw;
    do {
        raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) {
        if (errno == ENOENT) return defaultValue;
        ThrowErrno(errno, "cannot read preference file " + path);
    }
    FileDescriptor fd(raw);
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno, "cannot read preference file " + path);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

void FilePreferenceStore::WriteAll(int fd, const std::string& value, const std::string& path) {
    std::size_t done = 0;
    while (done < value.size()) {
        const ssize_t n = calls.write(fd, value.data() + done, value.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno, "cannot write preference file " + path);
        }
        if (n == 0) ThrowErrno(EIO, "cannot write preference file " + path + " (no progress)");
        done += static_cast<std::size_t>(n);
    }
}

void FilePreferenceStore::SetString(const std::string& key, const std::string& value) {
    const std::string path = PathOf(key);
    std::string temporary = prefsDir + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
    const int raw = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (raw < 0) ThrowErrno(errno, "cannot create a temporary file in " + prefsDir + " to write " + path);
    FileDescriptor fd(raw);
    try {
        WriteAll(fd.Get(), value, path);
        if (fd.Close() != 0) ThrowErrno(errno, "cannot write preference file " + path);
        if (calls.rename(temporary.c_str(), path.c_str()) != 0) {
            ThrowErrno(errno, "cannot replace preference file " + path);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    MarkDirty(key);
    SyncIfDue();
}

bool FilePreferenceStore::HasKey(const std::string& key) const {
    struct stat st {};
    return ::stat(PathOf(key).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void FilePreferenceStore::DeleteKey(const std::string& key) {
    const std::string path = PathOf(key);
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) return;
        ThrowErrno(errno, "cannot delete preference file " + path);
    }
    pendingFiles.erase(key);
    if (!HasPendingSync()) dirtySince = clock();
    directoryDirty = true;
    SyncIfDue();
}

void FilePreferenceStore::Save() { SyncPending(); }

void FilePreferenceStore::SyncIfDue() {
    if (!HasPendingSync() || clock() - dirtySince < kSyncDelay) return;
    try {
        SyncPending();
    } catch (const std::system_error& e) {
        // The values are in place; only their durability is in doubt. Try again after a while.
        dirtySince = clock();
        Log::Error(std::string("preferences are not yet on the disk: ") + e.what());
    }
}

void FilePreferenceStore::MarkDirty(const std::string& key) {
    if (!HasPendingSync()) dirtySince = clock();
    pendingFiles.insert(key);
    directoryDirty = true;
}

void FilePreferenceStore::SyncPending() {
    while (!pendingFiles.empty()) {
        const std::string& key = *pendingFiles.begin();
        const std::string path = prefsDir + "/" + key;
        const int raw = OpenForSync(path, 0);
        if (raw < 0) {
            if (errno != ENOENT) ThrowErrno(errno, "cannot sync preference file " + path);
        } else {
            FileDescriptor fd(raw);
            if (calls.fsync(fd.Get()) != 0) ThrowErrno(errno, "cannot sync preference file " + path);
        }
        pendingFiles.erase(pendingFiles.begin());
    }
    if (directoryDirty) {
        const int raw = OpenForSync(prefsDir, O_DIRECTORY);
        if (raw < 0) ThrowErrno(errno, "cannot sync preference directory " + prefsDir);
        FileDescriptor fd(raw);
        if (calls.fsync(fd.Get()) != 0) ThrowErrno(errno, "cannot sync preference directory " + prefsDir);
        directoryDirty = false;
    }
}

void FilePreferenceStore::RemoveLeftoverTemporaries() {
    std::error_code ec;
    std::vector<std::filesystem::path> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(prefsDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kTemporaryPrefix) && entry.is_regular_file(ec)) leftovers.push_back(entry.path());
    }
    for (const auto& p : leftovers) std::filesystem::remove(p, ec);
}

// --- MemoryPreferenceStore ---

std::string MemoryPreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
    CheckPreferenceKey(key);
    auto it = values.find(key);
    return it == values.end() ? defaultValue : it->second;
}

void MemoryPreferenceStore::SetString(const std::string& key, const std::string& value) {
    CheckPreferenceKey(key);
    values[key] = value;
    ++writes[key];
}

bool MemoryPreferenceStore::HasKey(const std::string& key) const {
    CheckPreferenceKey(key);
    return values.count(key) > 0;
}

void MemoryPreferenceStore::DeleteKey(const std::string& key) {
    CheckPreferenceKey(key);
    values.erase(key);
}

int MemoryPreferenceStore::WriteCount(const std::string& key) const {
    auto it = writes.find(key);
    return it == writes.end() ? 0 : it->second;
}

int MemoryPreferenceStore::TotalWrites() const {
    int total = 0;
    for (const auto& [key, count] : writes) total += count;
    return total;
}

} // namespace engine
