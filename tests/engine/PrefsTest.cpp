#include <gtest/gtest.h>

#include "support/ScratchDir.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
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

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A clock the test moves by hand.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    FilePreferenceStore::Clock Function() {
        return [this] { return now; };
    }
    void Advance(std::chrono::milliseconds ms) { now += ms; }
};

class PrefsTest : public ::testing::Test {
protected:
    fs::path PrefsDir() const { return dir.path / "prefs"; }
    TempDir dir;
};

} // namespace

TEST_F(PrefsTest, CreatesThePrefsDirectoryAndReadsDefaultsForMissingKeys) {
    const fs::path nested = dir.path / "a" / "b";
    FilePreferenceStore store(nested.string());
    EXPECT_TRUE(fs::is_directory(nested / "prefs"));
    EXPECT_FALSE(store.HasKey("PlayerData"));
    EXPECT_EQ(store.GetString("PlayerData", "fallback"), "fallback");
    EXPECT_EQ(store.GetString("PlayerData"), "");
}

TEST_F(PrefsTest, ValuesAreStoredVerbatimAndSurviveReopening) {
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
            EXPECT_EQ(ReadFile(PrefsDir() / key), value) << key;
        }
    }
    FilePreferenceStore reopened(dir.path.string());
    for (const auto& [key, value] : cases) EXPECT_EQ(reopened.GetString(key, "default"), value) << key;
}

TEST_F(PrefsTest, ReplacingLeavesOnlyTheKeyFiles) {
    FilePreferenceStore store(dir.path.string());
    for (int i = 0; i < 20; ++i) store.SetString("PlayerData", "value " + std::to_string(i));
    store.SetString("Other", "x");
    EXPECT_EQ(store.GetString("PlayerData"), "value 19");
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{"PlayerData", "Other"}));
}

TEST_F(PrefsTest, DeleteKeyRemovesTheValue) {
    FilePreferenceStore store(dir.path.string());
    store.SetString("Gone", "x");
    store.DeleteKey("Gone");
    store.DeleteKey("NeverThere");
    EXPECT_FALSE(store.HasKey("Gone"));
    EXPECT_EQ(store.GetString("Gone", "d"), "d");
    EXPECT_TRUE(FilesIn(PrefsDir()).empty());
}

TEST_F(PrefsTest, BadKeysAreRejectedByEveryOperationOfBothStores) {
    const std::vector<std::string> bad = {"", ".", "..", "a/b", "../escape", "/abs", "a b", "a~b", "tab\t",
                                          "new\nline", std::string("nul\0x", 5), "\xC3\xA9", "a\\b", "*"};
    FilePreferenceStore file(dir.path.string());
    MemoryPreferenceStore memory;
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
    EXPECT_EQ(FilesIn(dir.path), (std::set<std::string>{"prefs"}));
}

TEST_F(PrefsTest, KeysOfTheAllowedCharactersAreAccepted) {
    FilePreferenceStore store(dir.path.string());
    for (const std::string key : {"PlayerData", "PlayerData.unreadable-12", "a_b-c.d", "...", ".hidden", "0"}) {
        EXPECT_TRUE(engine::IsValidPreferenceKey(key)) << key;
        store.SetString(key, key + "!");
        EXPECT_EQ(store.GetString(key), key + "!");
    }
}

TEST_F(PrefsTest, LeftoverTemporaryFilesAreIgnoredAndCleanedAtOpen) {
    fs::create_directories(PrefsDir());
    std::ofstream(PrefsDir() / "pending~a1b2c3") << "half a save";
    std::ofstream(PrefsDir() / "PlayerData") << "kept";
    FilePreferenceStore store(dir.path.string());
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{"PlayerData"}));
    EXPECT_EQ(store.GetString("PlayerData"), "kept");
}

// Failing writes: each must throw with the path and leave the previous value and no temporary.
struct InjectedFailure {
    const char* name;
    std::function<void(PreferenceFileCalls&)> inject;
    int expectedErrno;
    friend void PrintTo(const InjectedFailure& f, std::ostream* os) { *os << f.name; }
};

class PrefsFailureTest : public PrefsTest, public ::testing::WithParamInterface<InjectedFailure> {};

TEST_P(PrefsFailureTest, FailingWriteThrowsAndKeepsTheOldValue) {
    PreferenceFileCalls calls = PreferenceFileCalls::System();
    bool failing = false;
    PreferenceFileCalls broken = calls;
    GetParam().inject(broken);
    PreferenceFileCalls switchable;
    switchable.write = [&](int fd, const void* d, std::size_t n) { return (failing ? broken : calls).write(fd, d, n); };
    switchable.fsync = [&](int fd) { return (failing ? broken : calls).fsync(fd); };
    switchable.rename = [&](const char* a, const char* b) { return (failing ? broken : calls).rename(a, b); };
    FakeClock clock;
    FilePreferenceStore store(dir.path.string(), switchable, clock.Function());
    store.SetString("PlayerData", "old save");

    failing = true;
    try {
        store.SetString("PlayerData", "new save that is lost");
        FAIL() << "no error reported";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), GetParam().expectedErrno);
        EXPECT_NE(std::string(e.what()).find((PrefsDir() / "PlayerData").string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(store.GetString("PlayerData"), "old save");
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{"PlayerData"}));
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
                            auto calls = std::make_shared<int>(0);
                            c.write = [calls](int fd, const void* d, std::size_t n) -> ssize_t {
                                if ((*calls)++ == 0) return ::write(fd, d, n < 3 ? n : 3);
                                errno = ENOSPC;
                                return -1;
                            };
                        },
                        ENOSPC},
        InjectedFailure{"NoProgress",
                        [](PreferenceFileCalls& c) {
                            c.write = [](int, const void*, std::size_t) -> ssize_t { return 0; };
                        },
                        EIO},
        InjectedFailure{"RenameFails",
                        [](PreferenceFileCalls& c) {
                            c.rename = [](const char*, const char*) { errno = EXDEV; return -1; };
                        },
                        EXDEV}),
    [](const ::testing::TestParamInfo<InjectedFailure>& param) { return std::string(param.param.name); });

TEST_F(PrefsTest, ShortWritesAndInterruptionsStillWriteEveryByte) {
    PreferenceFileCalls calls = PreferenceFileCalls::System();
    int attempts = 0;
    calls.write = [&](int fd, const void* d, std::size_t n) -> ssize_t {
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
    // A name longer than the file system allows.
    const std::string longKey(300, 'k');
    EXPECT_THROW(store.SetString(longKey, "v"), std::system_error);
    EXPECT_FALSE(store.HasKey(longKey));
    EXPECT_EQ(FilesIn(PrefsDir()), (std::set<std::string>{"Blocked"}));
    // Reading a key whose path is not a file is an error, not an empty value.
    EXPECT_THROW(store.GetString("Blocked"), std::system_error);
    EXPECT_FALSE(store.HasKey("Blocked"));
}

TEST_F(PrefsTest, PrefsPathThatIsAFileIsRefusedAtOpen) {
    std::ofstream(dir.path / "prefs") << "not a directory";
    EXPECT_THROW(FilePreferenceStore store(dir.path.string()), std::system_error);
}

// Durability is deferred: nothing is synced within a second of the first pending change; a later
// change after that, Save(), and the destructor sync everything.
class PrefsSyncTest : public PrefsTest {
protected:
    PreferenceFileCalls CountingCalls() {
        PreferenceFileCalls calls = PreferenceFileCalls::System();
        calls.fsync = [this](int fd) {
            ++fsyncs;
            if (fsyncFails) {
                errno = EIO;
                return -1;
            }
            return ::fsync(fd);
        };
        return calls;
    }
    int fsyncs = 0;
    bool fsyncFails = false;
    FakeClock clock;
};

TEST_F(PrefsSyncTest, SyncWaitsAboutASecondAfterTheFirstPendingChange) {
    FilePreferenceStore store(dir.path.string(), CountingCalls(), clock.Function());
    store.SetString("A", "1");
    clock.Advance(std::chrono::milliseconds(600));
    store.SetString("B", "2");
    store.SetString("A", "3");
    store.SyncIfDue();
    EXPECT_EQ(fsyncs, 0);
    EXPECT_TRUE(store.HasPendingSync());

    clock.Advance(std::chrono::milliseconds(400));
    store.SetString("C", "4");
    EXPECT_EQ(fsyncs, 4); // A, B, C and the directory
    EXPECT_FALSE(store.HasPendingSync());

    store.SetString("A", "5");
    store.Save();
    EXPECT_EQ(fsyncs, 6);
    store.Save();
    EXPECT_EQ(fsyncs, 6); // nothing pending
}

TEST_F(PrefsSyncTest, SyncIfDueAloneSyncsAfterTheDelay) {
    FilePreferenceStore store(dir.path.string(), CountingCalls(), clock.Function());
    store.SetString("A", "1");
    clock.Advance(FilePreferenceStore::kSyncDelay);
    store.SyncIfDue();
    EXPECT_EQ(fsyncs, 2);
}

TEST_F(PrefsSyncTest, DestructorAndSyncCommitPendingChanges) {
    {
        FilePreferenceStore store(dir.path.string(), CountingCalls(), clock.Function());
        store.SetString("A", "1");
        store.DeleteKey("A");
        store.SetString("B", "1");
        EXPECT_EQ(fsyncs, 0);
    }
    EXPECT_EQ(fsyncs, 2); // B and the directory; A is gone
    FilePreferenceStore store(dir.path.string(), CountingCalls(), clock.Function());
    store.SetString("C", "1");
    store.Sync();
    EXPECT_EQ(fsyncs, 4);
}

TEST_F(PrefsSyncTest, FailedSyncIsReportedByASaveAndLoggedWhenOpportunistic) {
    FilePreferenceStore store(dir.path.string(), CountingCalls(), clock.Function());
    store.SetString("A", "1");
    fsyncFails = true;
    EXPECT_THROW(store.Save(), std::system_error);
    EXPECT_TRUE(store.HasPendingSync());

    engine::LogCapture log;
    clock.Advance(std::chrono::seconds(2));
    EXPECT_NO_THROW(store.SetString("A", "2")); // the value itself is in place
    EXPECT_EQ(log.Messages(engine::LogLevel::Error).size(), 1u);
    EXPECT_EQ(store.GetString("A"), "2");

    fsyncFails = false;
    store.Save();
    EXPECT_FALSE(store.HasPendingSync());
}

TEST(MemoryPreferenceStoreTest, CountsWritesPerKey) {
    MemoryPreferenceStore store;
    store.SetString("A", "1");
    store.SetString("A", "2");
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
