// The executable with named pipes for its script and its sound: it waits for the other end without
// hanging on to it, and a signal ends the wait.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The game started in the background, its output in a file.
class Running {
public:
    Running(const std::vector<std::string>& args, const fs::path& output) {
        std::vector<std::string> argv{QUORVANE_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Running() {
        if (pid > 0 && !ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // The wait status once it has ended, or nothing after the time given.
    std::optional<int> WaitFor(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
    pid_t pid = -1;

private:
    bool ended = false;
};

fs::path MakeFifo(const fs::path& at) {
    EXPECT_EQ(::mkfifo(at.c_str(), 0600), 0);
    return at;
}

// Everything a writer puts into the pipe, read until the writer closes it; empty when no writer
// came within the time given.
std::string ReadAllFromFifo(const fs::path& fifo, int timeoutMs) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return "";
    std::string bytes;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EAGAIN) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

TEST(FifoRun, AScriptPipeWithoutAWriterIsWaitedForAndASignalEndsTheWait) {
    QuorvaneTest::ScratchDir dir("quorvane-fifo");
    const fs::path fifo = MakeFifo(dir.path / "script");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Running game({"--headless", "--frames", "5", "--data-dir", (dir.path / "data").string(), "--input", fifo.string()},
                     dir.path / "out.txt");
        ASSERT_GT(game.pid, 0);
        EXPECT_FALSE(game.WaitFor(std::chrono::milliseconds(500))) << "did not wait for a writer";
        ::kill(game.pid, signal);
        const std::optional<int> status = game.WaitFor(std::chrono::seconds(10));
        ASSERT_TRUE(status) << "the signal did not end the wait";
        EXPECT_FALSE(fs::exists(dir.path / "data")); // the game never started
    }
}

TEST(FifoRun, AScriptFromAPipeIsReadOnceItsWriterCloses) {
    QuorvaneTest::ScratchDir dir("quorvane-fifo");
    const fs::path fifo = MakeFifo(dir.path / "script");
    Running game({"--headless", "--frames", "5", "--data-dir", (dir.path / "data").string(), "--input", fifo.string()},
                 dir.path / "out.txt");
    ASSERT_GT(game.pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        // Opens once the game has the pipe open for reading.
        int fd = -1;
        for (int i = 0; i < 600 && fd < 0; ++i) {
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_GE(fd, 0) << "the game never opened the pipe";
        const std::string script = "2 key continue\n";
        EXPECT_EQ(::write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
        ::close(fd);
    }
    const std::optional<int> status = game.WaitFor(std::chrono::seconds(60));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << QuorvaneTest::ReadText(dir.path / "out.txt");
    EXPECT_TRUE(fs::exists(dir.path / "data/prefs/PlayerData"));
}

TEST(FifoRun, TheSoundGoesWholeToTheFirstReaderOfAPipe) {
    QuorvaneTest::ScratchDir dir("quorvane-fifo");
    const fs::path fifo = MakeFifo(dir.path / "sound.wav");
    std::string wav;
    std::thread reader([&] { wav = ReadAllFromFifo(fifo, 30000); });
    Running game({"--headless", "--frames", "30", "--data-dir", (dir.path / "data").string(), "--audio-out", fifo.string()},
                 dir.path / "out.txt");
    const std::optional<int> status = game.WaitFor(std::chrono::seconds(30));
    reader.join();
    ASSERT_TRUE(status) << "the game hung on the pipe";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << QuorvaneTest::ReadText(dir.path / "out.txt");
    // The whole file: the header's data size is what followed it.
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(wav[i])); };
    EXPECT_EQ(byte(40) | byte(41) << 8 | byte(42) << 16 | byte(43) << 24, wav.size() - 44);
}

TEST(FifoRun, ASoundPipeWithoutAReaderHoldsNothingBeforeTheRunAndASignalEndsTheWaitAfter) {
    QuorvaneTest::ScratchDir dir("quorvane-fifo");
    const fs::path fifo = MakeFifo(dir.path / "sound.wav");
    Running game({"--headless", "--frames", "5", "--data-dir", (dir.path / "data").string(), "--audio-out", fifo.string()},
                 dir.path / "out.txt");
    ASSERT_GT(game.pid, 0);
    // The run itself goes ahead (its save is made), then waits for a reader to write the sound to.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(dir.path / "data/prefs/PlayerData") && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(fs::exists(dir.path / "data/prefs/PlayerData")) << "the run did not go ahead";
    EXPECT_FALSE(game.WaitFor(std::chrono::milliseconds(300)));
    // A signal during the frames only stops them; the next one ends the wait for a reader.
    std::optional<int> status;
    for (int i = 0; i < 20 && !status; ++i) {
        ::kill(game.pid, SIGTERM);
        status = game.WaitFor(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(status) << "no signal ended the wait";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    EXPECT_NE(QuorvaneTest::ReadText(dir.path / "out.txt").find("Interrupted system call"), std::string::npos)
        << QuorvaneTest::ReadText(dir.path / "out.txt");
}

} // namespace
