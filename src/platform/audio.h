// Audio: clips, clip players and the device they play on.
//
// A clip knows its name and length at once; its samples (44.1 kHz stereo, interleaved floats) are
// rendered on first use or ahead of time on a worker thread, so a headless run, which only records
// what was played, never pays for synthesis. A long clip can also be streamed: read in pieces as
// it plays, so it is never held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/object.h"

// A reader of a streamed clip's samples, from its first frame on.
class AudioStream {
  public:
    virtual ~AudioStream() = default;
    // Writes the next frames (interleaved stereo) and returns how many: fewer than asked only at
    // the clip's end.
    virtual std::size_t Read(float* out, std::size_t frames) = 0;
    // Back to the first frame.
    virtual void Rewind() = 0;
};

class AudioStreamSource {
  public:
    virtual ~AudioStreamSource() = default;
    // What must exist before the first frame can be read (a loop's start, where its ring-out folds
    // back): made once, thread-safe, may take long.
    virtual void Prepare() const = 0;
    virtual bool prepared() const = 0;
    // A new reader; cheap. Its first read waits for Prepare.
    virtual std::unique_ptr<AudioStream> Open() const = 0;
};

class AudioClip {
  public:
    static constexpr int kSampleRate = 44100;
    using Render = std::function<std::vector<float>()>;

    // `stream`, when given, gives the same samples as `render` in pieces.
    AudioClip(std::string name, double durationSeconds, Render render,
              std::shared_ptr<const AudioStreamSource> stream = nullptr);
    const std::string& name() const { return name_; }
    double duration() const { return duration_; }
    // Renders on first call; thread-safe.
    const std::vector<float>& Samples() const;
    bool rendered() const;
    // Null when the clip is only played whole.
    const AudioStreamSource* stream() const { return stream_.get(); }

  private:
    std::string name_;
    double duration_;
    Render render_;
    std::shared_ptr<const AudioStreamSource> stream_;
    mutable std::once_flag once_;
    mutable std::vector<float> samples_;
    mutable bool rendered_ = false;
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    // Returns a voice id (never 0).
    virtual uint64_t Play(const AudioClipRef& clip, bool loop, float volume) = 0;
    virtual void Stop(uint64_t voice) = 0;
    virtual bool IsPlaying(uint64_t voice) const = 0;
    // Game time passes (the headless device ends voices by it).
    virtual void Advance(double /*dt*/) {}
    // The app went to the background: sound stops until it comes back.
    virtual void SetPaused(bool /*paused*/) {}
};

// Plays nothing and records every clip started, in order; voices last their clip's length in
// game time (looping ones until stopped).
class RecordingAudio : public AudioDevice {
  public:
    uint64_t Play(const AudioClipRef& clip, bool loop, float volume) override;
    void Stop(uint64_t voice) override;
    bool IsPlaying(uint64_t voice) const override;
    void Advance(double dt) override;

    // Names of the clips started since the last call.
    std::vector<std::string> TakeStarted();
    const std::vector<std::string>& allStarted() const { return all_; }

  private:
    struct Voice {
        uint64_t id;
        double left;  // seconds; < 0 loops
    };
    std::vector<Voice> voices_;
    std::vector<std::string> since_, all_;
    uint64_t next_ = 1;
};

// A clip player on an object.
class AudioSource : public Component {
  public:
    AudioClipRef clip;
    bool loop = false;
    float volume = 1;

    void Play();
    void Stop();
    bool IsPlaying() const;
    void OnDestroy() override { Stop(); }

  private:
    uint64_t voice_ = 0;
};
