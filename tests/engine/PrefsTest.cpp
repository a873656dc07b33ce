/*
 * Exercises a preference store that keeps each value as one file named after its key, its
 * in-memory counterpart, and the lock on a data folder. Tests reach the disk through a scratch
 * folder and check both what the store returns and which names lie in its prefs folder. Failures,
 * sync counts and recordings come from replacing members of PreferenceFileCalls, and a hand-moved
 * clock decides when a sync falls due. Those replacements and the clock refer back to test
 * objects, so the test objects must outlive the store, whose destructor still syncs. The closing
 * test replays recorded file operations to rebuild the folder after a power cut at each point.
 */
#include <gtest/gtest.h>

#include "support/ScratchDir.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"

namespace fs = std::filesystem;
using engine::FilePreferenceStore;
using engine::MemoryPreferenceStore;
using engine::PreferenceFileCalls;

namespace {

using TempDir = QuorvaneTest::ScratchDir;

// Reads in binary so that line endings and zero bytes compare exactly. A file that cannot be
// opened gives an empty string, so a test of an empty value also needs HasKey to prove that the
// file exists.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lists entries of every type, so directories, FIFOs and symlinks count as well as files. The set
// makes comparisons independent of directory order. A missing folder throws from the iterator.
std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A clock the test moves by hand.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    // The returned function captures this object rather than a copy of the time, which is how a
    // later Advance reaches a store already built. The clock must therefore stay in place and
    // outlive the store.
    FilePreferenceStore::Clock Function() {
        return [this] { return now; };
    }
    void Advance(std::chrono::milliseconds ms) { now += ms; }
};

class PrefsTest : public ::testing::Test {
protected:
    // Only computes the path. The folder exists once a store has been opened on the scratch folder
    // or the test has made it.
    fs::path PrefsDir() const { return dir.path / "prefs"; }
    TempDir dir;
};

} // namespace

TEST_F(PrefsTest, CreatesThePrefsDirectoryAndReadsDefaultsForMissingKeys) {
    // Neither a nor b exists yet, so opening the store has to create the missing parents as well
    // as prefs itself.
    const fs::path nested = dir.path / "a" / "b";
    FilePreferenceStore store(nested.string());
    EXPECT_TRUE(fs::is_directory(nested / "prefs"));
    EXPECT_FALSE(store.HasKey("PlayerData"));
    EXPECT_EQ(store.GetString("PlayerData", "fallback"), "fallback");
    EXPECT_EQ(store.GetString("PlayerData"), "");
}

TEST_F(PrefsTest, ValuesAreStoredVerbatimAndSurviveReopening) {
    // The texts are ones that a format with escaping, line translation or C strings would change.
    // The "nul" case passes its length of 4, since building from the literal alone would stop at
    // the first zero byte and give just "a".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"lines", "first\nsecond\r\nthird\n"},
        {"unicode", "h\xC3\xA9llo \xE4\xB8\x96\xE7\x95\x8C \xF0\x9F\x8E\xAE"},
        {"nul", std::string("a\0b\0", 4)},
        {"json", R"({"inventory":{"Items":{"Keys":[1],"Values":[5]}}})"},
        {"large", std::string(200000, 'x') + "end"},
    };
    {
        FilePreferenceStore store(dir.path.string());
        for (const auto& [key, value] : cases) store.SetString(key, value);
        for (const auto& [key, value] : cases) {
            EXPECT_TRUE(store.HasKey(key)) << key;
            EXPECT_EQ(store.GetString(key, "default"), value) << key;
            // The file has to equal the value byte for byte, which rules out a header, a
            // terminator or any escaping in the stored form.
            EXPECT_EQ(ReadFile(PrefsDir() / key), value) << key;
        }
    }
    // The first store has been destroyed by now, so these values can only come from the files.
    FilePreferenceStore reopened(dir.path.string());
    for (const auto& [key, value] : cases) EXPECT_EQ(reopened.GetString(key, "default"), value) << key;
}

TEST_F(PrefsTest, ReplacingLeavesOnlyTheKeyFiles) {
    FilePreferenceStore store(dir.path.string());
    // Twenty replacements must leave a single synced~PlayerData, not one per write. Other is
    // written once and replaces nothing, so it gets no such companion.
    for (int i = 0; i < 20; ++i) store.SetString("PlayerData", "value " + std::to_string(i));
    store.SetString("Other", "x");
    EXPECT_EQ(store.GetString("PlayerData"), "value 19");
    // Until the sync the last durable text of PlayerData waits beside it; then only keys are left.
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{"PlayerData", "Other", "synced~PlayerData"}));
    store.Save();
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{"PlayerData", "Other"}));
}

TEST_F(PrefsTest, DeleteKeyRemovesTheValue) {
    FilePreferenceStore store(dir.path.string());
    store.SetString("Gone", "x");
    store.DeleteKey("Gone");
    // Deleting a key that was never stored is not an error.
    store.DeleteKey("NeverThere");
    EXPECT_FALSE(store.HasKey("Gone"));
    EXPECT_EQ(store.GetString("Gone", "d"), "d");
    // The check covers the whole folder, so a delete may leave neither the value nor any companion
    // or temporary file of it.
    EXPECT_TRUE(FilesIn(PrefsDir()).empty());
}

TEST_F(PrefsTest, BadKeysAreRejectedByEveryOperationOfBothStores) {
    // A tilde is refused because the store's own file names, such as synced~PlayerData, contain
    // one, so no key can collide with them. The key with a zero byte passes its length of 5,
    // otherwise it would be the valid key "nul".
    const std::vector<std::string> bad = {"", ".", "..", "a/b", "../escape", "/abs", "a b", "a~b", "tab\t",
                                          "new\nline", std::string("nul\0x", 5), "\xC3\xA9", "a\\b", "*"};
    FilePreferenceStore file(dir.path.string());
    MemoryPreferenceStore memory;
    // The casts give both list elements one common type, without which the compiler could not
    // deduce the list for the loop.
    for (engine::IPreferenceStore* store : {static_cast<engine::IPreferenceStore*>(&file),
                                            static_cast<engine::IPreferenceStore*>(&memory)}) {
        for (const auto& key : bad) {
            EXPECT_FALSE(engine::IsValidPreferenceKey(key)) << key;
            EXPECT_THROW(store->SetString(key, "v"), std::invalid_argument) << key;
            EXPECT_THROW(store->GetString(key, "d"), std::invalid_argument) << key;
            EXPECT_THROW(store->HasKey(key), std::invalid_argument) << key;
            EXPECT_THROW(store->DeleteKey(key), std::invalid_argument) << key;
        }
    }
    EXPECT_TRUE(FilesIn(PrefsDir()).empty());
    EXPECT_TRUE(memory.Values().empty());
    // The parent folder is checked too, because a key such as "../escape" would have put its file
    // beside prefs rather than in it.
    EXPECT_EQ(FilesIn(dir.path), (std::set<std::string>{"prefs"}));
}

TEST_F(PrefsTest, KeysOfTheAllowedCharactersAreAccepted) {
    FilePreferenceStore store(dir.path.string());
    // Only the exact names "." and ".." are special to the file system, so "..." and a leading dot
    // are fine. The form "PlayerData.unreadable-12" must stay valid, as unreadable entries are
    // moved aside to names like it.
    for (const std::string key : {"PlayerData", "PlayerData.unreadable-12", "a_b-c.d", "...", ".hidden", "0"}) {
        EXPECT_TRUE(engine::IsValidPreferenceKey(key)) << key;
        store.SetString(key, key + "!");
        EXPECT_EQ(store.GetString(key), key + "!");
    }
}

TEST_F(PrefsTest, KeyLengthIsBoundedBelowTheFileSystemsNameLimit) {
    FilePreferenceStore file(dir.path.string());
    MemoryPreferenceStore memory;
    const std::string longest(engine::kMaxPreferenceKeyLength, 'k');
    // Pins the limit as a number. With the prefix "synced~" the longest key gives a file name of
    // 207 bytes, still under the 255 that common file systems allow.
    EXPECT_EQ(engine::kMaxPreferenceKeyLength, 200u);
    EXPECT_TRUE(engine::IsValidPreferenceKey(longest));
    file.SetString(longest, "v");
    EXPECT_EQ(file.GetString(longest), "v");
    // The lengths are 201, just over the limit, then both sides of 255, then one far beyond it.
    for (const std::size_t length : {engine::kMaxPreferenceKeyLength + 1, std::size_t{255}, std::size_t{256}, std::size_t{4096}}) {
        const std::string key(length, 'k');
        EXPECT_FALSE(engine::IsValidPreferenceKey(key)) << length;
        for (engine::IPreferenceStore* store : {static_cast<engine::IPreferenceStore*>(&file),
                                                static_cast<engine::IPreferenceStore*>(&memory)}) {
            EXPECT_THROW(store->SetString(key, "v"), std::invalid_argument) << length;
            EXPECT_THROW(store->GetString(key), std::invalid_argument) << length;
            // No key "A" exists, and renaming a missing key normally succeeds, so the new name has
            // to be checked before the old one is looked up.
            EXPECT_THROW(store->RenameKey("A", key), std::invalid_argument) << length;
        }
    }
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{longest}));
}

// Something other than a regular file under a key's name, made by a test.
struct NonRegularEntry {
    std::string name;
    // Expects a path where nothing exists yet. An ASSERT failing inside it leaves only this
    // function, not the calling test.
    std::function<void(const fs::path&)> make;
};

std::vector<NonRegularEntry> NonRegularEntries() {
    return {
        {"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"SymlinkToDevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"SymlinkToDevNull", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
        {"Directory", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
        {"Socket",
         [](const fs::path& p) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(s, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // The address holds the path in a small fixed array, so a long scratch path must fail
             // here rather than be cut short. The zeroed structure supplies the terminator after
             // at most size minus one copied bytes.
             ASSERT_LT(p.string().size(), sizeof address.sun_path);
             p.string().copy(address.sun_path, sizeof address.sun_path - 1);
             // Binding creates the entry in the folder, and closing the descriptor does not remove
             // it, so the socket stays behind for the test.
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(s);
         }},
    };
}

class PrefsNonRegularTest : public PrefsTest, public ::testing::WithParamInterface<NonRegularEntry> {};

TEST_P(PrefsNonRegularTest, IsRefusedUnreadWithoutBlockingAndCanBeMovedAside) {
    FilePreferenceStore store(dir.path.string());
    const fs::path entry = PrefsDir() / "PlayerData";
    GetParam().make(entry);
    // Run the read aside so that a reader stuck on a FIFO fails the test instead of hanging it.
    auto reading = std::make_shared<std::promise<std::string>>();
    // The future is taken before the thread starts, so the promise is not touched from two threads
    // while it is being set up.
    std::future<std::string> result = reading->get_future();
    // The thread is detached and shares ownership of the promise, but it holds the store by
    // reference. No path may leave the test before the read has finished, or the thread would use
    // a destroyed store.
    std::thread([&store, reading] {
        try {
            reading->set_value(store.GetString("PlayerData", "default"));
        } catch (...) {
            reading->set_exception(std::current_exception());
        }
    }).detach();
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the stuck reader go: a writer that comes and goes gives it an end of file.
        const int writer = ::open(entry.c_str(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing fails when the FIFO has no reader, so the descriptor may
        // be negative here.
        if (writer >= 0) ::close(writer);
        // Waits without a limit before failing, because FAIL returns and destroys the store that
        // the thread still uses.
        result.wait();
        FAIL() << "reading " << GetParam().name << " blocked";
    }
    try {
        // Rethrows on this thread whatever the reader caught, so the handler below can examine it.
        result.get();
        FAIL() << GetParam().name << " read as a value";
    } catch (const engine::UnreadablePreferenceError& e) {
        EXPECT_NE(std::string(e.what()).find(entry.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
    // HasKey speaks only for regular files. An entry that makes GetString throw therefore reads as
    // absent here, although its name is taken.
    EXPECT_FALSE(store.HasKey("PlayerData"));

    // Moving aside has to work on the name alone, since opening a FIFO could block and the socket
    // cannot be opened at all.
    EXPECT_TRUE(store.RenameKey("PlayerData", "PlayerData.unreadable-1"));
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{"PlayerData.unreadable-1"}));
    // Uses the status of the link itself, so a moved symlink must still be a symlink rather than
    // its target. The expected type comes from a second entry made the same way elsewhere, which
    // saves a table of types per case.
    EXPECT_EQ(fs::symlink_status(PrefsDir() / "PlayerData.unreadable-1").type(), [&] {
        const fs::path again = dir.path / "again";
        GetParam().make(again);
        const auto type = fs::symlink_status(again).type();
        fs::remove_all(again);
        return type;
    }());
    // With the odd entry out of the way the name is free again and takes an ordinary value.
    store.SetString("PlayerData", "new");
    EXPECT_EQ(store.GetString("PlayerData"), "new");
    store.Save();
}

// Names each instance after its entry, so the entry names must be unique and free of punctuation
// for gtest to accept them.
INSTANTIATE_TEST_SUITE_P(Entries, PrefsNonRegularTest, ::testing::ValuesIn(NonRegularEntries()),
                         [](const auto& param) { return param.param.name; });

TEST_F(PrefsTest, ValuesBeyondTheSizeLimitAreRefusedUnread) {
    FilePreferenceStore store(dir.path.string());
    // A value of exactly the maximum size is accepted. One byte more is refused, as the Huge file
    // shows.
    const std::string atLimit(engine::kMaxPreferenceValueSize, 'x');
    store.SetString("AtLimit", atLimit);
    EXPECT_EQ(store.GetString("AtLimit"), atLimit);
    // Sparse: one byte over the limit costs no disk.
    {
        std::ofstream(PrefsDir() / "Huge") << "x";
        fs::resize_file(PrefsDir() / "Huge", engine::kMaxPreferenceValueSize + 1);
    }
    EXPECT_THROW(store.GetString("Huge"), engine::UnreadablePreferenceError);
    // Unlike a FIFO, an oversized value is a regular file, so HasKey reports it even though
    // GetString refuses it. The refused file must also keep its full size.
    EXPECT_TRUE(store.HasKey("Huge"));
    EXPECT_EQ(fs::file_size(PrefsDir() / "Huge"), engine::kMaxPreferenceValueSize + 1);
}

TEST_F(PrefsTest, RenameKeyNeverReplacesAnythingInBothStores) {
    FilePreferenceStore file(dir.path.string());
    MemoryPreferenceStore memory;
    for (engine::IPreferenceStore* store : {static_cast<engine::IPreferenceStore*>(&file),
                                            static_cast<engine::IPreferenceStore*>(&memory)}) {
        store->SetString("From", "moving");
        store->SetString("Taken", "stays");
        // False means that the new name was taken, and both keys must then keep their own values.
        EXPECT_FALSE(store->RenameKey("From", "Taken"));
        EXPECT_EQ(store->GetString("Taken"), "stays");
        EXPECT_EQ(store->GetString("From"), "moving");
        EXPECT_TRUE(store->RenameKey("From", "Free"));
        EXPECT_EQ(store->GetString("Free"), "moving");
        EXPECT_FALSE(store->HasKey("From"));
        // A missing source counts as success because nothing remains under the old name, and the
        // new name must not come into being.
        EXPECT_TRUE(store->RenameKey("Missing", "Elsewhere"));
        EXPECT_FALSE(store->HasKey("Elsewhere"));
    }
    // A name held by something that is not a value is taken too.
    ASSERT_EQ(::mkfifo((PrefsDir() / "Fifo").c_str(), 0600), 0);
    EXPECT_FALSE(file.RenameKey("Free", "Fifo"));
    EXPECT_EQ(file.GetString("Free"), "moving");
    file.Save();
    EXPECT_FALSE(file.HasPendingSync());
}

TEST_F(PrefsTest, LeftoverTemporaryFilesAreIgnoredAndCleanedAtOpen) {
    fs::create_directories(PrefsDir());
    // The names are put in place before any store opens, because the cleaning belongs to opening.
    // A plain file under a valid key name is adopted as a value with no further record of it.
    std::ofstream(PrefsDir() / "pending~a1b2c3") << "half a save";
    std::ofstream(PrefsDir() / "PlayerData") << "kept";
    FilePreferenceStore store(dir.path.string());
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{"PlayerData"}));
    EXPECT_EQ(store.GetString("PlayerData"), "kept");
}

// Failing writes: each must throw with the path and leave the previous value and no temporary.
struct InjectedFailure {
    const char* name;
    // Replaces only the calls that should fail and leaves the others as the system's.
    std::function<void(PreferenceFileCalls&)> inject;
    int expectedErrno;
    // Found by gtest through argument-dependent lookup, so failures print the case name instead of
    // the raw bytes of the structure.
    friend void PrintTo(const InjectedFailure& f, std::ostream* os) { *os << f.name; }
};

class PrefsFailureTest : public PrefsTest, public ::testing::WithParamInterface<InjectedFailure> {};

TEST_P(PrefsFailureTest, FailingWriteThrowsAndKeepsTheOldValue) {
    PreferenceFileCalls calls = PreferenceFileCalls::System();
    bool failing = false;
    PreferenceFileCalls broken = calls;
    GetParam().inject(broken);
    PreferenceFileCalls switchable;
    // Each call picks its target from the flag when it runs, so one store can save normally first
    // and then fail. The lambdas refer to locals declared before the store, which therefore last
    // until its destructor has run.
    switchable.write = [&](int fd, const void* d, std::size_t n) { return (failing ? broken : calls).write(fd, d, n); };
    switchable.fsync = [&](int fd) { return (failing ? broken : calls).fsync(fd); };
    switchable.rename = [&](const char* a, const char* b) { return (failing ? broken : calls).rename(a, b); };
    // Creating and removing temporaries keeps working throughout, so the store is able to clean up
    // after the failed write.
    switchable.createTemporary = calls.createTemporary;
    switchable.unlink = calls.unlink;
    // The clock is never advanced, so no sync falls due and the failing save meets only the
    // injected write or rename.
    FakeClock clock;
    FilePreferenceStore store(dir.path.string(), switchable, clock.Function());
    store.SetString("PlayerData", "old save");

    failing = true;
    try {
        store.SetString("PlayerData", "new save that is lost");
        FAIL() << "no error reported";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), GetParam().expectedErrno);
        // The message must name the key's own path, not the temporary file that the write was
        // really going to.
        EXPECT_NE(std::string(e.what()).find((PrefsDir() / "PlayerData").string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(store.GetString("PlayerData"), "old save");
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{"PlayerData"}));
    // Turned off before the store is destroyed, so that its last sync goes through the real calls.
    failing = false;
}

INSTANTIATE_TEST_SUITE_P(
    WriteFailures, PrefsFailureTest,
    ::testing::Values(
        InjectedFailure{"DiskFull",
                        [](PreferenceFileCalls& c) {
                            c.write = [](int, const void*, std::size_t) -> ssize_t { errno = ENOSPC; return -1; };
                        },
                        ENOSPC},
        InjectedFailure{"DiskFullAfterSomeBytes",
                        [](PreferenceFileCalls& c) {
                            // The function object is copied on its way into the store, and the
                            // shared counter keeps the copies counting together.
                            auto calls = std::make_shared<int>(0);
                            c.write = [calls](int fd, const void* d, std::size_t n) -> ssize_t {
                                // The first call really writes up to 3 bytes and the next reports
                                // a full disk, so a partly written temporary exists and has to be
                                // removed.
                                if ((*calls)++ == 0) return ::write(fd, d, n < 3 ? n : 3);
                                errno = ENOSPC;
                                return -1;
                            };
                        },
                        ENOSPC},
        InjectedFailure{"NoProgress",
                        [](PreferenceFileCalls& c) {
                            // Returns 0 without setting errno. The store has to treat no progress
                            // as an error of its own and report EIO, since retrying would loop
                            // forever.
                            c.write = [](int, const void*, std::size_t) -> ssize_t { return 0; };
                        },
                        EIO},
        InjectedFailure{"RenameFails",
                        [](PreferenceFileCalls& c) {
                            // By the time this fails the new text is completely written, so only
                            // the step that puts it in place is lost.
                            c.rename = [](const char*, const char*) { errno = EXDEV; return -1; };
                        },
                        EXDEV}),
    [](const ::testing::TestParamInfo<InjectedFailure>& param) { return std::string(param.param.name); });

TEST_F(PrefsTest, ShortWritesAndInterruptionsStillWriteEveryByte) {
    PreferenceFileCalls calls = PreferenceFileCalls::System();
    int attempts = 0;
    calls.write = [&](int fd, const void* d, std::size_t n) -> ssize_t {
        // Odd attempts write at most 7 bytes and even ones are interrupted. The value has 43 bytes
        // and needs 7 successful writes, the last of 1 byte, so a store that offers all the
        // remaining bytes each time makes 13 attempts.
        if (++attempts % 2 == 0) {
            errno = EINTR;
            return -1;
        }
        return ::write(fd, d, n < 7 ? n : 7);
    };
    FakeClock clock;
    FilePreferenceStore store(dir.path.string(), calls, clock.Function());
    const std::string value = "a value longer than a few short writes \xE2\x9C\x93\n";
    store.SetString("Key", value);
    EXPECT_EQ(ReadFile(PrefsDir() / "Key"), value);
    EXPECT_GT(attempts, 10);
}

TEST_F(PrefsTest, RealFileSystemFailuresThrowWithoutLeavingTemporaries) {
    FilePreferenceStore store(dir.path.string());
    // The key's path is taken by a directory: the rename cannot replace it.
    fs::create_directories(PrefsDir() / "Blocked" / "inside");
    EXPECT_THROW(store.SetString("Blocked", "v"), std::system_error);
    EXPECT_TRUE(fs::is_directory(PrefsDir() / "Blocked" / "inside"));
    // A name longer than the file system allows is refused by the key check before any file is made.
    const std::string longKey(300, 'k');
    EXPECT_THROW(store.SetString(longKey, "v"), std::invalid_argument);
    EXPECT_THROW(store.HasKey(longKey), std::invalid_argument);
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{"Blocked"}));
    // Reading a key whose path is not a file is an error, not an empty value.
    EXPECT_THROW(store.GetString("Blocked"), std::system_error);
    // The directory case above expects UnreadablePreferenceError for such an entry, while this
    // test catches std::system_error, so the first type has to stay derived from the second.
    EXPECT_FALSE(store.HasKey("Blocked"));
}

TEST_F(PrefsTest, AFileWhereTheFolderShouldBeHoldsNothingAndRefusesWritesUntilItGoes) {
    std::ofstream(dir.path / "prefs") << "not a directory";
    // Opening over the file must not throw. The trouble surfaces only when something is written.
    FilePreferenceStore store(dir.path.string());
    EXPECT_FALSE(store.HasKey("PlayerData"));
    EXPECT_EQ(store.GetString("PlayerData", "default"), "default");
    try {
        store.SetString("PlayerData", "lost");
        FAIL() << "a write into a file reported no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOTDIR);
        EXPECT_NE(std::string(e.what()).find(PrefsDir().string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(dir.path / "prefs"), "not a directory");
    EXPECT_TRUE(FilePreferenceStore::ReadAll(dir.path.string()).empty());
    // Once the file is gone, the next write makes the folder.
    fs::remove(dir.path / "prefs");
    // The store was opened while the folder could not exist, so the write itself has to create it.
    store.SetString("PlayerData", "kept");
    EXPECT_EQ(ReadFile(PrefsDir() / "PlayerData"), "kept");
}

TEST_F(PrefsTest, ReadAllReadsTheValuesWithoutTouchingTheFolder) {
    // The folder is filled by hand because opening a store would delete the pending~ file that
    // ReadAll has to leave alone.
    fs::create_directories(PrefsDir());
    std::ofstream(PrefsDir() / "PlayerData") << "progress";
    std::ofstream(PrefsDir() / "Sound") << "off";
    std::ofstream(PrefsDir() / "pending~a1b2c3") << "another game's half-written save";
    ASSERT_EQ(::mkfifo((PrefsDir() / "Fifo").c_str(), 0600), 0);
    EXPECT_EQ(FilePreferenceStore::ReadAll(dir.path.string()),
              (std::map<std::string, std::string>{{"PlayerData", "progress"}, {"Sound", "off"}}));
    // The temporary and the FIFO are left out of the result but stay in the folder, and the FIFO
    // must not block the read.
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{"PlayerData", "Sound", "pending~a1b2c3", "Fifo"}));
    EXPECT_TRUE(FilePreferenceStore::ReadAll((dir.path / "missing").string()).empty());
    EXPECT_FALSE(fs::exists(dir.path / "missing"));

    MemoryPreferenceStore memory(FilePreferenceStore::ReadAll(dir.path.string()));
    EXPECT_EQ(memory.GetString("Sound"), "off");
    // Values handed over at construction are not counted as writes.
    EXPECT_EQ(memory.TotalWrites(), 0);
}

TEST(DataFolderLockTest, OneGameHoldsAFolderAtATimeAndLetsGoWhenItEnds) {
    QuorvaneTest::ScratchDir dir;
    const std::string folder = (dir.path / "data").string();
    {
        engine::DataFolderLock first(folder);
        EXPECT_TRUE(first.Held());
        try {
            // The second lock is taken by the same process and must still be refused, so the lock
            // cannot be of a kind that a process shares with itself.
            engine::DataFolderLock second(folder);
            FAIL() << "a second holder was let in";
        } catch (const engine::DataFolderInUseError& e) {
            EXPECT_NE(std::string(e.what()).find(folder), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("in use by another running game"), std::string::npos) << e.what();
        }
        // The lock belongs to one folder, so another folder can be held at the same time.
        engine::DataFolderLock other((dir.path / "other").string());
        EXPECT_TRUE(other.Held());
    }
    // Succeeds only because the closing brace destroyed the first lock.
    engine::DataFolderLock again(folder);
    EXPECT_TRUE(again.Held());
    // Where nothing can be written, nothing can be damaged: no lock, and no error.
    std::ofstream(dir.path / "file") << "x";
    engine::DataFolderLock none((dir.path / "file").string());
    EXPECT_FALSE(none.Held());
}

// Durability is deferred: nothing is synced within a second of the first pending change; a later
// change after that, Save(), and the destructor sync the new texts and then the folder.
class PrefsSyncTest : public PrefsTest {
protected:
    // The replacement fsync updates this fixture's counters, so one fixture can add up the syncs
    // of several stores.
    PreferenceFileCalls CountingCalls() {
        PreferenceFileCalls calls = PreferenceFileCalls::System();
        calls.fsync = [this](int fd) {
            struct stat st {};
            // Files and the folder go through the same fsync call, and only the descriptor's type
            // tells them apart.
            const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
            ++(folder ? folderSyncs : fileSyncs);
            // A failing folder sync is still counted, while file syncs keep working.
            if (folder && folderSyncFails) {
                errno = EIO;
                return -1;
            }
            return ::fsync(fd);
        };
        return calls;
    }
    int fileSyncs = 0;
    int folderSyncs = 0;
    bool folderSyncFails = false;
    FakeClock clock;
};

TEST_F(PrefsSyncTest, SyncWaitsAboutASecondAfterTheFirstPendingChange) {
    FilePreferenceStore store(dir.path.string(), CountingCalls(), clock.Function());
    store.SetString("A", "1");
    clock.Advance(std::chrono::milliseconds(600));
    // The changes fall at 0 and 600 ms. The delay runs from the first of them, so the write of C
    // at 600 + 400 = 1000 ms finds the sync due, though B has waited only 400 ms.
    store.SetString("B", "2");
    store.SetString("A", "3");
    store.SyncIfDue();
    EXPECT_EQ(fileSyncs + folderSyncs, 0);
    EXPECT_TRUE(store.HasPendingSync());
    // Until then A's last durable text waits beside it.
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{"A", "B", "synced~A"}));

    clock.Advance(std::chrono::milliseconds(400));
    store.SetString("C", "4");
    // A was written twice but is synced once, and C is included although its own write set off the
    // sync.
    EXPECT_EQ(fileSyncs, 3); // A, B, C
    EXPECT_EQ(folderSyncs, 1);
    EXPECT_FALSE(store.HasPendingSync());
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{"A", "B", "C"}));

    store.SetString("A", "5");
    store.Save();
    EXPECT_EQ(fileSyncs, 4);
    EXPECT_EQ(folderSyncs, 2);
    store.Save();
    // The totals stay at 4 file syncs and 2 folder syncs, so a Save with nothing pending touches
    // no descriptor.
    EXPECT_EQ(fileSyncs + folderSyncs, 6); // nothing pending
}

TEST_F(PrefsSyncTest, SyncIfDueAloneSyncsAfterTheDelay) {
    FilePreferenceStore store(dir.path.string(), CountingCalls(), clock.Function());
    store.SetString("A", "1");
    // Moves the clock by exactly the delay, so the boundary itself counts as due.
    clock.Advance(FilePreferenceStore::kSyncDelay);
    store.SyncIfDue();
    EXPECT_EQ(fileSyncs, 1);
    EXPECT_EQ(folderSyncs, 1);
}

TEST_F(PrefsSyncTest, DestructorAndSyncCommitPendingChanges) {
    {
        FilePreferenceStore store(dir.path.string(), CountingCalls(), clock.Function());
        store.SetString("A", "1");
        // A is gone before its text was ever synced, so it costs no file sync. The folder's sync
        // covers its removal.
        store.DeleteKey("A");
        store.SetString("B", "1");
        EXPECT_EQ(fileSyncs + folderSyncs, 0);
    }
    EXPECT_EQ(fileSyncs, 1); // B; A is gone
    EXPECT_EQ(folderSyncs, 1);
    // The counters carry on from the first store, so 1 + 1 = 2 also shows that opening a clean
    // folder adds no folder sync.
    FilePreferenceStore store(dir.path.string(), CountingCalls(), clock.Function());
    store.SetString("C", "1");
    store.Sync();
    EXPECT_EQ(folderSyncs, 2);
}

TEST_F(PrefsSyncTest, FailedSyncIsReportedByASaveAndLoggedWhenOpportunistic) {
    FilePreferenceStore store(dir.path.string(), CountingCalls(), clock.Function());
    store.SetString("A", "1");
    folderSyncFails = true;
    EXPECT_THROW(store.Save(), std::system_error);
    // A failed sync must leave the changes pending, otherwise a later Save would have nothing to
    // retry.
    EXPECT_TRUE(store.HasPendingSync());

    engine::LogCapture log;
    clock.Advance(std::chrono::seconds(2));
    // The sync is overdue and fails again, but the caller asked only for a write, which succeeded.
    // The failure goes to the log instead of being thrown.
    EXPECT_NO_THROW(store.SetString("A", "2")); // the value itself is in place
    EXPECT_EQ(log.Messages(engine::LogLevel::Error).size(), 1u);
    EXPECT_EQ(store.GetString("A"), "2");

    folderSyncFails = false;
    store.Save();
    EXPECT_FALSE(store.HasPendingSync());
}

TEST(MemoryPreferenceStoreTest, CountsWritesPerKey) {
    MemoryPreferenceStore store;
    store.SetString("A", "1");
    store.SetString("A", "2");
    // An empty value still counts as a write and makes the key exist.
    store.SetString("B", "");
    EXPECT_EQ(store.WriteCount("A"), 2);
    EXPECT_EQ(store.WriteCount("B"), 1);
    EXPECT_EQ(store.WriteCount("C"), 0);
    EXPECT_EQ(store.TotalWrites(), 3);
    EXPECT_TRUE(store.HasKey("B"));
    EXPECT_EQ(store.GetString("A", "d"), "2");
    store.DeleteKey("A");
    EXPECT_EQ(store.GetString("A", "d"), "d");
    store.Save();
    EXPECT_EQ(store.SaveCount(), 1);
}

// --- power cuts ---
//
// Every file operation of a run of saves is recorded, and each state a power cut could leave is
// rebuilt and opened: names survive in the order they were changed (any prefix of the operations),
// and a file's bytes survive only once it was synced. Each state must read the last value that was
// synced or a later one, never an empty file.

namespace {

// Writes and syncs are recorded by inode and renames and unlinks by name, because bytes belong to
// the inode and follow it through a rename. Create holds both and so links the two.
struct DiskOperation {
    enum Kind { Create, Write, SyncFile, Rename, Unlink } kind;
    ino_t inode = 0;
    std::string name, to, bytes;
};

// Runs the real call first and records it only on success, so the list holds just what changed the
// disk. The calls it hands out point at this object, which must outlive the store.
struct RecordedDisk {
    std::vector<DiskOperation> operations;

    static ino_t InodeOf(int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
    }
    PreferenceFileCalls Calls() {
        PreferenceFileCalls calls = PreferenceFileCalls::System();
        // The lambdas keep this untouched copy, so each one reaches the system call rather than
        // itself.
        PreferenceFileCalls real = calls;
        calls.createTemporary = [this, real](char* pattern) {
            const int fd = real.createTemporary(pattern);
            // The name is read from the buffer after the call, once the call has had the chance to
            // fill in the final name.
            if (fd >= 0) operations.push_back({DiskOperation::Create, InodeOf(fd), fs::path(pattern).filename().string(), "", ""});
            return fd;
        };
        calls.write = [this, real](int fd, const void* data, std::size_t size) {
            const ssize_t n = real.write(fd, data, size);
            // Records the n bytes accepted, not the size offered, so a short write is replayed as
            // it happened.
            if (n > 0) operations.push_back({DiskOperation::Write, InodeOf(fd), "", "", std::string(static_cast<const char*>(data), n)});
            return n;
        };
        calls.fsync = [this, real](int fd) {
            struct stat st {};
            ::fstat(fd, &st);
            const int result = real.fsync(fd);
            // The folder's sync makes names durable; in a model where names always survive in
            // order, it adds nothing.
            if (result == 0 && !S_ISDIR(st.st_mode)) operations.push_back({DiskOperation::SyncFile, st.st_ino, "", "", ""});
            return result;
        };
        calls.rename = [this, real](const char* from, const char* to) {
            const int result = real.rename(from, to);
            if (result == 0) {
                operations.push_back({DiskOperation::Rename, 0, fs::path(from).filename().string(), fs::path(to).filename().string(), ""});
            }
            return result;
        };
        calls.unlink = [this, real](const char* path) {
            const int result = real.unlink(path);
            if (result == 0) operations.push_back({DiskOperation::Unlink, 0, fs::path(path).filename().string(), "", ""});
            return result;
        };
        return calls;
    }
};

// The folder as a power cut after the first `kept` operations leaves it, from a folder whose
// files were all synced.
std::map<std::string, std::string> AfterPowerCut(const std::map<std::string, std::pair<ino_t, std::string>>& synced,
                                                 const std::vector<DiskOperation>& operations, std::size_t kept) {
    // One side holds all that was written, the other only what the last sync secured.
    struct Inode {
        std::string bytes, durable;
    };
    std::map<std::string, ino_t> names;
    std::map<ino_t, Inode> inodes;
    for (const auto& [name, file] : synced) {
        names[name] = file.first;
        inodes[file.first] = {file.second, file.second};
    }
    for (std::size_t i = 0; i < kept; ++i) {
        const DiskOperation& op = operations[i];
        switch (op.kind) {
        case DiskOperation::Create:
            names[op.name] = op.inode;
            // Starts the inode from empty, because the system may reuse the number of an unlinked
            // file and its old bytes must not return.
            inodes[op.inode] = {};
            break;
        case DiskOperation::Write: inodes[op.inode].bytes += op.bytes; break;
        case DiskOperation::SyncFile: inodes[op.inode].durable = inodes[op.inode].bytes; break;
        case DiskOperation::Rename:
            // The target name moves to the source's inode and whatever it named before becomes
            // unreachable. A source name missing from the model throws instead of passing
            // unnoticed.
            names[op.to] = names.at(op.name);
            names.erase(op.name);
            break;
        case DiskOperation::Unlink: names.erase(op.name); break;
        }
    }
    std::map<std::string, std::string> files;
    // A file created, written and renamed to a key without a sync therefore comes out empty, the
    // worst a power cut can do to it in this model.
    for (const auto& [name, inode] : names) files[name] = inodes[inode].durable;
    return files;
}

} // namespace

TEST_F(PrefsTest, EveryStateAPowerCutCanLeaveReadsTheLastSyncedValueOrALaterOne) {
    const std::string key = "PlayerData";
    // A shopping trip from a synced save with progress: several saves within one second, the
    // folder's sync, then more.
    std::vector<std::string> values;
    // Value 0 is the synced starting point. Values 1 to 3 stay unsynced, the write of 4 meets a
    // due sync, and 5 and 6 wait for the final Save.
    for (int coins : {1000, 850, 820, 760, 700, 640, 610}) {
        values.push_back(R"({"inventory":{"Items":{"Keys":[1],"Values":[)" + std::to_string(coins) + R"(]}},"padding":")" +
                         std::string(5000, 'p') + "\"}");
    }
    {
        FilePreferenceStore store(dir.path.string());
        store.SetString(key, values[0]);
        store.Save();
    }
    // Records the real inode numbers and bytes of the starting files, since the recorded
    // operations refer to files by those numbers.
    std::map<std::string, std::pair<ino_t, std::string>> synced;
    for (const auto& entry : fs::directory_iterator(PrefsDir())) {
        struct stat st {};
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        synced[entry.path().filename().string()] = {st.st_ino, ReadFile(entry.path())};
    }

    RecordedDisk disk;
    FakeClock clock;
    {
        FilePreferenceStore store(dir.path.string(), disk.Calls(), clock.Function());
        store.SetString(key, values[1]);
        store.SetString(key, values[2]);
        store.SetString(key, values[3]);
        clock.Advance(FilePreferenceStore::kSyncDelay);
        store.SetString(key, values[4]);
        store.SetString(key, values[5]);
        store.SetString(key, values[6]);
        store.Save();
    }
    ASSERT_FALSE(disk.operations.empty());

    std::size_t value = 0;  // the value whose name is the last to have reached the folder
    std::size_t durable = 0; // the last value whose bytes were synced
    // Runs from no operations to all of them. Each round looks at the newest operation only: a
    // rename onto the key raises value, and a file sync brings durable up to it.
    for (std::size_t kept = 0; kept <= disk.operations.size(); ++kept) {
        if (kept > 0 && disk.operations[kept - 1].kind == DiskOperation::Rename && disk.operations[kept - 1].to == key) ++value;
        // Only the key is written here, so every file sync is of its newest text.
        if (kept > 0 && disk.operations[kept - 1].kind == DiskOperation::SyncFile) durable = value;
        TempDir after;
        fs::create_directories(after.path / "prefs");
        for (const auto& [name, bytes] : AfterPowerCut(synced, disk.operations, kept)) {
            std::ofstream(after.path / "prefs" / name, std::ios::binary) << bytes;
        }
        // Opening performs any recovery, so the read and the folder listing below both judge the
        // recovered state.
        FilePreferenceStore reopened(after.path.string());
        const std::string read = reopened.GetString(key);
        bool allowed = false;
        // With durable at 0 and value at 3, any of values 0 to 3 passes. An empty or shortened
        // text matches none of them and fails.
        for (std::size_t v = durable; v <= value; ++v) allowed = allowed || read == values[v];
        EXPECT_TRUE(allowed) << "after " << kept << " of " << disk.operations.size() << " file operations: read "
                             << read.substr(0, 60) << ", last synced " << values[durable].substr(0, 60);
        // What the open brought back is durable and nothing is left beside it.
        EXPECT_EQ(FilesIn(after.path / "prefs"), (std::set<std::string>{key})) << "after " << kept;
    }
    // Both counters must end at 6, which proves that the recording held every save and its final
    // sync. Without this, missed operations could let the loop pass while checking little.
    EXPECT_EQ(value, values.size() - 1);
    EXPECT_EQ(durable, values.size() - 1);
}
