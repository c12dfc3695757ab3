#include "platform/filewriter.h"

#include "platform/files.h"

BackgroundFileWriter::BackgroundFileWriter(std::string path, std::function<void(const std::string&)> onError)
    : path_(std::move(path)), onError_(std::move(onError)), worker_([this] { Run(); }) {}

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

void BackgroundFileWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (!pending_) break;  // stopping with nothing left
        auto make = std::move(*pending_);
        pending_.reset();
        busy_ = true;
        lock.unlock();
        std::string text = make();
        std::string error;
        // The rename keeps the file whole; a flush to the disk per frame would cost more than it saves.
        bool ok = Files::WriteAtomic(path_, text, &error, false);
        if (!ok && onError_) onError_(error);
        lock.lock();
        busy_ = false;
        if (ok) ++written_;
        idle_.notify_all();
    }
    busy_ = false;
    idle_.notify_all();
}
