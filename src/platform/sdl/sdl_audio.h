// Sound on the default SDL audio device: voices mixed in the device's callback. Without a device
// (no sound card, CI) it stays silent and voices last their clip's length in game time.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio.h"

// The voices and their mixing, independent of any device.
class VoiceMixer {
  public:
    // With `withSamples` false the voice only keeps time (nothing to hear, nothing synthesised).
    uint64_t Add(const AudioClipRef& clip, bool loop, float volume, bool withSamples);
    void Stop(uint64_t voice);
    bool IsPlaying(uint64_t voice) const;
    std::size_t voiceCount() const;
    // Writes `frames` stereo frames: the voices summed, then softly limited to -1..1. Voices that
    // run out end; looping ones wrap.
    void Mix(float* out, int frames);
    // Moves every voice on without sound.
    void Skip(double seconds);

    // Identity below the knee, then a smooth bend that never exceeds 1.
    static float SoftClip(float x);

  private:
    struct Voice {
        uint64_t id;
        AudioClipRef clip;  // keeps `data` alive
        const float* data;  // interleaved stereo, or null when only timed or streamed
        std::size_t frames;
        std::size_t pos;
        bool loop;
        float volume;
        bool waiting;                         // its samples are still being made: silent, not moving on
        std::unique_ptr<AudioStream> stream;  // a long clip, read as it plays
    };
    static constexpr std::size_t kPiece = 1024;  // frames read from a stream at a time

    // Moves the voice on by `frames`, adding its sound to `out` unless that is null.
    void Advance(Voice& v, float* out, std::size_t frames);

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    uint64_t next_ = 1;
    std::vector<float> piece_ = std::vector<float>(2 * kPiece);  // made here, not in the callback
};

class SdlAudio : public AudioDevice {
  public:
    // Opens the default device unless `openDevice` is false (then silent from the start).
    explicit SdlAudio(bool openDevice = true);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    uint64_t Play(const AudioClipRef& clip, bool loop, float volume) override;
    void Stop(uint64_t voice) override;
    bool IsPlaying(uint64_t voice) const override;
    void Advance(double dt) override;
    void SetPaused(bool paused) override;

    bool hasDevice() const { return device_ != 0; }

  private:
    static void Callback(void* self, uint8_t* stream, int len);
    VoiceMixer mixer_;
    uint32_t device_ = 0;
    bool audioStarted_ = false;
    bool paused_ = false;
};
