#include "platform/opener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#include "platform/log.h"

extern char** environ;

bool IsOpenableAddress(const std::string& a) {
    if (a.empty() || a.size() > 4096) return false;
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
    std::vector<char*> argv{const_cast<char*>(program_.c_str()), const_cast<char*>(address.c_str()), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with the default signal handling, whatever the game has set.
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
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
    bool shown = item.file.empty() ? opener_.Open(item.subject) : opener_.Open(item.file);
    if (done) done(shown);
}

void RecordingShareSheet::Share(const ShareItem& item, std::function<void(bool)> done) {
    shared.push_back(item);
    if (done) done(true);
}
