/*
 * Tests sound at two levels: VoiceMixer, which is asked directly for blocks of interleaved stereo,
 * and SdlAudio above it, run without a device or with SDL's dummy driver. Small clips with known
 * sample values make the mixed output predictable frame by frame. Clips that are still being made
 * are imitated with a promise: the maker waits on its future, the test mixes meanwhile and expects
 * silence, then releases it and expects the sound from its first frame.
 */
#include "platform/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

#include <cstdlib>
#include <vector>

namespace {

// A stereo clip from per-frame (left, right) values.
AudioClipRef Clip(std::vector<float> interleaved) {
    // Worked out before the vector is moved into the closure, because arguments of one call have
    // no fixed order and the size could already read 0. Two values make a frame, so six values
    // last 3 frames.
    const double seconds = double(interleaved.size() / 2) / AudioClip::kSampleRate;
    return std::make_shared<AudioClip>("test", seconds, [s = std::move(interleaved)] { return s; });
}
AudioClipRef Constant(float value, int frames) {
    return Clip(std::vector<float>(size_t(frames) * 2, value));
}
AudioClipRef Timed(double seconds) {
    return std::make_shared<AudioClip>("timed", seconds, [seconds] {
        return std::vector<float>(size_t(seconds * AudioClip::kSampleRate) * 2, 0.1f);
    });
}

std::vector<float> Mix(VoiceMixer& mixer, int frames) {
    std::vector<float> out(size_t(frames) * 2, -7.0f);  // garbage the mixer must overwrite
    mixer.Mix(out.data(), frames);
    return out;
}

TEST(VoiceMixer, SumsVoicesWithTheirVolumes) {
    struct Voice {
        float value, volume;
    };
    struct Case {
        const char* name;
        std::vector<Voice> voices;
        float expected;
    } cases[] = {
        {"silence", {}, 0},
        {"one at half volume", {{0.4f, 0.5f}}, 0.2f},
        {"two summed", {{0.3f, 1}, {0.4f, 1}}, 0.7f},
        {"opposite cancel", {{0.5f, 1}, {-0.5f, 1}}, 0},
        {"negative volume is silence", {{0.5f, -1}}, 0},
    };
    for (const Case& c : cases) {
        // The clips last 64 frames and only 32 are mixed, so no voice ends on the way. The loudest
        // sum is 0.3 + 0.4 = 0.7, in the range where soft clipping changes nothing, so plain sums
        // can be expected.
        VoiceMixer mixer;
        for (const Voice& v : c.voices)
            mixer.Add(Constant(v.value, 64), false, v.volume, true);
        for (float s : Mix(mixer, 32))
            ASSERT_NEAR(s, c.expected, 1e-5) << c.name;
    }
}

TEST(VoiceMixer, SoftClipKeepsQuietSoundsAndBoundsLoudOnes) {
    EXPECT_FLOAT_EQ(VoiceMixer::SoftClip(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(VoiceMixer::SoftClip(-0.8f), -0.8f);
    float previous = 0;
    for (float x = 0.85f; x < 20; x += 0.05f) {
        const float y = VoiceMixer::SoftClip(x);
        EXPECT_LE(y, 1.0f) << x;
        EXPECT_GE(y, previous) << "not monotonic at " << x;
        EXPECT_FLOAT_EQ(VoiceMixer::SoftClip(-x), -y);
        previous = y;
    }
    VoiceMixer mixer;
    // Five voices at 0.8 add up to 4, far over full scale; the output must stay within 1 and yet
    // remain loud.
    for (int i = 0; i < 5; ++i)
        mixer.Add(Constant(0.8f, 16), false, 1, true);
    for (float s : Mix(mixer, 16)) {
        EXPECT_LE(s, 1.0f);
        EXPECT_GT(s, 0.9f);
    }
}

TEST(VoiceMixer, OneShotsEndAndLoopsWrap) {
    VoiceMixer mixer;
    // At volume 0.1 the one-shot gives 0.1, 0.2, 0.3 and then nothing, while the two-frame loop
    // alternates 0 and 0.01. Together that is 0.1, 0.21, 0.3, 0.01, 0, the values expected below.
    const uint64_t once = mixer.Add(Clip({1, 1, 2, 2, 3, 3}), false, 0.1f, true);
    const uint64_t loop = mixer.Add(Clip({0, 0, 0.01f, 0.01f}), true, 1, true);
    EXPECT_NE(once, 0u);
    EXPECT_NE(once, loop);
    const std::vector<float> out = Mix(mixer, 5);
    const float expected[] = {0.1f, 0.21f, 0.3f, 0.01f, 0};  // frame by frame, left = right
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(out[i * 2], expected[i], 1e-5) << i;
        EXPECT_NEAR(out[i * 2 + 1], expected[i], 1e-5) << i;
    }
    EXPECT_FALSE(mixer.IsPlaying(once));
    EXPECT_TRUE(mixer.IsPlaying(loop));
    mixer.Stop(loop);
    EXPECT_FALSE(mixer.IsPlaying(loop));
    EXPECT_EQ(mixer.voiceCount(), 0u);
}

TEST(VoiceMixer, RendersSamplesWhenAddedOnlyIfItWillMix) {
    VoiceMixer mixer;
    auto heard = Timed(0.01), timed = Timed(0.01);
    // The last argument says whether the voice will really be mixed. With true the samples are
    // made while adding, so the audio callback does not have to make them; with false the clip
    // serves only for its length.
    mixer.Add(heard, false, 1, true);
    mixer.Add(timed, false, 1, false);
    EXPECT_TRUE(heard->rendered());  // before any callback
    EXPECT_FALSE(timed->rendered());
}

TEST(SdlAudio, SilentDeviceEndsVoicesByGameTime) {
    SdlAudio audio(false);
    ASSERT_FALSE(audio.hasDevice());
    auto clip = Timed(1.0);
    const uint64_t once = audio.Play(clip, false, 1);
    const uint64_t loop = audio.Play(clip, true, 1);
    const uint64_t stopped = audio.Play(clip, false, 1);
    audio.Stop(stopped);
    EXPECT_FALSE(audio.IsPlaying(stopped));
    audio.Advance(0.5);
    EXPECT_TRUE(audio.IsPlaying(once));
    audio.SetPaused(true);
    audio.Advance(5);  // paused: time does not count
    EXPECT_TRUE(audio.IsPlaying(once));
    audio.SetPaused(false);
    // 0.5 seconds before the pause and 0.6 after it make 1.1, past the clip's single second. The 5
    // seconds advanced while paused add nothing.
    audio.Advance(0.6);
    EXPECT_FALSE(audio.IsPlaying(once));
    audio.Advance(10);
    EXPECT_TRUE(audio.IsPlaying(loop));
    EXPECT_FALSE(clip->rendered()) << "a silent device synthesised samples";
}

TEST(VoiceMixerTest, ALongClipStillBeingMadeWaitsSilentlyThenPlaysFromItsStart) {
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    auto music = std::make_shared<AudioClip>("music", 3.0, [gate] {
        gate.wait();  // the synthesis is still running
        return std::vector<float>(size_t(3.0 * AudioClip::kSampleRate) * 2, 0.25f);
    });
    VoiceMixer mixer;
    const uint64_t v = mixer.Add(music, false, 1.0f, true);  // returns at once: no stall
    EXPECT_TRUE(mixer.IsPlaying(v));
    auto early = Mix(mixer, 512);
    EXPECT_TRUE(std::all_of(early.begin(), early.end(), [](float x) { return x == 0.0f; }));
    // The gate must open before Samples() is called, or that call would wait for a maker that
    // cannot finish.
    release.set_value();
    music->Samples();  // wait for the worker that makes them
    auto later = Mix(mixer, 512);
    EXPECT_NEAR(later[0], VoiceMixer::SoftClip(0.25f), 1e-6) << "it starts from its first sample";
    EXPECT_TRUE(mixer.IsPlaying(v));
}

// A streamed ramp: frame i is i / 1000 on both sides, `length` frames whatever its clip says.
struct Ramp : AudioStream {
    explicit Ramp(size_t length) : length(length) {}
    // Hands out fewer frames than asked for near the end and 0 once there: with a length of 700
    // and pos at 512, a request for 512 returns 188.
    size_t Read(float* out, size_t frames) override {
        const size_t n = std::min(frames, length - pos);
        for (size_t i = 0; i < n; ++i)
            out[2 * i] = out[2 * i + 1] = float(pos + i) / 1000;
        pos += n;
        return n;
    }
    void Rewind() override { pos = 0; }
    size_t length, pos = 0;
};

struct RampSource : AudioStreamSource {
    explicit RampSource(size_t length, std::shared_future<void> gate = {}) : length(length), gate(gate) {}
    void Prepare() const override {
        // The default gate has no shared state to wait on, so such a source is prepared at once.
        if (gate.valid()) gate.wait();
        ready = true;
    }
    bool prepared() const override { return ready; }
    std::unique_ptr<AudioStream> Open() const override {
        ++opened;
        return std::make_unique<Ramp>(length);
    }
    size_t length;
    std::shared_future<void> gate;
    // Mutable because the interface's methods are const, and atomic because a worker can prepare
    // the source while the test thread reads these.
    mutable std::atomic<bool> ready = false;
    mutable std::atomic<int> opened = 0;
};

AudioClipRef Streamed(size_t clipFrames, std::shared_ptr<RampSource> source) {
    // The clip's declared length and the stream's real one are set apart on purpose, so that a
    // test can let the stream end early. There is no sample maker; the sound comes from the source
    // alone.
    return std::make_shared<AudioClip>("streamed", double(clipFrames) / AudioClip::kSampleRate, nullptr,
                                       std::move(source));
}

TEST(VoiceMixer, PlaysAStreamedClipAsItIsRead) {
    struct Case {
        const char* name;
        size_t clipFrames, streamFrames;
        bool loop;
        int mixFrames;
        size_t sounding;  // frames of the ramp heard before silence; the rest of the mix is silent
    } cases[] = {
        {"a one-shot in pieces longer than a read", 3000, 3000, false, 2500, 2500},
        {"a one-shot that ends", 700, 700, false, 1024, 700},
        {"a loop wraps to its first frame", 300, 300, true, 2500, 2500},
        {"a stream shorter than its clip ends with the stream", 900, 600, false, 1024, 600},
        {"a loop shorter than its clip wraps where the stream ends", 900, 600, true, 1500, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<RampSource>(c.streamFrames);
        source->Prepare();
        VoiceMixer mixer;
        const uint64_t v = mixer.Add(Streamed(c.clipFrames, source), c.loop, 0.5f, true);
        const std::vector<float> out = Mix(mixer, c.mixFrames);
        for (size_t i = 0; i < size_t(c.mixFrames); ++i) {
            // A loop starts again at the stream's length, not the clip's: with 600 streamed
            // frames, frame 650 plays ramp frame 50, so 0.5 * 0.05 = 0.025. Soft clipping belongs
            // in the expectation because the longest ramp reaches 0.5 * 2.499, about 1.25.
            const float expected =
                i < c.sounding ? VoiceMixer::SoftClip(0.5f * float(i % c.streamFrames) / 1000) : 0;
            ASSERT_FLOAT_EQ(out[2 * i], expected) << "frame " << i;
            ASSERT_FLOAT_EQ(out[2 * i + 1], expected) << "frame " << i;
        }
        // A one-shot is still playing only if the mix stopped before the stream did, as with 2500
        // frames out of 3000.
        EXPECT_EQ(mixer.IsPlaying(v), c.loop || c.sounding == size_t(c.mixFrames));
    }
}

TEST(VoiceMixer, AStreamWaitsForItsPreparationAndASilentDeviceNeverOpensOne) {
    std::promise<void> release;
    auto source = std::make_shared<RampSource>(5000, release.get_future().share());
    VoiceMixer mixer;
    const uint64_t v = mixer.Add(Streamed(5000, source), true, 1, true);  // returns at once: no stall
    EXPECT_EQ(source->opened, 1);
    const auto early = Mix(mixer, 512);
    EXPECT_TRUE(std::all_of(early.begin(), early.end(), [](float x) { return x == 0.0f; }));
    EXPECT_TRUE(mixer.IsPlaying(v));
    release.set_value();
    source->Prepare();  // waits for the worker's
    const auto later = Mix(mixer, 512);
    EXPECT_FLOAT_EQ(later[0], 0) << "it starts from its first frame";
    // Frame 511 of the ramp is 0.511, so the 512 silent frames mixed earlier used up none of the
    // stream.
    EXPECT_FLOAT_EQ(later[2 * 511], 0.511f);

    auto unheard = std::make_shared<RampSource>(5000);
    VoiceMixer silent;
    const uint64_t timed = silent.Add(Streamed(5000, unheard), false, 1, false);
    // A voice that is not mixed lives by its clip's length alone: it outlasts the first 0.05
    // seconds and is over by 0.15.
    silent.Skip(0.05);
    EXPECT_TRUE(silent.IsPlaying(timed));
    silent.Skip(0.1);
    EXPECT_FALSE(silent.IsPlaying(timed));
    EXPECT_EQ(unheard->opened, 0);
    EXPECT_FALSE(unheard->prepared()) << "a silent device prepared a stream";
}

TEST(SdlAudio, DummyDevicePlaysStopsAndLoops) {
    // Has to be set before SdlAudio is constructed, since SDL chooses its driver when audio
    // starts.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudio audio;
    ASSERT_TRUE(audio.hasDevice());
    // Thirty seconds, so the one-shot cannot run out by itself between the checks; the loop of a
    // thousandth of a second has to wrap again and again to stay alive.
    auto clip = Timed(30.0);
    const uint64_t once = audio.Play(clip, false, 1);
    const uint64_t loop = audio.Play(Timed(0.001), true, 0.5f);
    EXPECT_TRUE(audio.IsPlaying(once));
    EXPECT_TRUE(audio.IsPlaying(loop));
    audio.Stop(once);
    EXPECT_FALSE(audio.IsPlaying(once));
    audio.SetPaused(true);
    audio.Advance(100);
    audio.SetPaused(false);
    EXPECT_TRUE(audio.IsPlaying(loop));
    audio.Stop(loop);
    EXPECT_FALSE(audio.IsPlaying(loop));
}

}  // namespace
