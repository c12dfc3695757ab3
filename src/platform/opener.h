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
};

// This machine has no share sheet: the picture is opened in the player's viewer, from where it can be
// shared, and the subject and text are logged.
class OpenerShareSheet : public ShareSheet {
  public:
    explicit OpenerShareSheet(UrlOpener& opener) : opener_(opener) {}
    void Share(const ShareItem& item, std::function<void(bool shown)> done) override;

  private:
    UrlOpener& opener_;
};

class RecordingShareSheet : public ShareSheet {
  public:
    void Share(const ShareItem& item, std::function<void(bool shown)> done) override;
    std::vector<ShareItem> shared;
};
