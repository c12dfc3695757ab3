// Writes one file in the background, newest contents first: a frame hands over the text and goes
// on; the worker replaces the file atomically (a new file, flushed to the disk, renamed over the
// old one, which stays until the new one is complete). A newer text waiting replaces an older one
// that was not written yet, so the file is always some complete recent version.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class BackgroundFileWriter {
  public:
    // `onError` runs on the worker with the reason when a write fails, once for a run of failures;
    // `onRecovered` when a write succeeds again after one.
    explicit BackgroundFileWriter(std::string path, std::function<void(const std::string&)> onError = {},
                                  std::function<void()> onRecovered = {});
    ~BackgroundFileWriter();  // writes what is pending, then stops
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    void Submit(std::string contents);
    // The text is made on the worker (serialising is then off the frame too).
    void Submit(std::function<std::string()> make);
    // Blocks until everything submitted so far is on disk (or failed).
    void Wait();
    long long written() const;
    // Writes that failed so far; the caller decides when to submit again.
    long long failures() const;
    // Which submission the file holds now: 1 for the first Submit, 2 for the second ... (0: none of
    // them yet). A replay of the game checks that a run taken up again found one it could have.
    long long onDisk() const;

  private:
    void Run();
    std::string path_;
    std::function<void(const std::string&)> onError_;
    std::function<void()> onRecovered_;
    bool failing_ = false;  // worker only
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::optional<std::function<std::string()>> pending_;
    long long submitted_ = 0, pendingNumber_ = 0, onDisk_ = 0;
    bool busy_ = false, stop_ = false;
    long long written_ = 0, failures_ = 0;
    std::thread worker_;
};
