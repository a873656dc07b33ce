/*
 * Runs engine::PrepareVideoEnvironment against real directories and checks what it leaves in
 * XDG_RUNTIME_DIR. An unusable value must give way to a private per-user directory under TMPDIR, a
 * usable one must stay, and a per-user name that is already taken by a link or an open directory
 * must leave the variable unset. The cases change the process environment, so the fixture saves it
 * before each and restores it after.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/window/Window.h"

namespace {

namespace fs = std::filesystem;

std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void SetEnv(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

// Runs each case with TMPDIR in a fresh directory of its own, and puts the environment back.
class VideoEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedRuntime = Env("XDG_RUNTIME_DIR");
        savedTmp = Env("TMPDIR");
        // temp_directory_path() reads TMPDIR, so the pattern has to be built before TMPDIR is
        // overridden below. mkdtemp writes the final name into the string itself.
        std::string pattern = (fs::temp_directory_path() / "quorvane-videoenv-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        tmp = pattern;
        setenv("TMPDIR", tmp.c_str(), 1);
        expected = tmp / ("quorvane-runtime-" + std::to_string(geteuid()));
    }
    void TearDown() override {
        SetEnv("XDG_RUNTIME_DIR", savedRuntime);
        SetEnv("TMPDIR", savedTmp);
        // With an error code remove_all reports failure instead of throwing out of the teardown.
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
    }

    std::optional<std::string> savedRuntime;
    std::optional<std::string> savedTmp;
    fs::path tmp;
    fs::path expected;
};

TEST_F(VideoEnvironmentTest, UnsetOrUnusableRuntimeDirBecomesAPrivateOneOfThisUser) {
    const fs::path file = tmp / "a-file";
    std::ofstream(file) << "not a directory";
    // From the second value on, the per-user directory already exists, so these passes also check
    // that it is accepted again.
    const std::optional<std::string> cases[] = {std::nullopt, "", "relative/dir", (tmp / "missing").string(), file.string()};
    for (const auto& value : cases) {
        SCOPED_TRACE(value.value_or("(unset)"));
        SetEnv("XDG_RUNTIME_DIR", value);
        engine::PrepareVideoEnvironment();
        EXPECT_EQ(Env("XDG_RUNTIME_DIR"), expected.string());
        struct stat st {};
        // lstat does not follow links, so a link to a directory would fail the S_ISDIR check.
        ASSERT_EQ(lstat(expected.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
    }
}

TEST_F(VideoEnvironmentTest, UsableRuntimeDirIsLeftAlone) {
    const fs::path own = tmp / "session";
    fs::create_directory(own);
    setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    engine::PrepareVideoEnvironment();
    EXPECT_EQ(Env("XDG_RUNTIME_DIR"), own.string());
    EXPECT_FALSE(fs::exists(expected));
}

TEST_F(VideoEnvironmentTest, ANameTakenByALinkOrAnOpenDirectoryIsNotUsed) {
    const fs::path elsewhere = tmp / "elsewhere";
    fs::create_directory(elsewhere);
    chmod(elsewhere.c_str(), 0700);
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link to a private directory" : "a directory others may enter");
        // Removes the link itself on the second pass, not the directory it points to.
        fs::remove_all(expected);
        if (link) {
            fs::create_directory_symlink(elsewhere, expected);
        } else {
            fs::create_directory(expected);
            // Set explicitly because the umask narrows the mode that create_directory gives.
            chmod(expected.c_str(), 0755);
        }
        unsetenv("XDG_RUNTIME_DIR");
        engine::PrepareVideoEnvironment();
        EXPECT_EQ(Env("XDG_RUNTIME_DIR"), std::nullopt);
    }
}

} // namespace
