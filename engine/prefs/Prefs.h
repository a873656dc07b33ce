// The device's key-value store of strings that survives restarts.
//
// Keys are [A-Za-z0-9_.-]+, at most kMaxPreferenceKeyLength (200) characters, and neither "." nor
// ".."; every operation rejects other keys with std::invalid_argument, so a key can never change
// which file is read or written. The bound keeps every key, and names made from it by adding a
// suffix (".unreadable-N" copies, temporary names), under the 255 bytes a file name may have.
//
// FilePreferenceStore keeps one file per key, DIR/prefs/KEY, holding the value's text verbatim.
// SetString has replaced the file atomically before it returns (temporary file in the same
// directory, every byte written, rename over the target), so a crash leaves either the old or the
// new value, never a torn one. Making it durable (fsync of the file and of the directory) is
// deferred by up to about a second so that the frame does not wait on the disk at every save;
// Save(), Sync() and the destructor make every pending change durable. Until then the key's last
// durable text is kept beside it (DIR/prefs/synced~KEY), and a store opened after a power cut
// that kept the new name but not its bytes (an empty or zero-filled file) brings that text back:
// the value read is the last durable one or a later one, never an empty file. A write that fails throws
// std::system_error naming the path and leaves the previous value in place. A folder that cannot
// be made (a file in its place, a read-only parent) holds no values and refuses every write, and
// is made as soon as it can be.
//
// Only a regular file of at most kMaxPreferenceValueSize bytes is a value. The file is opened
// without waiting (a FIFO or a device under a key's name must never block or flood the reader) and
// checked through the open descriptor; anything else throws UnreadablePreferenceError before a
// byte of it is read, and RenameKey can then move it out of the way unread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <sys/types.h>

namespace engine {

constexpr std::size_t kMaxPreferenceKeyLength = 200;
// Far above any real value (a save is a few kilobytes).
constexpr std::size_t kMaxPreferenceValueSize = 16u * 1024u * 1024u;

// What is stored under a key is not something a value can be read from: not a regular file
// (a FIFO, a device, a directory, a socket), or larger than kMaxPreferenceValueSize. Nothing of it
// was read. A std::system_error, so that callers that treat every read failure alike still do.
class UnreadablePreferenceError : public std::system_error {
public:
    UnreadablePreferenceError(std::errc code, std::string message_)
        : std::system_error(std::make_error_code(code)), message(std::move(message_)) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

// Whether key may name a preference: [A-Za-z0-9_.-]+ of at most kMaxPreferenceKeyLength
// characters, and not "." or "..".
bool IsValidPreferenceKey(std::string_view key);
// Throws std::invalid_argument unless IsValidPreferenceKey(key).
void CheckPreferenceKey(std::string_view key);

class IPreferenceStore {
public:
    virtual ~IPreferenceStore() = default;

    // The stored text, or defaultValue when the key has no value.
    virtual std::string GetString(const std::string& key, const std::string& defaultValue = {}) const = 0;
    // Stores value under key, replacing what was there. Throws when the value could not be stored.
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    // Moves whatever is stored under from to the key to, without reading it when the store need
    // not (so an unreadable entry can be put aside). Returns false, changing nothing, when to is
    // already taken by anything, readable or not; a missing from is a no-op that returns true.
    // The default copies the value and deletes the old key.
    virtual bool RenameKey(const std::string& from, const std::string& to);

    // Commits every change to the device now.
    virtual void Save() = 0;
    // Called on exit: the same commitment as Save().
    virtual void Sync() { Save(); }
    // Commits pending changes when they have waited long enough; cheap to call every frame.
    virtual void SyncIfDue() {}
};

// The system calls the file store makes for writing; tests replace them to inject short writes,
// interruptions and failures, or to record what reaches the disk. Each follows the POSIX call of
// the same name (result and errno); createTemporary is mkostemp with O_CLOEXEC, and rename
// replaces the target atomically.
struct PreferenceFileCalls {
    std::function<int(char* pathTemplate)> createTemporary;
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* path)> unlink;

    static PreferenceFileCalls System();
};

class FilePreferenceStore final : public IPreferenceStore {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // How long a change may wait before it is made durable.
    static constexpr std::chrono::milliseconds kSyncDelay{1000};

    // Opens (and creates when missing) DIR/prefs; removes temporary files a crash left behind.
    explicit FilePreferenceStore(const std::string& dir);
    // What DIR/prefs holds, key by key, without changing anything there: no folder is made and no
    // file removed. Entries that are not values (see above) are left out.
    static std::map<std::string, std::string> ReadAll(const std::string& dir);
    FilePreferenceStore(const std::string& dir, PreferenceFileCalls calls, Clock clock);
    // Makes pending changes durable; failures are logged, since a destructor cannot report them.
    ~FilePreferenceStore() override;
    FilePreferenceStore(const FilePreferenceStore&) = delete;
    FilePreferenceStore& operator=(const FilePreferenceStore&) = delete;

    std::string GetString(const std::string& key, const std::string& defaultValue = {}) const override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    bool RenameKey(const std::string& from, const std::string& to) override;
    void Save() override;
    void SyncIfDue() override;

    const std::string& Directory() const { return prefsDir; }
    std::string PathOf(const std::string& key) const;
    // Whether some change is not yet durable.
    bool HasPendingSync() const { return !pendingFiles.empty() || directoryDirty; }

private:
    void WriteAll(int fd, const std::string& value, const std::string& path);
    void MarkDirectoryDirty();
    void MarkDirty(const std::string& key);
    void SyncPending();
    void RemoveLeftoverTemporaries();
    void RecoverAfterPowerCut();
    std::string SyncedPathOf(const std::string& key) const;
    std::vector<std::string> KeysWithSyncedText() const;
    void SyncFile(const std::string& path, int flags = 0);

    std::string prefsDir;
    PreferenceFileCalls calls;
    Clock clock;
    std::set<std::string> pendingFiles; // keys replaced since the last sync
    bool directoryDirty = false;
    std::chrono::steady_clock::time_point dirtySince{};
};

// An in-memory store, for tests and for a run that saves nothing; counts writes per key so a test
// can assert "saved once".
class MemoryPreferenceStore final : public IPreferenceStore {
public:
    MemoryPreferenceStore() = default;
    // Starts with these values (none of them counted as a write).
    explicit MemoryPreferenceStore(std::map<std::string, std::string> initial) : values(std::move(initial)) {}

    std::string GetString(const std::string& key, const std::string& defaultValue = {}) const override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    bool RenameKey(const std::string& from, const std::string& to) override;
    void Save() override { ++saveCount; }

    int WriteCount(const std::string& key) const;
    int TotalWrites() const;
    int SaveCount() const { return saveCount; }
    const std::map<std::string, std::string>& Values() const { return values; }

private:
    std::map<std::string, std::string> values;
    std::map<std::string, int> writes;
    int saveCount = 0;
};

// The data folder of one running game: an exclusive lock (flock) on DIR/lock, held while the
// object lives and released by the system however the process ends, so a game killed on the spot
// never leaves its folder locked.
class DataFolderInUseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DataFolderLock {
public:
    // Makes DIR when it is missing and takes the lock. Throws DataFolderInUseError when another
    // process holds it. Where no lock file can be made (a read-only folder, a file in the folder's
    // place) nothing can be saved either, so nothing can be damaged: the lock is then not held.
    explicit DataFolderLock(const std::string& dir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    bool Held() const { return fd >= 0; }

private:
    int fd = -1;
};

} // namespace engine
