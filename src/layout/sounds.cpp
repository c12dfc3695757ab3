#include "layout/sounds.h"

#include <map>
#include <mutex>
#include <string_view>

// Recipes name only the fields they change; every other field has a default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace Sounds {
namespace {

using namespace Synth;

Envelope Env(float attack, float decay, float sustain, float release) {
    return {attack, decay, sustain, release};
}
Filter LowPass(float cutoff, float cutoffEnd = 0, float resonance = 0.1f) {
    return {FilterMode::LowPass, cutoff, cutoffEnd, resonance};
}
Filter BandPass(float cutoff, float cutoffEnd = 0, float resonance = 0.3f) {
    return {FilterMode::BandPass, cutoff, cutoffEnd, resonance};
}
Filter HighPass(float cutoff, float resonance = 0.1f) {
    return {FilterMode::HighPass, cutoff, 0, resonance};
}

float Hz(int midi) {
    return static_cast<float>(MidiToHz(midi));
}

std::string Times(std::string_view bar, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s.append(bar).append(" ");
    return s;
}

Track MakeTrack(Voice instrument, std::string_view notes, int repeat = 1, float legato = 0.9f) {
    Track t;
    t.instrument = instrument;
    t.notes = Notes(notes);
    t.repeat = repeat;
    t.legato = legato;
    return t;
}

// Shared instruments.
Voice Kick(float gain) {
    return {.wave = Wave::Sine,
            .glide = 0.33f,
            .glideTime = 0.07f,
            .gain = gain,
            .env = Env(0.001f, 0.22f, 0, 0.1f)};
}
Voice NoiseHit(float gain, Filter f, float decay, float pan, uint32_t seed) {
    return {.wave = Wave::Noise,
            .gain = gain,
            .pan = pan,
            .seed = seed,
            .env = Env(0.001f, decay, 0, 0.03f),
            .filter = f};
}
Voice Bell(float gain, float index, float decay) {
    return {.wave = Wave::Fm,
            .gain = gain,
            .fmRatio = 3.5f,
            .fmIndex = index,
            .fmDecay = 0.3f,
            .env = Env(0.002f, decay, 0.15f, 0.5f)};
}

Recipe Hop() {
    Recipe r;
    r.voices = {
        {.wave = Wave::Sine,
         .freq = 380,
         .glide = 2.0f,
         .glideTime = 0.045f,
         .length = 0.02f,
         .gain = 0.7f,
         .env = Env(0.002f, 0.09f, 0, 0.08f)},
        {.wave = Wave::Sine,
         .freq = 760,
         .glide = 1.6f,
         .glideTime = 0.04f,
         .start = 0.01f,
         .length = 0.015f,
         .gain = 0.2f,
         .env = Env(0.002f, 0.06f, 0, 0.05f)},
        {.wave = Wave::Triangle,
         .freq = 1520,
         .start = 0.03f,
         .length = 0.01f,
         .gain = 0.06f,
         .env = Env(0.002f, 0.05f, 0, 0.05f)},
    };
    r.reverb = {.mix = 0.12f, .room = 0.5f};
    r.tail = 0.25f;
    return r;
}

Recipe Len() {
    Recipe r;
    r.voices = {
        {.wave = Wave::Triangle,
         .freq = 520,
         .glide = 2.0f,
         .length = 0.12f,
         .gain = 0.5f,
         .env = Env(0.004f, 0.05f, 0.7f, 0.05f)},
        {.wave = Wave::Sine,
         .freq = 1040,
         .glide = 2.0f,
         .length = 0.12f,
         .gain = 0.15f,
         .env = Env(0.004f, 0.05f, 0.7f, 0.05f)},
    };
    r.tail = 0.03f;
    return r;
}

Recipe MoveError() {
    Recipe r;
    r.voices = {
        {.wave = Wave::Saw,
         .freq = 110,
         .glide = 0.92f,
         .length = 0.26f,
         .gain = 0.45f,
         .detune = 25,
         .drive = 1.5f,
         .env = Env(0.005f, 0.05f, 0.8f, 0.06f),
         .filter = LowPass(1100, 500, 0.2f)},
        {.wave = Wave::Square,
         .freq = 55,
         .glide = 0.92f,
         .length = 0.26f,
         .gain = 0.1f,
         .env = Env(0.005f, 0.05f, 0.8f, 0.06f),
         .filter = LowPass(300)},
    };
    r.tail = 0.03f;
    return r;
}

Recipe Demnguoc() {
    Recipe r;
    r.voices = {
        NoiseHit(0.6f, BandPass(3500, 0, 0.7f), 0.01f, 0, 11),
        {.wave = Wave::Sine,
         .freq = 2100,
         .glide = 0.7f,
         .glideTime = 0.02f,
         .length = 0.006f,
         .gain = 0.35f,
         .env = Env(0.001f, 0.02f, 0, 0.03f)},
        {.wave = Wave::Sine,
         .freq = 1050,
         .glide = 0.8f,
         .glideTime = 0.03f,
         .length = 0.01f,
         .gain = 0.2f,
         .env = Env(0.001f, 0.04f, 0, 0.04f)},
    };
    r.voices[0].length = 0.004f;
    r.reverb = {.mix = 0.08f, .room = 0.4f};
    r.tail = 0.08f;
    return r;
}

// Two-tone siren; loops while the countdown runs.
Recipe Sos() {
    Recipe r;
    for (int i = 0; i < 2; ++i) {
        const float f = i == 0 ? 880.0f : 660.0f, start = 0.5f * static_cast<float>(i);
        r.voices.push_back({.wave = Wave::Square,
                            .freq = f,
                            .start = start,
                            .length = 0.42f,
                            .gain = 0.2f,
                            .env = Env(0.01f, 0.05f, 0.85f, 0.04f),
                            .filter = LowPass(2600, 0, 0.15f)});
        r.voices.push_back({.wave = Wave::Triangle,
                            .freq = f,
                            .start = start,
                            .length = 0.42f,
                            .gain = 0.15f,
                            .env = Env(0.01f, 0.05f, 0.85f, 0.04f)});
    }
    r.loop = true;
    r.length = 1.0f;
    r.tail = 0.1f;
    return r;
}

// Drooping "wah wah wah waah".
Recipe Fail() {
    Recipe r;
    r.tempo = 120;
    const char* phrase = "G4:0.75 F#4:0.75 F4:0.75 E4:2.25";
    Voice horn{.wave = Wave::Saw,
               .gain = 0.3f,
               .detune = 10,
               .vibratoRate = 5,
               .vibratoDepth = 0.3f,
               .env = Env(0.02f, 0.1f, 0.85f, 0.25f),
               .filter = LowPass(1400, 700, 0.15f)};
    Voice body{.wave = Wave::Triangle,
               .gain = 0.25f,
               .vibratoRate = 5,
               .vibratoDepth = 0.3f,
               .env = Env(0.02f, 0.1f, 0.85f, 0.25f)};
    r.tracks = {MakeTrack(horn, phrase, 1, 0.92f), MakeTrack(body, phrase, 1, 0.92f)};
    r.reverb = {.mix = 0.15f, .room = 0.6f};
    r.tail = 0.15f;
    return r;
}

Recipe Chime(const std::vector<int>& keys, float spacing, float index, float ring, float tail) {
    Recipe r;
    for (size_t i = 0; i < keys.size(); ++i) {
        const float pos =
            keys.size() > 1 ? static_cast<float>(i) / static_cast<float>(keys.size() - 1) : 0.5f;
        r.voices.push_back({.wave = Wave::Fm,
                            .freq = Hz(keys[i]),
                            .start = spacing * static_cast<float>(i),
                            .length = ring * 0.5f,
                            .gain = 0.26f,
                            .pan = -0.35f + 0.7f * pos,
                            .fmRatio = 1.4f,
                            .fmIndex = index,
                            .fmDecay = 0.25f,
                            .env = Env(0.002f, ring, 0, ring * 0.6f)});
    }
    r.reverb = {.mix = 0.2f, .room = 0.7f};
    r.tail = tail;
    return r;
}

Recipe Combo1() {
    return Chime({84, 88, 91}, 0.07f, 1.5f, 0.6f, 0.3f);
}

Recipe Combo2() {
    Recipe r = Chime({84, 88, 91, 96, 100}, 0.06f, 2.2f, 0.9f, 0.5f);
    for (auto& v : r.voices)
        v.gain = 0.18f;
    r.voices.push_back({.wave = Wave::Sine,
                        .freq = Hz(96),
                        .start = 0.25f,
                        .length = 0.6f,
                        .gain = 0.08f,
                        .vibratoRate = 6,
                        .vibratoDepth = 0.15f,
                        .env = Env(0.05f, 0.3f, 0.5f, 0.5f)});
    r.echo = {.time = 0.12f, .feedback = 0.3f, .mix = 0.2f};
    r.reverb = {.mix = 0.28f, .room = 0.8f};
    return r;
}

// A swept noise whoosh with card flicks on top.
Recipe Draw() {
    Recipe r;
    r.voices.push_back({.wave = Wave::Noise,
                        .length = 0.3f,
                        .gain = 0.55f,
                        .seed = 5,
                        .env = Env(0.12f, 0.1f, 0.8f, 0.18f),
                        .filter = BandPass(500, 3500, 0.45f)});
    for (int i = 0; i < 3; ++i) {
        Voice flick = NoiseHit(0.3f, HighPass(2500), 0.015f, -0.3f + 0.3f * static_cast<float>(i), 21 + i);
        flick.start = 0.08f + 0.09f * static_cast<float>(i);
        flick.length = 0.006f;
        flick.env.release = 0.02f;
        r.voices.push_back(flick);
    }
    r.tail = 0.05f;
    return r;
}

Recipe BallVaCham() {
    Recipe r;
    r.voices = {
        {.wave = Wave::Sine,
         .freq = 1300,
         .glide = 0.75f,
         .glideTime = 0.03f,
         .length = 0.006f,
         .gain = 0.4f,
         .env = Env(0.001f, 0.03f, 0, 0.04f)},
        NoiseHit(0.2f, BandPass(4500, 0, 0.5f), 0.008f, 0, 31),
    };
    r.voices[1].length = 0.002f;
    r.voices[1].env.release = 0.01f;
    r.tail = 0.02f;
    return r;
}

// "Uh-uh": a low falling third.
Recipe No() {
    Recipe r;
    const float starts[] = {0, 0.18f}, lengths[] = {0.13f, 0.2f};
    const int keys[] = {52, 48};
    for (int i = 0; i < 2; ++i) {
        r.voices.push_back({.wave = Wave::Square,
                            .freq = Hz(keys[i]),
                            .start = starts[i],
                            .length = lengths[i],
                            .gain = 0.22f,
                            .env = Env(0.008f, 0.05f, 0.8f, 0.06f),
                            .filter = LowPass(1400)});
        r.voices.push_back({.wave = Wave::Triangle,
                            .freq = Hz(keys[i]),
                            .start = starts[i],
                            .length = lengths[i],
                            .gain = 0.25f,
                            .env = Env(0.008f, 0.05f, 0.8f, 0.06f)});
    }
    r.tail = 0.03f;
    return r;
}

// Bright and cheerful, C major, 120 bpm, 16 bars.
Recipe Sunny() {
    Recipe r;
    r.tempo = 120;
    const char* melody =
        "E5:1 G5:0.5 E5:0.5 C5:1 D5:1 | D5:1.5 B4:0.5 G4:1 r:1 | C5:1 E5:0.5 C5:0.5 A4:1 B4:1 | "
        "C5:1.5 A4:0.5 F4:1 r:1 | G5:1 E5:0.5 G5:0.5 C6:1 G5:1 | B5:1 A5:0.5 G5:0.5 D5:2 | "
        "E5:0.5 D5:0.5 C5:0.5 D5:0.5 E5:1 A5:1 | G5:1 F5:0.5 E5:0.5 C5:2";
    Voice pluck{.wave = Wave::Pluck,
                .gain = 0.4f,
                .pan = 0.1f,
                .brightness = 0.6f,
                .sustainPluck = 0.997f,
                .env = Env(0.002f, 0.1f, 1, 0.15f)};
    Track lead = MakeTrack(pluck, melody, 2, 0.95f);
    Track bell = MakeTrack(Bell(0.1f, 1.5f, 0.6f), melody, 1, 0.8f);
    bell.startBeat = 32;
    Voice pad{.wave = Wave::Saw,
              .gain = 0.07f,
              .detune = 12,
              .env = Env(0.3f, 0.5f, 0.7f, 0.6f),
              .filter = LowPass(1200, 0, 0.1f)};
    Voice bass{
        .wave = Wave::Triangle, .gain = 0.3f, .env = Env(0.005f, 0.2f, 0.6f, 0.08f), .filter = LowPass(900)};
    r.tracks = {
        lead,
        bell,
        MakeTrack(pad, "C4+E4+G4:4 B3+D4+G4:4 C4+E4+A4:4 C4+F4+A4:4", 4, 1.0f),
        MakeTrack(bass,
                  "C2:1.5 G2:0.5 C3:1 G2:1 | G2:1.5 D3:0.5 G3:1 D3:1 | A2:1.5 E3:0.5 A3:1 E3:1 | "
                  "F2:1.5 C3:0.5 F3:1 C3:1",
                  4, 0.8f),
        MakeTrack(Kick(0.32f), "D3:2 D3:2", 16, 0.2f),
        MakeTrack(NoiseHit(0.1f, HighPass(7000), 0.04f, 0.25f, 41), "r:0.5 x:0.5 r:0.5 x:0.5@0.6", 32, 0.1f),
    };
    r.echo = {.time = 0.375f, .feedback = 0.3f, .mix = 0.15f, .tone = 0.6f};
    r.reverb = {.mix = 0.15f, .room = 0.8f};
    r.loop = true;
    r.tail = 3;
    r.gain = 0.75f;
    return r;
}

// Mellow and relaxed, F major, 90 bpm, 12 bars.
Recipe Lazy() {
    Recipe r;
    r.tempo = 90;
    Voice ep{.wave = Wave::Fm,
             .gain = 0.065f,
             .fmRatio = 1,
             .fmIndex = 1.2f,
             .fmDecay = 0.4f,
             .env = Env(0.005f, 1.2f, 0.35f, 0.4f)};
    Voice bass{.wave = Wave::Triangle,
               .gain = 0.3f,
               .drive = 1.2f,
               .env = Env(0.01f, 0.3f, 0.7f, 0.15f),
               .filter = LowPass(700)};
    Voice rim = NoiseHit(0.14f, BandPass(1800, 0, 0.6f), 0.035f, -0.2f, 51);
    Voice shaker = NoiseHit(0.09f, BandPass(7000, 0, 0.2f), 0.05f, 0.3f, 61);
    shaker.env.attack = 0.004f;
    r.tracks = {
        MakeTrack(ep,
                  "F3+A3+C4+E4:1.5 F3+A3+C4+E4:2.5 | D3+F3+A3+C4:1.5 D3+F3+A3+C4:2.5 | "
                  "Bb2+F3+A3+D4:1.5 Bb2+F3+A3+D4:2.5 | C3+G3+Bb3+E4:1.5 C3+G3+Bb3+E4:2.5",
                  3, 0.95f),
        MakeTrack(bass, "F2:3 C3:1 | D2:3 A2:1 | Bb1:3 F2:1 | C2:3 G2:1", 3, 0.9f),
        MakeTrack(
            Bell(0.18f, 1.8f, 1.0f),
            "C5:1 F5:1 A5:1.5 G5:0.5 | F5:1 E5:0.5 D5:0.5 A4:2 | Bb4:1 D5:1 F5:1 A5:1 | G5:3 r:1 | "
            "C5:1 F5:1 A5:1.5 C6:0.5 | A5:1 G5:0.5 F5:0.5 D5:2 | D5:1 F5:1 Bb5:1 A5:1 | G5:1 E5:1 C5:2 | "
            "A5:2 G5:1 F5:1 | E5:2 D5:1 F5:1 | D5:1.5 C5:0.5 Bb4:1 D5:1 | C5:2 r:2",
            1, 0.85f),
        MakeTrack(Kick(0.28f), "D3:2.5 D3:1.5", 12, 0.15f),
        MakeTrack(rim, "r:1 x:1 r:1 x:1", 12, 0.1f),
        MakeTrack(shaker, Times("x:0.5@0.6 x:0.5@0.35", 4), 12, 0.1f),
    };
    r.echo = {.time = 0.5f, .feedback = 0.3f, .mix = 0.15f, .tone = 0.6f};
    r.reverb = {.mix = 0.25f, .room = 0.85f};
    r.loop = true;
    r.tail = 3;
    r.gain = 0.65f;
    return r;
}

// Bouncy and playful, G major, 128 bpm, 16 bars.
Recipe Bubble() {
    Recipe r;
    r.tempo = 128;
    Voice lead{.wave = Wave::Square,
               .gain = 0.16f,
               .detune = 6,
               .vibratoRate = 5.5f,
               .vibratoDepth = 0.12f,
               .env = Env(0.005f, 0.1f, 0.6f, 0.08f),
               .filter = LowPass(2500, 0, 0.2f)};
    Voice bass{.wave = Wave::Saw,
               .gain = 0.24f,
               .env = Env(0.003f, 0.12f, 0.5f, 0.05f),
               .filter = LowPass(600, 300, 0.3f)};
    Voice stab{.wave = Wave::Pluck,
               .gain = 0.12f,
               .pan = -0.2f,
               .brightness = 0.5f,
               .sustainPluck = 0.995f,
               .env = Env(0.002f, 0.1f, 1, 0.1f)};
    Voice clap = NoiseHit(0.22f, BandPass(1500, 0, 0.3f), 0.12f, 0, 71);
    Voice hat = NoiseHit(0.1f, HighPass(8000), 0.03f, 0.25f, 81);
    std::string bassLine = Times("G2:0.5 G3:0.5", 4) + Times("E2:0.5 E3:0.5", 4) + Times("C3:0.5 C2:0.5", 4) +
                           Times("D2:0.5 D3:0.5", 4);
    r.tracks = {
        MakeTrack(lead,
                  "D5:0.5 G5:0.5 B5:0.5 G5:0.5 D5:1 B4:1 | E5:0.5 G5:0.5 B5:0.5 G5:0.5 E5:1 r:1 | "
                  "C5:0.5 E5:0.5 G5:0.5 E5:0.5 A5:1 G5:1 | F#5:1 E5:0.5 D5:0.5 A4:2 | "
                  "B5:0.5 A5:0.5 G5:0.5 A5:0.5 B5:1 D6:1 | B5:1 G5:0.5 E5:0.5 G5:2 | "
                  "E5:0.5 G5:0.5 C6:0.5 B5:0.5 A5:1 G5:1 | A5:1 F#5:1 D5:2",
                  2, 0.7f),
        MakeTrack(bass, bassLine, 4, 0.8f),
        MakeTrack(stab,
                  "r:1 G4+B4+D5:1 r:1 G4+B4+D5:1 | r:1 E4+G4+B4:1 r:1 E4+G4+B4:1 | "
                  "r:1 E4+G4+C5:1 r:1 E4+G4+C5:1 | r:1 F#4+A4+D5:1 r:1 F#4+A4+D5:1",
                  4, 0.5f),
        MakeTrack(Kick(0.32f), "D3:2 D3:1.5 D3:0.5", 16, 0.2f),
        MakeTrack(clap, "r:1 x:1 r:1 x:1", 16, 0.1f),
        MakeTrack(hat, Times("x:0.5@0.5 x:0.5@0.9", 4), 16, 0.1f),
    };
    r.reverb = {.mix = 0.12f, .room = 0.7f};
    r.loop = true;
    r.tail = 3;
    r.gain = 1.0f;
    return r;
}

}  // namespace

const std::vector<Entry>& Effects() {
    static const std::vector<Entry> effects = {
        {"Hop", Hop()},
        {"Len", Len()},
        {"Draw", Draw()},
        {"Fail", Fail()},
        {"Sos", Sos()},
        {"MoveError", MoveError()},
        {"BallVaCham", BallVaCham()},
        {"No", No()},
        {"Demnguoc", Demnguoc()},
        {"Combo1", Combo1()},
        {"Combo2", Combo2()},
    };
    return effects;
}

const std::vector<Entry>& Music() {
    static const std::vector<Entry> music = {
        {"MusicBG1", Sunny()},
        {"MusicBG2", Lazy()},
        {"MusicBG3", Bubble()},
    };
    return music;
}

AudioClipRef Clip(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, AudioClipRef> cache;
    std::lock_guard lock(mutex);
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    for (const auto* list : {&Effects(), &Music()}) {
        for (const auto& [n, recipe] : *list) {
            if (n == name) return cache[name] = MakeClip(name, recipe);
        }
    }
    return nullptr;
}

std::vector<AudioClipRef> MusicTracks() {
    std::vector<AudioClipRef> tracks;
    for (const auto& entry : Music())
        tracks.push_back(Clip(entry.first));
    return tracks;
}

}  // namespace Sounds
