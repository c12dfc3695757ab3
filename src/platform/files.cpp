/*
 * Locates the data folder, claims it for one running copy, and reads and replaces whole files.
 * System failures come back as return values, with a text through the optional error pointer, so
 * callers have to check them. Neither FolderLock::Take nor WriteAtomic creates folders, so
 * EnsureDir comes first when the folder may not exist yet. WriteAtomic goes from a temporary file
 * through flush and close to a rename, and any failure before the rename leaves the target
 * untouched.
 */
#include "platform/files.h"

#include <atomic>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/log.h"

namespace Files {

namespace {

std::string EnvDir(const char* name) {
    const char* v = std::getenv(name);
    // Relative values are ignored, as the XDG rules ask.
    if (!v || v[0] != '/') return {};
    return v;
}

// Falls back to the user database when HOME is unset or relative; empty when that gives nothing
// either.
std::string HomeDir() {
    std::string home = EnvDir("HOME");
    if (!home.empty()) return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    // A return of 0 with a null result means the user has no entry, so both are tested. pw_dir
    // points into buf; converting it to a string copies it before buf is destroyed.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return {};
}

// "/d/a.txt" gives "/d", "/a.txt" gives "/", and a bare "a.txt" gives ".", so the result can
// always be opened as a folder name.
std::string ParentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Makes the rename itself durable; a failure here loses nothing already written.
void SyncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string DefaultDataDir() {
    std::string xdg = EnvDir("XDG_DATA_HOME");
    if (!xdg.empty()) return Join(xdg, "tumbloo");
    std::string home = HomeDir();
    if (!home.empty()) return Join(home, ".local/share/tumbloo");
    // The last resort is relative, so it depends on the working directory.
    return "tumbloo-data";
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderLock::Take(const std::string& dir, std::string* error) {
    const std::string path = Join(dir, "tumbloo.lock");
    // O_CLOEXEC matters for the lock: a program started by the game would otherwise inherit the
    // descriptor and keep the folder locked after the game has ended.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        LogWarning("cannot open " + path + " (" + std::strerror(errno) +
                   "): a second copy of the game would not be noticed");
        return true;
    }
    // flock, not fcntl: its lock belongs to this open file, so closing another descriptor of the
    // same file elsewhere in the process cannot let it go.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may change errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            if (error) *error = "another copy of the game is playing from " + dir;
            return false;
        }
        LogWarning("cannot lock " + path + " (" + std::strerror(err) +
                   "): a second copy of the game would not be noticed");
        return true;
    }
    // The earlier lock, if there is one, is let go only once the new one is held, so a failed Take
    // keeps what the object had.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return true;
}

bool EnsureDir(const std::string& dir, std::string* error) {
    if (dir.empty()) {
        SetError(error, "cannot create a folder with an empty name");
        return false;
    }
    std::error_code ec;
    // Returns false for a folder that already exists, so success is judged by ec and not by the
    // return value.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        SetError(error, "cannot create folder " + dir + ": " + ec.message());
        return false;
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        SetError(error, "cannot create folder " + dir + ": a file of that name is in the way");
        return false;
    }
    return true;
}

bool WriteAtomic(const std::string& path, const std::string& contents, std::string* error, bool sync) {
    // Unique per write: two threads may replace the same file at once.
    static std::atomic<unsigned long> counter{0};
    // The first write of "/d/a.json" by process 42 uses "/d/a.json.tmp-42-1". Staying in the
    // target's folder keeps both names on one filesystem, which rename requires.
    const std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    // Callers pass errno by value because unlink may overwrite it; `created` tells whether there
    // is a temporary file to remove.
    auto fail = [&](const std::string& what, int err, bool created) {
        if (created) ::unlink(tmp.c_str());
        SetError(error, what + " " + path + ": " + std::strerror(err));
        return false;
    };

    // O_EXCL would refuse a temp file left by a crashed run of this pid; truncating it is fine.
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return fail("cannot write", errno, false);
    if (!contents.empty() && std::fwrite(contents.data(), 1, contents.size(), f) != contents.size()) {
        int err = errno;
        std::fclose(f);
        return fail("cannot write", err, true);
    }
    // fflush has to come first: it hands the stdio buffer to the kernel, and fsync only covers
    // what the kernel already has.
    if (std::fflush(f) != 0 || (sync && ::fsync(fileno(f)) != 0)) {
        int err = errno;
        std::fclose(f);
        return fail("cannot flush", err, true);
    }
    // The stream is gone even when fclose fails, so it must not be closed again.
    if (std::fclose(f) != 0) return fail("cannot close", errno, true);
    if (std::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot replace", errno, true);
    if (sync) SyncDir(ParentOf(path));
    return true;
}

std::optional<std::string> ReadAll(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string out;
    char buf[65536];
    size_t n;
    // Zero means either the end of the file or an error; ferror below tells them apart. An empty
    // file therefore gives an empty string, not nullopt.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    // A folder opens fine but fails on read.
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) return std::nullopt;
    return out;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Leading slashes of `name` are dropped, so "a/" and "//b" give "a/b". With an empty `dir` the
// name comes back unchanged, slashes included.
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (name.empty()) return dir;
    size_t start = 0;
    while (start < name.size() && name[start] == '/')
        ++start;
    if (dir.back() == '/') return dir + name.substr(start);
    return dir + "/" + name.substr(start);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

bool ScratchFolder::Make(const std::string& prefix, std::string* error, const std::string& base) {
    std::error_code ec;
    const std::filesystem::path under =
        base.empty() ? std::filesystem::temp_directory_path(ec) : std::filesystem::path(base);
    std::string tmpl = (under / (prefix + "XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (ec || !mkdtemp(buf.data())) {
        if (error) *error = ec ? ec.message() : std::strerror(errno);
        return false;
    }
    path_ = buf.data();
    return true;
}

}  // namespace Files
