// What the music costs while it plays: the heap it holds once it sounds (the whole track rendered
// and kept, as it was, beside the track streamed by the mixer), and the CPU time streaming takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "layout/sounds.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/synth.h"

namespace {

double HeapMiB() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// One second in the sound device's pieces.
void MixOneSecond(VoiceMixer& mixer) {
    constexpr int kPiece = 1024;
    float out[2 * kPiece];
    for (int done = 0; done < AudioClip::kSampleRate; done += kPiece) {
        mixer.Mix(out, kPiece);
        benchmark::DoNotOptimize(out);
    }
}

// Arg 0: the track rendered whole and held; 1: streamed. Counter held_MiB: the heap that the
// clip and its voice hold after a second of play; the time is to the first sound and that second.
void BM_MusicHeldWhilePlaying(benchmark::State& state) {
    const Synth::Recipe& recipe = Sounds::Music().front().second;
    const bool streamed = state.range(0) == 1;
    double held = 0;
    for (auto _ : state) {
        const double before = HeapMiB();
        AudioClipRef clip = Synth::MakeClip("music", recipe);
        if (!streamed)
            clip = std::make_shared<AudioClip>("music", clip->duration(),
                                               [&recipe] { return Synth::Render(recipe); });
        if (streamed) {
            clip->stream()->Prepare();
        } else {
            clip->Samples();
        }
        VoiceMixer mixer;
        mixer.Add(clip, true, 0.45f, true);
        MixOneSecond(mixer);
        held = HeapMiB() - before;
    }
    state.counters["held_MiB"] = held;
}
BENCHMARK(BM_MusicHeldWhilePlaying)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

// Streaming one second of every track in turn, prepared ahead; x_real_time is seconds of music
// per second of CPU time.
void BM_MusicStreamedSecond(benchmark::State& state) {
    std::vector<AudioClipRef> tracks;
    for (const auto& [name, recipe] : Sounds::Music()) {
        tracks.push_back(Synth::MakeClip(name, recipe));
        tracks.back()->stream()->Prepare();
    }
    VoiceMixer mixer;
    size_t next = 0;
    for (auto _ : state) {
        const uint64_t voice = mixer.Add(tracks[next++ % tracks.size()], true, 0.45f, true);
        MixOneSecond(mixer);
        mixer.Stop(voice);
    }
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MusicStreamedSecond)->Unit(benchmark::kMillisecond);

}  // namespace
