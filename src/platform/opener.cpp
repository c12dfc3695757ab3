/*
 * Starts an external program on a web address, mail address or file path, and builds a share sheet
 * and picture saving on top. Each opener first checks the text with IsOpenableAddress; the
 * spawning one then keeps the child's pid so that later opens, or its destructor, can collect the
 * finished process. Sharing goes through whichever opener the sheet holds, while saving a picture
 * ends in SavePictureInto, which copies the bytes under a name not yet taken. The recording
 * variants note each accepted call in a list and start nothing.
 */
#include "platform/opener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/files.h"
#include "platform/log.h"

extern char** environ;

bool IsOpenableAddress(const std::string& a) {
    if (a.empty() || a.size() > 4096) return false;
    // Unsigned, so UTF-8 bytes from 0x80 up pass; as negative chars they would compare below 0x20.
    for (unsigned char c : a)
        if (c < 0x20 || c == 0x7f) return false;
    for (const char* scheme : {"http://", "https://", "mailto:"})
        if (a.rfind(scheme, 0) == 0) return a.size() > std::strlen(scheme);
    // A file: an absolute path, so it can never be taken for an option.
    return a[0] == '/';
}

SpawnOpener::~SpawnOpener() {
    Reap();
}

bool SpawnOpener::Open(const std::string& address) {
    if (!IsOpenableAddress(address)) {
        LogWarning("open: refused an address that is not http, https, mailto or a file path");
        return false;
    }
    Reap();
    // The address travels as one argument with no shell between, so spaces and quotes in it need
    // no escaping.
    std::vector<char*> argv{const_cast<char*>(program_.c_str()), const_cast<char*>(address.c_str()), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with the default signal handling, whatever the game has set.
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // The error comes back as the return value, not through errno. Success means only that the
    // child was started, not that it managed to open the address.
    int err = posix_spawnp(&pid, program_.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        LogWarning("open: cannot start " + program_ + ": " + std::strerror(err));
        return false;
    }
    children_.push_back(pid);
    LogInfo("open: " + address);
    return true;
}

void SpawnOpener::Reap() {
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) != 0;  // finished, or not ours any more
    });
}

void SpawnOpener::WaitAll() {
    for (pid_t pid : children_) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    children_.clear();
}

bool RecordingOpener::Open(const std::string& address) {
    if (!IsOpenableAddress(address)) return false;
    opened.push_back(address);
    LogInfo("open (not started here): " + address);
    return true;
}

void OpenerShareSheet::Share(const ShareItem& item, std::function<void(bool)> done) {
    LogInfo("share: \"" + item.text + "\" " + item.subject + (item.file.empty() ? "" : " with " + item.file));
    // A file takes precedence over the subject, which otherwise is opened as the address. `done`
    // runs before Share returns and hears only whether the opener accepted.
    bool shown = item.file.empty() ? opener_.Open(item.subject) : opener_.Open(item.file);
    if (done) done(shown);
}

bool OpenerShareSheet::CopyText(const std::string& text) {
    if (!clipboard_ || !clipboard_(text)) {
        LogWarning("share: no clipboard to copy to");
        return false;
    }
    return true;
}

std::string OpenerShareSheet::SavePicture(const std::string& file, const std::string& name,
                                          std::string* error) {
    return SavePictureInto(picturesDir_, file, name, error);
}

void RecordingShareSheet::Share(const ShareItem& item, std::function<void(bool)> done) {
    shared.push_back(item);
    if (done) done(true);
}

bool RecordingShareSheet::CopyText(const std::string& text) {
    copied.push_back(text);
    return true;
}

std::string RecordingShareSheet::SavePicture(const std::string& file, const std::string& name,
                                             std::string* error) {
    if (picturesDir.empty()) {
        if (error) *error = "no pictures folder";
        return {};
    }
    return SavePictureInto(picturesDir, file, name, error);
}

std::string SavePictureInto(const std::string& dir, const std::string& file, const std::string& name,
                            std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::string();
    };
    if (dir.empty()) return fail("no pictures folder");
    // Refusing a slash keeps the result inside `dir`. Refusing a leading dot rules out "..", and
    // also means the stem split off below is never empty.
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.')
        return fail("not a file name: " + name);
    // Read before anything is created, so an unreadable source leaves no folder or file behind.
    auto bytes = Files::ReadAll(file);
    if (!bytes) return fail("cannot read " + file);
    std::string why;
    if (!Files::EnsureDir(dir, &why)) return fail(why);
    auto dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    // For "cat.png" the tries are "cat.png", "cat (2).png" and so on up to "cat (999).png".
    for (int n = 1; n < 1000; ++n) {
        std::string path = Files::Join(dir, n == 1 ? name : stem + " (" + std::to_string(n) + ")" + ext);
        // Made exclusively, so two saves never pick the same free name.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Only a taken name is worth another try; other errors end the save.
            if (errno == EEXIST) continue;
            return fail("cannot write " + path + ": " + std::strerror(errno));
        }
        ::close(fd);
        // The empty file made above holds the name until this fills it, so a failed write has to
        // remove it again.
        if (!Files::WriteAtomic(path, *bytes, &why)) {
            ::unlink(path.c_str());
            return fail(why);
        }
        return path;
    }
    return fail("no free file name in " + dir);
}

std::string DesktopPicturesDir() {
    auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v && v[0] == '/' ? v : "";
    };
    std::string home = env("HOME");
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    // XDG_PICTURES_DIR="$HOME/Pictures": an absolute path or one under $HOME.
    if (auto dirs = Files::ReadAll(config + "/user-dirs.dirs")) {
        std::istringstream in(*dirs);
        std::string line;
        const std::string key = "XDG_PICTURES_DIR=\"";
        while (std::getline(in, line)) {
            // The length check keeps the key's own opening quote from passing as the closing one,
            // which would make the length below wrap around.
            if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
            std::string v = line.substr(key.size(), line.size() - key.size() - 1);
            // Dropping 5 characters keeps the slash: "$HOME/Pictures" with home "/home/u" gives
            // "/home/u/Pictures".
            if (v.rfind("$HOME/", 0) == 0 && !home.empty()) return home + v.substr(5);
            if (!v.empty() && v[0] == '/') return v;
        }
    }
    // Empty without a home folder, which SavePictureInto reports as having no pictures folder.
    return home.empty() ? "" : home + "/Pictures";
}
