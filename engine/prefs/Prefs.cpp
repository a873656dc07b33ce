#include "engine/prefs/Prefs.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Temporary files carry a '~', which no key may contain, so they can never be taken for a value.
constexpr std::string_view kTemporaryPrefix = "pending~";
// A key's last durable text, kept under this prefix while a newer one is not yet synced.
constexpr std::string_view kSyncedPrefix = "synced~";

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Explicit ASCII ranges keep the answer independent of the locale. Leaving out '/' keeps a key
// from naming anything outside the preference directory.
bool IsKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

// Takes the error number as an argument, so a caller can pass a code that did not come from errno.
// The system_error thrown is the type SyncIfDue catches.
[[noreturn]] void ThrowErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Closes a descriptor on every path out of a scope unless released.
class FileDescriptor {
public:
    // Takes ownership of f. A negative value is accepted and means there is nothing to close.
    explicit FileDescriptor(int f) : fd(f) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same number twice, and the second close could hit a descriptor opened
    // in between.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd; }
    // Closes now and reports the result of close(2).
    int Close() {
        const int result = ::close(fd);
        // Cleared even when close fails: Linux has released the number by then, so the destructor
        // must not close it again.
        fd = -1;
        return result;
    }

private:
    int fd;
};

// Opens for fsync, for which read-only access is enough. A failure returns a negative value with
// errno left for the caller, since SyncPending treats ENOENT differently for files.
int OpenForSync(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

bool IsValidPreferenceKey(std::string_view key) {
    // "." and ".." pass the character test but name directories, so they are refused here. An
    // empty key would give the path of the preference directory itself.
    if (key.empty() || key.size() > kMaxPreferenceKeyLength || key == "." || key == "..") return false;
    for (const char c : key) {
        if (!IsKeyChar(c)) return false;
    }
    return true;
}

void CheckPreferenceKey(std::string_view key) {
    if (!IsValidPreferenceKey(key)) {
        throw std::invalid_argument("invalid preference key '" + std::string(key) +
                                    "': keys are made of A-Z a-z 0-9 _ . -, have at most " +
                                    std::to_string(kMaxPreferenceKeyLength) + " characters and are not \".\" or \"..\"");
    }
}

// False means the target is taken and nothing changed; a missing source counts as success. The
// value is copied before the old key is deleted, so a throw from SetString leaves it under its old
// name.
bool IPreferenceStore::RenameKey(const std::string& from, const std::string& to) {
    if (HasKey(to)) return false;
    if (!HasKey(from)) return true;
    SetString(to, GetString(from));
    DeleteKey(from);
    return true;
}

PreferenceFileCalls PreferenceFileCalls::System() {
    PreferenceFileCalls c;
    c.createTemporary = [](char* pathTemplate) { return ::mkostemp(pathTemplate, O_CLOEXEC); };
    c.write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); };
    c.fsync = [](int fd) { return ::fsync(fd); };
    c.rename = [](const char* from, const char* to) {
#if defined(SYS_renameat2) && defined(RENAME_EXCHANGE)
        // Swapping the two names is as atomic as a rename over the target, but ext4 does not
        // start writing the new data out on the spot as it does for a rename over an existing
        // file, which would make every save wait on the disk. The old file ends under the
        // temporary name and goes with it. Only a regular file is swapped out: anything else at
        // the target must make the save fail.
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
    c.unlink = [](const char* path) { return ::unlink(path); };
    return c;
}

// --- FilePreferenceStore ---

FilePreferenceStore::FilePreferenceStore(const std::string& dir)
    : FilePreferenceStore(dir, PreferenceFileCalls::System(), [] { return std::chrono::steady_clock::now(); }) {}

FilePreferenceStore::FilePreferenceStore(const std::string& dir, PreferenceFileCalls c, Clock clk)
    : prefsDir((std::filesystem::path(dir) / "prefs").string()), calls(std::move(c)), clock(std::move(clk)) {
    // A folder that cannot be made now holds nothing to read, and every write says why it fails.
    std::error_code ec;
    std::filesystem::create_directories(prefsDir, ec);
    if (!ec && std::filesystem::is_directory(prefsDir, ec)) {
        RemoveLeftoverTemporaries();
        RecoverAfterPowerCut();
    }
}

// The last chance to flush changes whose delay has not run out. An exception leaving a destructor
// would end the program, so a failure is only logged.
FilePreferenceStore::~FilePreferenceStore() {
    try {
        SyncPending();
    } catch (const std::exception& e) {
        Log::Error(std::string("preferences may not be on the disk: ") + e.what());
    }
}

// The file operations that take a key build their path here, so a bad key throws before the disk
// is touched.
std::string FilePreferenceStore::PathOf(const std::string& key) const {
    CheckPreferenceKey(key);
    return prefsDir + "/" + key;
}

namespace {

// The value stored at path, or nothing when there is none (no file, or no folder to hold one).
std::optional<std::string> ReadValueFile(const std::string& path) {
    int raw;
    do {
        // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
        raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        // A socket cannot be opened at all.
        if (errno == ENXIO) throw UnreadablePreferenceError(std::errc::invalid_argument, path + " is not a regular file");
        ThrowErrno(errno, "cannot read preference file " + path);
    }
    FileDescriptor fd(raw);
    // The descriptor, not the name, is checked: the name may be swapped between a stat and the open.
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) ThrowErrno(errno, "cannot read preference file " + path);
    if (!S_ISREG(st.st_mode)) {
        const char* what = S_ISDIR(st.st_mode)    ? "a directory"
                           : S_ISFIFO(st.st_mode) ? "a FIFO"
                           : S_ISCHR(st.st_mode)  ? "a character device"
                           : S_ISBLK(st.st_mode)  ? "a block device"
                           : S_ISSOCK(st.st_mode) ? "a socket"
                                                  : "not a file";
        throw UnreadablePreferenceError(S_ISDIR(st.st_mode) ? std::errc::is_a_directory : std::errc::invalid_argument,
                                        path + " is " + what + ", not a regular file; it was not read");
    }
    const auto tooLarge = [&] {
        return UnreadablePreferenceError(std::errc::file_too_large, path + " is larger than " +
                                                                        std::to_string(kMaxPreferenceValueSize) +
                                                                        " bytes; it was not read");
    };
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > kMaxPreferenceValueSize) throw tooLarge();
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno, "cannot read preference file " + path);
        }
        if (n == 0) break;
        // A file that grows while it is read (or reports no size, as /proc files do) is still bounded.
        if (text.size() + static_cast<std::size_t>(n) > kMaxPreferenceValueSize) throw tooLarge();
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Whether a power cut took the text of the file at path: gone, empty, or nothing but zero bytes
// (what a file system that kept the size but not the data shows).
bool LostItsText(const std::string& path) {
    try {
        const std::optional<std::string> text = ReadValueFile(path);
        return !text || text->find_first_not_of('\0') == std::string::npos;
    } catch (const std::system_error&) {
        return true;
    }
}

} // namespace

std::string FilePreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
    std::optional<std::string> value = ReadValueFile(PathOf(key));
    return value ? std::move(*value) : defaultValue;
}

std::map<std::string, std::string> FilePreferenceStore::ReadAll(const std::string& dir) {
    const std::filesystem::path prefs = std::filesystem::path(dir) / "prefs";
    std::map<std::string, std::string> values;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(prefs, ec)) {
        const std::string name = entry.path().filename().string();
        if (!IsValidPreferenceKey(name)) continue;
        // After a power cut the durable text may still wait beside a lost one.
        const std::string synced = (prefs / (std::string(kSyncedPrefix) + name)).string();
        const std::string path = Exists(synced) && LostItsText(entry.path().string()) ? synced : entry.path().string();
        try {
            if (std::optional<std::string> value = ReadValueFile(path)) values.emplace(name, std::move(*value));
        } catch (const std::system_error&) {
            // Not a value: left where it is, as the store itself would.
        }
    }
    return values;
}

// One write may take only part of the data. With 10000 bytes of which the first call takes 4096,
// the second starts at offset 4096 and asks for 5904. An empty value makes no call and leaves an
// empty file.
void FilePreferenceStore::WriteAll(int fd, const std::string& value, const std::string& path) {
    std::size_t done = 0;
    while (done < value.size()) {
        const ssize_t n = calls.write(fd, value.data() + done, value.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno, "cannot write preference file " + path);
        }
        // A write that returns 0 sets no errno, so EIO is supplied. Without this check the loop
        // could spin forever.
        if (n == 0) ThrowErrno(EIO, "cannot write preference file " + path + " (no progress)");
        done += static_cast<std::size_t>(n);
    }
}

void FilePreferenceStore::SetString(const std::string& key, const std::string& value) {
    const std::string path = PathOf(key);
    const std::string pattern = prefsDir + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
    std::string temporary = pattern;
    int raw = calls.createTemporary(temporary.data());
    if (raw < 0 && errno == ENOENT) {
        // The folder could not be made at open, or went since: each write tries again.
        std::error_code ec;
        std::filesystem::create_directories(prefsDir, ec);
        temporary = pattern;
        raw = calls.createTemporary(temporary.data());
    }
    if (raw < 0) ThrowErrno(errno, "cannot create a temporary file in " + prefsDir + " to write " + path);
    FileDescriptor fd(raw);
    try {
        WriteAll(fd.Get(), value, path);
        if (fd.Close() != 0) ThrowErrno(errno, "cannot write preference file " + path);
        // The new text is not synced yet (the frame must not wait on the disk), so a power cut may
        // keep its name and lose its bytes. The last durable text therefore stays under its own
        // name until the sync, and a store opened after such a cut brings it back.
        const std::string synced = SyncedPathOf(key);
        const bool keepsDurable = !Exists(synced) && IsRegularFile(path);
        if (keepsDurable && calls.rename(path.c_str(), synced.c_str()) != 0) {
            ThrowErrno(errno, "cannot replace preference file " + path);
        }
        if (calls.rename(temporary.c_str(), path.c_str()) != 0) {
            const int error = errno;
            if (keepsDurable) calls.rename(synced.c_str(), path.c_str());
            ThrowErrno(error, "cannot replace preference file " + path);
        }
    } catch (...) {
        calls.unlink(temporary.c_str());
        throw;
    }
    MarkDirty(key);
    SyncIfDue();
}

// Something other than a regular file counts as absent here, while GetString throws for it. An
// invalid key throws in both.
bool FilePreferenceStore::HasKey(const std::string& key) const {
    struct stat st {};
    return ::stat(PathOf(key).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void FilePreferenceStore::DeleteKey(const std::string& key) {
    const std::string path = PathOf(key);
    // The kept text first: it must never outlive the key and come back at the next open.
    const std::string synced = SyncedPathOf(key);
    if (Exists(synced) && calls.unlink(synced.c_str()) != 0) ThrowErrno(errno, "cannot delete preference file " + synced);
    if (calls.unlink(path.c_str()) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return;
        ThrowErrno(errno, "cannot delete preference file " + path);
    }
    pendingFiles.erase(key);
    MarkDirectoryDirty();
    SyncIfDue();
}

bool FilePreferenceStore::RenameKey(const std::string& from, const std::string& to) {
    const std::string fromPath = PathOf(from);
    const std::string toPath = PathOf(to);
    // A key moves only with its text durable, so that no kept text is left behind.
    if (pendingFiles.count(from) > 0 || Exists(SyncedPathOf(from))) SyncPending();
    int result = -1;
#if defined(SYS_renameat2) && defined(RENAME_NOREPLACE)
    result = static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, fromPath.c_str(), AT_FDCWD, toPath.c_str(), RENAME_NOREPLACE));
    if (result != 0 && errno != EINVAL && errno != ENOSYS) {
        if (errno == EEXIST) return false;
        if (errno == ENOENT || errno == ENOTDIR) return true;
        ThrowErrno(errno, "cannot move preference file " + fromPath + " to " + toPath);
    }
#endif
    if (result != 0) {
        // No exchange-free rename here: a hard link fails when the target exists, as wanted.
        if (::link(fromPath.c_str(), toPath.c_str()) != 0) {
            if (errno == EEXIST) return false;
            if (errno == ENOENT || errno == ENOTDIR) return true;
            ThrowErrno(errno, "cannot move preference file " + fromPath + " to " + toPath);
        }
        if (calls.unlink(fromPath.c_str()) != 0) ThrowErrno(errno, "cannot remove preference file " + fromPath);
    }
    MarkDirectoryDirty();
    SyncIfDue();
    return true;
}

// Unlike SyncIfDue, this lets a sync failure reach the caller.
void FilePreferenceStore::Save() { SyncPending(); }

// Runs after each change. A sync failure is logged and not thrown, because the change itself has
// succeeded; restarting dirtySince then spaces the retries a full delay apart instead of one per
// change.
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
    MarkDirectoryDirty();
    pendingFiles.insert(key);
}

void FilePreferenceStore::MarkDirectoryDirty() {
    if (!HasPendingSync()) dirtySince = clock();
    directoryDirty = true;
}

void FilePreferenceStore::SyncPending() {
    if (!HasPendingSync()) return;
    // The new texts, then the names that point at them; only then may the kept texts go.
    for (const std::string& key : pendingFiles) SyncFile(prefsDir + "/" + key);
    SyncFile(prefsDir, O_DIRECTORY);
    for (const std::string& key : pendingFiles) {
        const std::string synced = SyncedPathOf(key);
        if (calls.unlink(synced.c_str()) != 0 && errno != ENOENT) ThrowErrno(errno, "cannot remove " + synced);
    }
    pendingFiles.clear();
    directoryDirty = false;
}

std::string FilePreferenceStore::SyncedPathOf(const std::string& key) const {
    return prefsDir + "/" + std::string(kSyncedPrefix) + key;
}

std::vector<std::string> FilePreferenceStore::KeysWithSyncedText() const {
    std::vector<std::string> keys;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(prefsDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kSyncedPrefix)) continue;
        const std::string key = name.substr(kSyncedPrefix.size());
        if (IsValidPreferenceKey(key)) keys.push_back(key);
    }
    return keys;
}

void FilePreferenceStore::SyncFile(const std::string& path, int flags) {
    const int raw = OpenForSync(path, flags);
    if (raw < 0) {
        if (errno == ENOENT) return;
        ThrowErrno(errno, "cannot sync " + path);
    }
    FileDescriptor fd(raw);
    if (calls.fsync(fd.Get()) != 0) ThrowErrno(errno, "cannot sync " + path);
}

void FilePreferenceStore::RecoverAfterPowerCut() {
    const std::vector<std::string> keys = KeysWithSyncedText();
    if (keys.empty()) return;
    try {
        for (const std::string& key : keys) {
            const std::string path = prefsDir + "/" + key;
            const std::string synced = SyncedPathOf(key);
            if (LostItsText(path)) {
                if (calls.rename(synced.c_str(), path.c_str()) != 0) ThrowErrno(errno, "cannot restore " + path);
                Log::Warning("the last change of " + path + " did not reach the disk; its value before is back");
            } else {
                SyncFile(path);
                if (calls.unlink(synced.c_str()) != 0) ThrowErrno(errno, "cannot remove " + synced);
            }
        }
        SyncFile(prefsDir, O_DIRECTORY);
    } catch (const std::system_error& e) {
        // A folder that cannot be changed keeps what it holds; reading still works.
        Log::Warning(std::string("preferences could not be checked after an interrupted run: ") + e.what());
    }
}

// Names are collected first and removed afterwards, so the directory does not change while it is
// being listed. Errors are ignored: a leftover cannot be read as a value, and a later start can
// remove it.
void FilePreferenceStore::RemoveLeftoverTemporaries() {
    std::error_code ec;
    std::vector<std::filesystem::path> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(prefsDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kTemporaryPrefix) && entry.is_regular_file(ec)) leftovers.push_back(entry.path());
    }
    for (const auto& p : leftovers) std::filesystem::remove(p, ec);
}

// --- DataFolderLock ---

DataFolderLock::DataFolderLock(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string path = (std::filesystem::path(dir) / "lock").string();
    int raw;
    do {
        raw = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    } while (raw < 0 && errno == EINTR);
    // A lock file another user made (or a read-only folder that has one) locks as well read-only.
    if (raw < 0 && (errno == EACCES || errno == EROFS)) raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (raw < 0) return;
    int result;
    do {
        result = ::flock(raw, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        fd = raw;
        return;
    }
    const int error = errno;
    ::close(raw);
    if (error == EWOULDBLOCK) throw DataFolderInUseError("the data folder " + dir + " is in use by another running game");
    // A file system without locks: nothing to hold.
}

DataFolderLock::~DataFolderLock() {
    if (fd >= 0) ::close(fd);
}

// --- MemoryPreferenceStore ---

std::string MemoryPreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
    // Applies the same key rule as the file store, so a key refused there is refused here too.
    CheckPreferenceKey(key);
    auto it = values.find(key);
    return it == values.end() ? defaultValue : it->second;
}

void MemoryPreferenceStore::SetString(const std::string& key, const std::string& value) {
    CheckPreferenceKey(key);
    values[key] = value;
    // Counts each call, even when the value stays the same.
    ++writes[key];
}

bool MemoryPreferenceStore::HasKey(const std::string& key) const {
    CheckPreferenceKey(key);
    return values.count(key) > 0;
}

void MemoryPreferenceStore::DeleteKey(const std::string& key) {
    CheckPreferenceKey(key);
    // The write count stays, so WriteCount still answers for a deleted key.
    values.erase(key);
}

bool MemoryPreferenceStore::RenameKey(const std::string& from, const std::string& to) {
    CheckPreferenceKey(from);
    CheckPreferenceKey(to);
    // Also returns when both names are equal and present, so below this point the source and
    // target are different entries.
    if (values.count(to) > 0) return false;
    auto it = values.find(from);
    if (it == values.end()) return true;
    values[to] = std::move(it->second);
    values.erase(from);
    // A rename counts as one write to the new key, and the old key keeps its count. After two
    // writes to "a" and a rename to "b", "a" has 2, "b" has 1 and TotalWrites gives 3.
    ++writes[to];
    return true;
}

// The key is not checked here: an invalid one has no count and gives 0.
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
