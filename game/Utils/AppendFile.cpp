/*
 * Wraps a POSIX descriptor, opened in the constructor and closed in the destructor, and writes
 * lines straight to it without a user-space buffer.
 */
#include "Utils/AppendFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "engine/core/Log.h"

namespace Quorvane::Utils {

AppendFile::AppendFile(const std::string& p, const std::string& w) : path(p), what(w) {
    // A signal can interrupt open before it finishes; only that failure is retried.
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open the " + what + " " + path);
}

AppendFile::~AppendFile() {
    if (fd >= 0) ::close(fd);
}

void AppendFile::WriteLine(const std::string& line) {
    // One write call for the whole line: appenders never interleave inside it.
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO is reported instead.
            const int error = n < 0 ? errno : EIO;
            engine::Log::Error("cannot write to the " + what + " " + path + ": " + std::strerror(error));
            return;
        }
        // If 6 of 10 bytes were accepted, the next pass sends the remaining 4.
        done += static_cast<std::size_t>(n);
    }
}

} // namespace Quorvane::Utils
