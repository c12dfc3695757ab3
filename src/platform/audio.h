// Audio: clips, clip players and the device they play on.
//
// A clip knows its name and length at once; its samples (44.1 kHz stereo, interleaved floats) are
// rendered on first use or ahead of time on a worker thread, so a headless run, which only records
// what was played, never pays for synthesis.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/object.h"

class AudioClip {
  public:
    static constexpr int kSampleRate = 44100;
    using Render = std::function<std::vector<float>()>;

    AudioClip(std::string name, double durationSeconds, Render render);
    const std::string& name() const { return name_; }
    double duration() const { return duration_; }
    // Renders on first call; thread-safe.
    const std::vector<float>& Samples() const;
    bool rendered() const;

  private:
    std::string name_;
    double duration_;
    Render render_;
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
