#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/runtime.h"

namespace {

AudioClipRef Timed(std::string name, double seconds) {
    return std::make_shared<AudioClip>(std::move(name), seconds, [seconds] {
        return std::vector<float>(static_cast<size_t>(seconds * AudioClip::kSampleRate) * 2, 0.25f);
    });
}

TEST(RecordingAudio, VoiceLastsItsClipLengthInGameTime) {
    struct Case {
        const char* name;
        double length;
        bool loop;
        std::vector<double> steps;
        bool playingAfter;
    } cases[] = {
        {"before any time passes", 0.5, false, {}, true},
        {"short of its length", 0.5, false, {0.2, 0.2}, true},
        {"exactly its length in frame steps", 0.5, false, std::vector<double>(30, 1.0 / 60), false},
        {"exactly its length in tenths", 1.0, false, std::vector<double>(10, 0.1), false},
        {"a frame short of its length", 0.5, false, std::vector<double>(29, 1.0 / 60), true},
        {"past its length", 0.5, false, {0.6}, false},
        {"a loop outlives many lengths", 0.5, true, {0.4, 0.4, 10.0}, true},
        {"a zero-length clip never sounds", 0.0, false, {}, false},
        {"time standing still ends nothing", 0.1, false, {0.0, -1.0}, true},
    };
    for (const auto& c : cases) {
        RecordingAudio audio;
        const uint64_t voice = audio.Play(Timed("a", c.length), c.loop, 1);
        for (double dt : c.steps)
            audio.Advance(dt);
        EXPECT_EQ(audio.IsPlaying(voice), c.playingAfter) << c.name;
    }
}

TEST(RecordingAudio, VoicesEndIndependently) {
    RecordingAudio audio;
    const uint64_t shortVoice = audio.Play(Timed("short", 0.2), false, 1);
    const uint64_t longVoice = audio.Play(Timed("long", 1.0), false, 1);
    const uint64_t loopVoice = audio.Play(Timed("loop", 0.1), true, 1);
    EXPECT_NE(shortVoice, 0u);
    EXPECT_NE(shortVoice, longVoice);
    EXPECT_NE(longVoice, loopVoice);

    audio.Advance(0.5);
    EXPECT_FALSE(audio.IsPlaying(shortVoice));
    EXPECT_TRUE(audio.IsPlaying(longVoice));
    EXPECT_TRUE(audio.IsPlaying(loopVoice));

    audio.Stop(loopVoice);
    EXPECT_FALSE(audio.IsPlaying(loopVoice));
    EXPECT_TRUE(audio.IsPlaying(longVoice)) << "stopping one voice ended another";

    audio.Stop(12345);  // unknown voices are ignored
    audio.Stop(shortVoice);
    EXPECT_TRUE(audio.IsPlaying(longVoice));
}

TEST(RecordingAudio, RecordsStartsInOrderAndTakesThemOnce) {
    RecordingAudio audio;
    audio.Play(Timed("Hop", 0.1), false, 1);
    audio.Play(Timed("Len", 0.1), false, 0.5f);
    audio.Play(Timed("Hop", 0.1), true, 1);
    audio.Play(nullptr, false, 1);
    EXPECT_EQ(audio.TakeStarted(), (std::vector<std::string>{"Hop", "Len", "Hop"}));
    EXPECT_TRUE(audio.TakeStarted().empty());

    audio.Play(Timed("Fail", 0.1), false, 1);
    EXPECT_EQ(audio.TakeStarted(), (std::vector<std::string>{"Fail"}));
    EXPECT_EQ(audio.allStarted(), (std::vector<std::string>{"Hop", "Len", "Hop", "Fail"}));
}

TEST(AudioClip, RendersOnceAndOnlyWhenAskedForSamples) {
    std::atomic<int> renders = 0;
    AudioClip clip("c", 0.01, [&renders] {
        ++renders;
        return std::vector<float>(882, 0.5f);
    });
    EXPECT_EQ(clip.name(), "c");
    EXPECT_DOUBLE_EQ(clip.duration(), 0.01);
    EXPECT_FALSE(clip.rendered());
    EXPECT_EQ(renders, 0);

    std::vector<std::thread> threads;
    std::vector<const std::vector<float>*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &clip.Samples(); });
    for (auto& t : threads)
        t.join();

    EXPECT_EQ(renders, 1);
    EXPECT_TRUE(clip.rendered());
    for (const auto* s : seen) {
        EXPECT_EQ(s, seen[0]);
        EXPECT_EQ(s->size(), 882u);
    }
}

TEST(AudioClip, WithoutRendererHasNoSamples) {
    AudioClip clip("silent", 1.0, nullptr);
    EXPECT_TRUE(clip.Samples().empty());
    EXPECT_TRUE(clip.rendered());
}

TEST(AudioSource, WithoutRuntimeOrClipDoesNothing) {
    AudioSource source;
    source.clip = Timed("x", 1);
    source.Play();
    EXPECT_FALSE(source.IsPlaying());
    source.Stop();

    Runtime rt(Runtime::Options{});
    auto& audio = dynamic_cast<RecordingAudio&>(rt.audio());
    AudioSource empty;
    empty.Play();
    EXPECT_FALSE(empty.IsPlaying());
    EXPECT_TRUE(audio.allStarted().empty());
}

// Records what reaches the device.
struct Spy : RecordingAudio {
    uint64_t Play(const AudioClipRef& clip, bool loop, float volume) override {
        lastLoop = loop;
        lastVolume = volume;
        ids.push_back(RecordingAudio::Play(clip, loop, volume));
        return ids.back();
    }
    bool lastLoop = false;
    float lastVolume = 0;
    void SetPaused(bool p) override { paused = p; }
    std::vector<uint64_t> ids;
    bool paused = false;
};

Runtime::Options WithSpy(Spy*& spy) {
    Runtime::Options options;
    auto owned = std::make_unique<Spy>();
    spy = owned.get();
    options.audio = std::move(owned);
    return options;
}

TEST(AudioSource, PlaysOnTheRuntimeDevice) {
    Spy* spy = nullptr;
    Runtime rt(WithSpy(spy));
    auto& audio = *spy;
    auto& source = NewObject("speaker").AddComponent<AudioSource>();
    source.clip = Timed("Hop", 0.5);

    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    rt.Frame(0.3);
    source.Play();  // restarts: a fresh half second from here
    ASSERT_EQ(spy->ids.size(), 2u);
    EXPECT_FALSE(audio.IsPlaying(spy->ids[0])) << "the first voice went on under the restart";
    rt.Frame(0.3);
    EXPECT_TRUE(source.IsPlaying());
    rt.Frame(0.3);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(audio.TakeStarted(), (std::vector<std::string>{"Hop", "Hop"}));

    source.loop = true;
    source.Play();
    rt.Frame(5);
    EXPECT_TRUE(source.IsPlaying());
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
}

TEST(AudioSource, PassesLoopAndVolumeAndStopsWithItsObject) {
    Spy* spy = nullptr;
    Runtime rt(WithSpy(spy));

    Object& obj = NewObject("music");
    auto& source = obj.AddComponent<AudioSource>();
    source.clip = Timed("MusicBG1", 30);
    source.loop = true;
    source.volume = 0.4f;
    source.Play();
    EXPECT_TRUE(spy->lastLoop);
    EXPECT_FLOAT_EQ(spy->lastVolume, 0.4f);
    ASSERT_TRUE(source.IsPlaying());

    const uint64_t music = spy->ids.back();
    const uint64_t probe = spy->Play(Timed("probe", 1), false, 1);
    Destroy(obj);
    rt.Frame(0.016);
    EXPECT_FALSE(spy->IsPlaying(music)) << "the loop outlived its object";
    EXPECT_TRUE(spy->IsPlaying(probe));
}

// An advertisement's screen and the background each pause the sound: coming back from the
// background while the advertisement is still up keeps it paused.
TEST(AudioSource, SoundStaysPausedUntilNothingCoversTheGame) {
    Spy* spy = nullptr;
    Runtime rt(WithSpy(spy));
    using Hold = Runtime::Hold;
    struct Step {
        bool pause;
        Hold why;
        bool paused;  // the device afterwards
    } steps[] = {
        {true, Hold::Advertisement, true},   {true, Hold::Background, true}, {false, Hold::Background, true},
        {false, Hold::Advertisement, false}, {true, Hold::Background, true}, {false, Hold::Background, false},
    };
    for (const Step& s : steps) {
        rt.SendPause(s.pause, s.why);
        EXPECT_EQ(spy->paused, s.paused) << (s.pause ? "pause " : "resume ") << static_cast<int>(s.why);
    }
}

}  // namespace
