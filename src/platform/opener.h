// Opening an address (browser, store page, mail client) and the share sheet. The local opener runs
// xdg-open with the address as its one argument (posix_spawn, no shell) and never waits for it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// http, https and mailto addresses, and absolute paths of files; nothing that could read as an
// option or hold a control character.
bool IsOpenableAddress(const std::string& address);

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // False when the address is refused or nothing could be started.
    virtual bool Open(const std::string& address) = 0;
};

class SpawnOpener : public UrlOpener {
  public:
    explicit SpawnOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
    ~SpawnOpener() override;
    bool Open(const std::string& address) override;
    // Collects the openers that have finished (once per frame); none is ever waited for.
    void Reap();
    // Blocks until every opener started has finished (tools and tests; never the frame).
    void WaitAll();
    size_t running() const { return children_.size(); }

  private:
    std::string program_;
    std::vector<pid_t> children_;
};

// Writes down what would be opened (tests, and headless runs, which open nothing on the machine).
class RecordingOpener : public UrlOpener {
  public:
    bool Open(const std::string& address) override;
    std::vector<std::string> opened;
};

struct ShareItem {
    std::string file;     // a picture to attach, or empty
    std::string subject;  // e.g. the store page
    std::string text;
};

class ShareSheet {
  public:
    virtual ~ShareSheet() = default;
    // `done` gets whether the sheet was shown (the player may still cancel it there).
    virtual void Share(const ShareItem& item, std::function<void(bool shown)> done) = 0;
    // Puts `text` on the clipboard; false when there is none to put it on.
    virtual bool CopyText(const std::string& text) = 0;
    // Copies the picture `file` into the player's pictures folder as `name` (with " (2)" and so on
    // when taken): the path written, or empty with the reason in `error`.
    virtual std::string SavePicture(const std::string& file, const std::string& name, std::string* error) = 0;
};

// Copies `file` into `dir` (made if missing) as `name`, or the first free "name (N)"; never replaces
// a picture already there. The path written, or empty with the reason.
std::string SavePictureInto(const std::string& dir, const std::string& file, const std::string& name,
                            std::string* error);
// The desktop's pictures folder: XDG_PICTURES_DIR from user-dirs.dirs, else ~/Pictures.
std::string DesktopPicturesDir();

// This machine has no system share sheet (the game shows its own panel): Share opens the picture
// in the player's viewer and logs the subject and text; the clipboard and the pictures folder are
// the desktop's.
class OpenerShareSheet : public ShareSheet {
  public:
    using SetClipboard = std::function<bool(const std::string&)>;
    OpenerShareSheet(UrlOpener& opener, SetClipboard clipboard, std::string picturesDir)
        : opener_(opener), clipboard_(std::move(clipboard)), picturesDir_(std::move(picturesDir)) {}
    void Share(const ShareItem& item, std::function<void(bool shown)> done) override;
    bool CopyText(const std::string& text) override;
    std::string SavePicture(const std::string& file, const std::string& name, std::string* error) override;

  private:
    UrlOpener& opener_;
    SetClipboard clipboard_;
    std::string picturesDir_;
};

class RecordingShareSheet : public ShareSheet {
  public:
    void Share(const ShareItem& item, std::function<void(bool shown)> done) override;
    bool CopyText(const std::string& text) override;
    std::string SavePicture(const std::string& file, const std::string& name, std::string* error) override;
    std::vector<ShareItem> shared;
    std::vector<std::string> copied;
    std::string picturesDir;  // where SavePicture writes; none set: it fails
};
