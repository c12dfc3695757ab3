// Files in the per-app data folder and the temporary cache folder. Every write is atomic: the
// text goes to a temporary file in the same folder, is flushed, and is renamed over the target,
// so a crash leaves either the old file or the new one, never a mix.
#pragma once

#include <optional>
#include <string>

namespace Files {
// The data folder: --data-dir, else $XDG_DATA_HOME/tumbloo, else ~/.local/share/tumbloo.
std::string DefaultDataDir();
// Creates the folder and its parents; false (with a reason in `error`) when it cannot.
bool EnsureDir(const std::string& dir, std::string* error = nullptr);
// `sync` false skips the flush to the disk: the replace is still all-or-nothing for a crash of
// the process, only a power cut may lose the newest version (files rewritten every frame).
bool WriteAtomic(const std::string& path, const std::string& contents, std::string* error = nullptr,
                 bool sync = true);
std::optional<std::string> ReadAll(const std::string& path);
bool Exists(const std::string& path);
std::string Join(const std::string& dir, const std::string& name);

// Held by the game playing from a data folder: a second copy started on the same folder would
// keep its own view of the settings and write it over the first one's (diamonds earned in one
// lost to the other). Let go when the process ends, however it ends.
class FolderLock {
  public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();
    // False, with the reason, only when another process holds the folder. A folder where locks
    // cannot be taken at all is played from unguarded, with a warning: refusing would be worse.
    bool Take(const std::string& dir, std::string* error);

  private:
    int fd_ = -1;
};

// A fresh folder of its own under `base` (the system's temporary folder when empty), removed with
// everything in it at the end: the files of a run that must not touch the player's.
class ScratchFolder {
  public:
    ScratchFolder() = default;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();
    // Makes it, its name starting with `prefix`; false, with the reason, when it cannot.
    bool Make(const std::string& prefix, std::string* error = nullptr, const std::string& base = "");
    const std::string& path() const { return path_; }  // empty until made

  private:
    std::string path_;
};
}  // namespace Files

// The folders of the running game (set by the runtime).
namespace Paths {
const std::string& DataDir();
const std::string& CacheDir();
std::string DataFile(const std::string& name);
}  // namespace Paths
