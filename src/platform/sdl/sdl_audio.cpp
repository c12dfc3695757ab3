/*
 * Mixes playing voices into one stereo stream that SDL's audio callback pulls, and keeps voices
 * ending on time when no device exists. Play hands a clip to the mixer, which files it under a new
 * id; from then on the callback's Mix moves it forward, or Advance and Skip do in silent mode. The
 * voice list is shared between the caller's thread and the audio thread, so it is touched only
 * under the mixer's mutex. Long or unprepared clips are made on detached workers, and their voices
 * wait until Mix sees the samples.
 */
#include "platform/sdl/sdl_audio.h"

#include <thread>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/log.h"

// Samples are obtained before the lock is taken, so slow synthesis here does not hold up the
// callback in Mix.
uint64_t VoiceMixer::Add(const AudioClipRef& clip, bool loop, float volume, bool withSamples) {
    const float* data = nullptr;
    std::size_t frames =
        clip
            ? static_cast<std::size_t>(std::llround(std::max(0.0, clip->duration()) * AudioClip::kSampleRate))
            : 0;
    bool waiting = false;
    std::unique_ptr<AudioStream> stream;
    if (clip && withSamples) {
        if (const AudioStreamSource* source = clip->stream()) {
            // Rendered piece by piece as it plays; what must exist first is made on a worker.
            stream = source->Open();
            if (!source->prepared()) {
                // Capturing the clip by value keeps it alive for the detached worker, even if the
                // voice is stopped meanwhile.
                std::thread([clip] { clip->stream()->Prepare(); }).detach();
                waiting = true;
            }
        } else if (!clip->rendered() && clip->duration() > 2.0) {
            // A long clip not synthesised yet must not stall the frame: it is made on a worker and
            // the voice starts sounding when its samples exist.
            std::thread([clip] { clip->Samples(); }).detach();
            waiting = true;
        } else {
            // Synthesised here, on the caller's thread, never in the audio callback.
            const std::vector<float>& s = clip->Samples();
            data = s.data();
            frames = s.size() / 2;
        }
    }
    std::lock_guard lock(mutex_);
    const uint64_t id = next_++;
    // An empty clip has nothing to play: the voice id is valid but already over.
    if (frames > 0)
        voices_.push_back(
            {id, clip, data, frames, 0, loop, std::max(0.0f, volume), waiting, std::move(stream)});
    return id;
}

void VoiceMixer::Stop(uint64_t voice) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

bool VoiceMixer::IsPlaying(uint64_t voice) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

std::size_t VoiceMixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

// The bend starts with slope 1, so it meets the straight part without a corner: 1.0 becomes 0.9 +
// 0.1 * tanh(1), about 0.976. Negative input is mirrored.
float VoiceMixer::SoftClip(float x) {
    constexpr float kKnee = 0.9f;
    const float a = std::abs(x);
    if (a <= kKnee) return x;
    const float bent = kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee));
    return std::copysign(bent, x);
}

void VoiceMixer::Advance(Voice& v, float* out, std::size_t frames) {
    if (!out && !v.stream) {  // nothing to read: only its place moves
        // Add files only voices with frames above 0, so the modulo is defined: a looping voice at
        // 900 of 1000 moved by 250 lands on 150.
        v.pos = v.loop ? (v.pos + frames) % v.frames : v.pos + frames;
        return;
    }
    std::size_t done = 0;
    while (done < frames && v.pos < v.frames) {
        std::size_t run = std::min(frames - done, v.frames - v.pos);
        const float* src = v.data ? v.data + v.pos * 2 : nullptr;
        if (v.stream) {
            run = std::min(run, kPiece);
            const std::size_t got = v.stream->Read(piece_.data(), run);
            // A read of 300 at place 4096 cuts the length to 4396, which ends the voice or wraps
            // it there. A looping stream that gives nothing at place 0 gets length 0, which also
            // ends this loop.
            if (got < run) v.frames = v.pos + got;  // the stream ended sooner than its clip said
            run = got;
            src = piece_.data();
        }
        if (out && src) {
            float* dst = out + done * 2;
            for (std::size_t i = 0; i < run * 2; ++i)
                dst[i] += src[i] * v.volume;
        }
        done += run;
        v.pos += run;
        if (v.pos >= v.frames && v.loop) {
            v.pos = 0;
            if (v.stream) v.stream->Rewind();
        }
    }
}

void VoiceMixer::Mix(float* out, int frames) {
    if (frames <= 0) return;
    const std::size_t n = static_cast<std::size_t>(frames);
    // Voices add to the buffer, so it has to start at zero.
    std::fill(out, out + n * 2, 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.waiting) {
            if (v.stream) {
                // A voice still waiting keeps its place, so it later starts from its beginning.
                if (!v.clip->stream()->prepared()) continue;
            } else {
                if (!v.clip->rendered()) continue;
                const std::vector<float>& samples = v.clip->Samples();  // already made: returns at once
                v.data = samples.data();
                v.frames = samples.size() / 2;
            }
            v.waiting = false;
        }
        Advance(v, out, n);
    }
    // Advance sets a looping voice back to 0 at its end, so normally only finished one-shot voices
    // go here.
    std::erase_if(voices_, [](const Voice& v) { return v.pos >= v.frames; });
    for (std::size_t i = 0; i < n * 2; ++i)
        out[i] = SoftClip(out[i]);
}

void VoiceMixer::Skip(double seconds) {
    if (seconds <= 0) return;
    const auto step = static_cast<std::size_t>(std::llround(seconds * AudioClip::kSampleRate));
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.waiting && v.stream) continue;  // its reader cannot move before it is prepared
        // A null buffer still makes a stream read and discard, since its reader has to keep step
        // with pos.
        Advance(v, nullptr, step);
    }
    std::erase_if(voices_, [](const Voice& v) { return v.pos >= v.frames; });
}

SdlAudio::SdlAudio(bool openDevice) {
    if (!openDevice) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogWarning(std::string("No audio: SDL audio could not start (") + SDL_GetError() +
                   "); playing silently");
        return;
    }
    audioStarted_ = true;
    SDL_AudioSpec want{};
    want.freq = AudioClip::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        LogWarning(std::string("No audio device (") + SDL_GetError() + "); playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // Cleared so the destructor does not quit the subsystem a second time.
        audioStarted_ = false;
        return;
    }
    // SDL opens devices paused; the callback runs from here on.
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
    // Closing waits for a running callback, which uses mixer_, so it comes before the members are
    // destroyed.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Callback(void* self, uint8_t* stream, int len) {
    auto* audio = static_cast<SdlAudio*>(self);
    // A frame is two floats, 8 bytes: 8192 bytes make 1024 frames.
    const int frames = len / static_cast<int>(2 * sizeof(float));
    audio->mixer_.Mix(reinterpret_cast<float*>(stream), frames);
    const int used = frames * static_cast<int>(2 * sizeof(float));
    if (used < len) std::memset(stream + used, 0, static_cast<std::size_t>(len - used));
}

uint64_t SdlAudio::Play(const AudioClipRef& clip, bool loop, float volume) {
    return mixer_.Add(clip, loop, volume, hasDevice());
}

void SdlAudio::Stop(uint64_t voice) {
    mixer_.Stop(voice);
}
bool SdlAudio::IsPlaying(uint64_t voice) const {
    return mixer_.IsPlaying(voice);
}

void SdlAudio::Advance(double dt) {
    // With a device the callback moves the voices; silent, game time does.
    if (!hasDevice() && !paused_) mixer_.Skip(dt);
}

void SdlAudio::SetPaused(bool paused) {
    paused_ = paused;
    if (hasDevice()) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}
