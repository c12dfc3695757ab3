/*
 * Hands file contents from the submitting threads to one worker through a single slot, guarded by
 * the mutex. Submit overwrites the slot and wakes the worker, which empties it, then makes and
 * writes the text with the mutex released, so submitting never waits for the disk. Wait sleeps
 * until the slot is empty and the worker idle.
 */
#include "platform/filewriter.h"

#include "platform/files.h"

// worker_ is declared last, so the mutex, conditions and counters exist before Run starts using
// them.
BackgroundFileWriter::BackgroundFileWriter(std::string path, std::function<void(const std::string&)> onError,
                                           std::function<void()> onRecovered)
    : path_(std::move(path)),
      onError_(std::move(onError)),
      onRecovered_(std::move(onRecovered)),
      worker_([this] { Run(); }) {}

BackgroundFileWriter::~BackgroundFileWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void BackgroundFileWriter::Submit(std::string contents) {
    Submit([text = std::move(contents)] { return text; });
}

void BackgroundFileWriter::Submit(std::function<std::string()> make) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = std::move(make);
        // If 2 and 3 arrive while 1 is being written, 2 is dropped: onDisk goes from 1 to 3 and
        // written ends at 2.
        pendingNumber_ = ++submitted_;
    }
    wake_.notify_one();
}

void BackgroundFileWriter::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !busy_; });
}

long long BackgroundFileWriter::written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

long long BackgroundFileWriter::failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
}

long long BackgroundFileWriter::onDisk() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return onDisk_;
}

void BackgroundFileWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || pending_; });
        // Tested instead of stop_, so a submission made before destruction is still written.
        if (!pending_) break;  // stopping with nothing left
        auto make = std::move(*pending_);
        pending_.reset();
        const long long number = pendingNumber_;
        busy_ = true;
        lock.unlock();
        std::string text = make();
        std::string error;
        // Flushed to the disk before the rename: off the frame thread, and coalesced, it costs
        // nothing the player sees, and a power cut then still leaves the old file or the new one.
        bool ok = Files::WriteAtomic(path_, text, &error, true);
        // The callbacks run without the mutex, so they may call Submit. Calling Wait from one
        // would never return, as busy_ is still set.
        if (!ok && !failing_ && onError_) onError_(error);
        if (ok && failing_ && onRecovered_) onRecovered_();
        failing_ = !ok;
        lock.lock();
        busy_ = false;
        if (ok) {
            ++written_;
            onDisk_ = number;
        } else {
            ++failures_;
        }
        idle_.notify_all();
    }
    busy_ = false;
    idle_.notify_all();
}
