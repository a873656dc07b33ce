#include "App/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/render/Render.h"

namespace Quorvane::App {

namespace {

std::string CannotWrite(const std::string& option, const std::string& file, int error) {
    return option + ": cannot write " + file + ": " + std::strerror(error);
}

// Opening for writing answers for every reason at once; an existing file is not truncated and a
// new one is taken away again. A pipe is only asked for its permission: opening and closing it
// would hand its reader an empty file.
void CheckWritable(const std::string& option, const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        if (::access(file.c_str(), W_OK) != 0) throw ArgumentError(CannotWrite(option, file, errno));
        return;
    }
    int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != ENOENT) throw ArgumentError(CannotWrite(option, file, errno));
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw ArgumentError(CannotWrite(option, file, errno));
    ::close(fd);
    ::unlink(file.c_str());
}

} // namespace

void CheckArguments(Options& o) {
    namespace fs = std::filesystem;
    if (!o.screenshotFile.empty()) {
        try {
            engine::CheckImageFileCanBeWritten(o.screenshotFile);
        } catch (const engine::RenderError& e) {
            throw ArgumentError(std::string("--screenshot: ") + e.what());
        }
    }
    if (!o.audioOutFile.empty()) {
        try {
            engine::CheckAudioFileCanBeWritten(o.audioOutFile);
        } catch (const engine::AudioError& e) {
            throw ArgumentError(std::string("--audio-out: ") + e.what());
        }
    }
    if (!o.analyticsFile.empty()) CheckWritable("--analytics", o.analyticsFile);
    if (!o.battleLogFile.empty()) CheckWritable("--battle-log", o.battleLogFile);
    if (!o.recordFile.empty()) {
        std::error_code same;
        if (!o.inputFile.empty() && fs::equivalent(o.inputFile, o.recordFile, same)) {
            // Opening the recording empties it: the script about to be played would be lost.
            throw ArgumentError("--record: '" + o.recordFile + "' is the --input script; record to another file");
        }
        CheckWritable("--record", o.recordFile);
    }
    if (!o.contentDir.empty()) {
        std::error_code ec;
        const fs::file_status status = fs::status(o.contentDir, ec);
        if (!fs::exists(status)) throw ArgumentError("--content: the folder '" + o.contentDir + "' does not exist");
        if (!fs::is_directory(status)) throw ArgumentError("--content: '" + o.contentDir + "' is not a folder");
    }
    // Last: a pipe read for a run that another option then refuses would lose its script.
    if (!o.inputFile.empty()) {
        try {
            o.inputText = engine::ScriptedInput::ReadText(o.inputFile);
        } catch (const engine::InputScriptError& e) {
            throw ArgumentError(std::string("--input: ") + e.what());
        }
    }
}

} // namespace Quorvane::App
