/*
 * Covers sound without touching any hardware: clips that render their samples once, a device that
 * only records, and the component that plays clips on the runtime's device. A source keeps the
 * voice id it got from Play and stops or queries the voice by it. The recording device ends voices
 * only as Advance is fed game time.
 */
#include "platform/audio.h"

#include <algorithm>
#include <atomic>

#include "platform/runtime.h"

AudioClip::AudioClip(std::string name, double durationSeconds, Render render,
                     std::shared_ptr<const AudioStreamSource> stream)
    : name_(std::move(name)),
      duration_(durationSeconds),
      render_(std::move(render)),
      stream_(std::move(stream)) {}

const std::vector<float>& AudioClip::Samples() const {
    // Threads that ask at the same moment wait here for the one rendering. A clip without a render
    // function ends up rendered but empty.
    std::call_once(once_, [this] {
        if (render_) samples_ = render_();
        // rendered() may be asked from another thread while this runs.
        std::atomic_ref<bool>(rendered_).store(true, std::memory_order_release);
    });
    return samples_;
}

bool AudioClip::rendered() const {
    return std::atomic_ref<bool>(rendered_).load(std::memory_order_acquire);
}

namespace {
// Game time is summed in floating point; without slack a 0.3 s clip would outlive 3 x 0.1 s.
constexpr double kTimeSlack = 1e-9;
}  // namespace

uint64_t RecordingAudio::Play(const AudioClipRef& clip, bool loop, float /*volume*/) {
    const uint64_t id = next_++;
    // A null clip still uses up an id, but nothing is recorded and the voice never counts as
    // playing.
    if (!clip) return id;
    since_.push_back(clip->name());
    all_.push_back(clip->name());
    if (loop || clip->duration() > kTimeSlack) voices_.push_back({id, loop ? -1.0 : clip->duration()});
    return id;
}

void RecordingAudio::Stop(uint64_t voice) {
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

bool RecordingAudio::IsPlaying(uint64_t voice) const {
    return std::any_of(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
}

void RecordingAudio::Advance(double dt) {
    if (dt <= 0) return;
    std::erase_if(voices_, [dt](Voice& v) {
        if (v.left < 0) return false;
        v.left -= dt;
        return v.left <= kTimeSlack;
    });
}

std::vector<std::string> RecordingAudio::TakeStarted() {
    std::vector<std::string> out;
    out.swap(since_);
    return out;
}

void AudioSource::Play() {
    if (!clip || !HasRuntime()) return;
    AudioDevice& device = RT().audio();
    // Replaces this source's earlier voice, so it has at most one; otherwise a loop whose id is
    // overwritten could no longer be stopped.
    if (voice_ != 0) device.Stop(voice_);
    voice_ = device.Play(clip, loop, volume);
}

void AudioSource::Stop() {
    if (voice_ != 0 && HasRuntime()) RT().audio().Stop(voice_);
    voice_ = 0;
}

bool AudioSource::IsPlaying() const {
    return voice_ != 0 && HasRuntime() && RT().audio().IsPlaying(voice_);
}
