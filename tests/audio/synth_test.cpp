/*
 * Renders small recipes and measures the samples. Notes turns text into keys, beats and
 * velocities, Render turns recipes of voices or tracks into samples, and the Analysis helpers
 * reduce those to peaks, pitches and crossing rates that are compared within tolerances. Exact
 * equality is asked where two routes must agree: two renders of one recipe, a clip against Render,
 * and a stream read in pieces against the whole. Samples come in interleaved pairs, so a frame
 * takes two floats.
 */
#include "platform/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "audio/analysis.h"

namespace {

using namespace Synth;

// A key is 12 * (octave + 1) plus the semitone: Bb1 is 24 + 10 = 34 and G9 is 120 + 7 = 127, the
// top of the range. Beats after the colon and velocity after the at sign both default to 1.
TEST(SynthNotes, ParsesNamesNumbersChordsRestsAndVelocity) {
    struct Case {
        const char* text;
        std::vector<int> keys;
        float beats, velocity;
    } cases[] = {
        {"C4", {60}, 1, 1},
        {"A4:2", {69}, 2, 1},
        {"C#4", {61}, 1, 1},
        {"Db4", {61}, 1, 1},
        {"Bb1:0.5", {34}, 0.5f, 1},
        {"C-1", {0}, 1, 1},
        {"G9", {127}, 1, 1},
        {"72:0.25", {72}, 0.25f, 1},
        {"x@0.4", {60}, 1, 0.4f},
        {"r:3", {}, 3, 1},
        {"C4+E4+G4:4", {60, 64, 67}, 4, 1},
        {"F#3+A3:1.5@0.7", {54, 57}, 1.5f, 0.7f},
    };
    for (const auto& c : cases) {
        auto notes = Notes(c.text);
        ASSERT_EQ(notes.size(), 1u) << c.text;
        EXPECT_EQ(notes[0].keys, c.keys) << c.text;
        EXPECT_FLOAT_EQ(notes[0].beats, c.beats) << c.text;
        EXPECT_FLOAT_EQ(notes[0].velocity, c.velocity) << c.text;
    }
    auto line = Notes("  C4 | D4:2\tr  E4 |");
    ASSERT_EQ(line.size(), 4u);
    EXPECT_EQ(line[1].keys, std::vector<int>{62});
    EXPECT_TRUE(line[2].keys.empty());
}

TEST(SynthNotes, RejectsMalformedTokens) {
    // G#9 would be key 128, one past the top, and is refused like the plain number. A name needs a
    // capital letter and an octave, and a colon, at sign or plus needs a valid part after it.
    for (const char* bad : {"H4", "C", "C4:", "C4:abc", "C4@", "C4:-1", "128", "C4+", "c4", "G#9", "E#x"}) {
        EXPECT_THROW(Notes(bad), std::invalid_argument) << bad;
    }
}

TEST(SynthNotes, MidiToHzFollowsEqualTemperament) {
    EXPECT_DOUBLE_EQ(MidiToHz(69), 440.0);
    EXPECT_NEAR(MidiToHz(60), 261.6256, 1e-3);
    EXPECT_NEAR(MidiToHz(81) / MidiToHz(69), 2.0, 1e-12);
}

Voice Tone(Wave w, float freq, float length) {
    Voice v;
    v.wave = w;
    v.freq = freq;
    v.length = length;
    // Sustain is 1, so the level stays full through the gate once the short attack is over, and
    // the 0.02 s release makes the voice sound that much longer than its gate.
    v.env = {0.005f, 0.01f, 1, 0.02f};
    return v;
}

Recipe Looped(float length, float tail, Voice v) {
    Recipe r;
    r.loop = true;
    r.length = length;
    r.tail = tail;
    r.voices = {v};
    return r;
}

TEST(Synth, SameRecipeGivesIdenticalSamplesForEveryWave) {
    for (Wave w : {Wave::Sine, Wave::Triangle, Wave::Square, Wave::Saw, Wave::Noise, Wave::Fm, Wave::Pluck}) {
        Recipe r;
        Voice v = Tone(w, 330, 0.2f);
        v.fmIndex = 2;
        v.detune = 7;
        v.filter = {FilterMode::LowPass, 2000, 500, 0.3f};
        r.voices = {v};
        r.reverb.mix = 0.2f;
        r.echo.time = 0.05f;
        // Both renders start from the same recipe, so the samples must match exactly, noise
        // included; state left over from the first call would show here.
        const auto a = Render(r), b = Render(r);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, b) << "wave " << static_cast<int>(w);
        EXPECT_GT(Analysis::Peak(a), 0.05) << "wave " << static_cast<int>(w) << " is silent";
    }
}

TEST(Synth, DurationMatchesTheRenderedLength) {
    Recipe oneShot;
    oneShot.voices = {Tone(Wave::Sine, 440, 0.3f)};
    oneShot.voices[0].start = 0.1f;
    oneShot.tail = 0.05f;
    EXPECT_NEAR(Duration(oneShot), 0.1 + 0.3 + 0.02 + 0.05, 1e-6);

    Recipe song;
    song.tempo = 90;
    Track t;
    t.instrument = Tone(Wave::Triangle, 0, 0);
    t.notes = Notes("C4 D4:2 r:1");
    t.repeat = 3;
    song.tracks = {t};
    song.loop = true;
    song.tail = 1;
    // One pass is 1 + 2 + 1 = 4 beats and three passes are 12; at 90 beats a minute that is 8 s,
    // with the 1 s tail left out.
    EXPECT_NEAR(Duration(song), 12 * 60.0 / 90, 1e-9) << "a loop lasts its beats; its ring-out folds back";

    for (const Recipe* r : {&oneShot, &song}) {
        const auto samples = Render(*r);
        EXPECT_EQ(samples.size(), 2 * static_cast<size_t>(std::llround(Duration(*r) * kRate)));
    }
}

TEST(Synth, GlideMovesThePitch) {
    struct Case {
        float glide;
        double early, late;  // expected Hz at a quarter and three quarters of the gate
    } cases[] = {{1, 400, 400},
                 {2, 400 * std::pow(2, 0.25), 400 * std::pow(2, 0.75)},
                 {0.5, 400 * std::pow(2, -0.25), 400 * std::pow(2, -0.75)}};
    for (const auto& c : cases) {
        Recipe r;
        r.voices = {Tone(Wave::Sine, 400, 1.0f)};
        r.voices[0].glide = c.glide;
        const auto s = Render(r);
        // The glide is a frequency ratio spread exponentially over the 1 s gate: with 2 the pitch
        // is about 476 Hz at a quarter and 673 Hz at three quarters. A straight-line glide would
        // give 500 and 700 Hz, outside the 3 percent tolerance.
        EXPECT_NEAR(Analysis::Pitch(s, 0.25), c.early, c.early * 0.03) << c.glide;
        EXPECT_NEAR(Analysis::Pitch(s, 0.75), c.late, c.late * 0.03) << c.glide;
    }
}

TEST(Synth, PluckAndFmSoundAtTheirNotesPitch) {
    for (Wave w : {Wave::Pluck, Wave::Fm, Wave::Square, Wave::Saw, Wave::Triangle}) {
        Recipe r;
        Voice v = Tone(w, 220, 0.5f);
        // With a ratio of 1 the modulator runs at the note's own frequency, so the sidebands fall
        // on multiples of 220 Hz and the measured pitch stays at the note.
        v.fmRatio = 1;
        v.fmIndex = 1;
        r.voices = {v};
        EXPECT_NEAR(Analysis::Pitch(Render(r), 0.1), 220, 220 * 0.02) << static_cast<int>(w);
    }
}

TEST(Synth, LowPassRemovesHighFrequencies) {
    Recipe open, closed;
    open.voices = {Tone(Wave::Noise, 0, 0.5f)};
    closed.voices = open.voices;
    closed.voices[0].filter = {FilterMode::LowPass, 500, 0, 0.1f};
    Recipe high = open;
    high.voices[0].filter = {FilterMode::HighPass, 5000, 0, 0.1f};
    const double zOpen = Analysis::CrossingRate(Render(open)),
                 zClosed = Analysis::CrossingRate(Render(closed)),
                 zHigh = Analysis::CrossingRate(Render(high));
    EXPECT_LT(zClosed, zOpen * 0.25);
    EXPECT_GT(zHigh, zClosed * 4);
}

TEST(Synth, EnvelopeRisesHoldsAndReleasesToSilence) {
    Recipe r;
    Voice v = Tone(Wave::Sine, 500, 0.4f);
    v.env = {0.05f, 0.05f, 0.5f, 0.1f};
    v.gain = 0.8f;
    r.voices = {v};
    // Gate and release end at 0.5 s; the tail keeps samples up to 0.6 s so that the silence after
    // them can be measured.
    r.tail = 0.1f;
    const auto s = Render(r);
    const auto level = [&](double from, double to) { return Analysis::Peak(s, from, to); };
    EXPECT_LT(level(0, 0.01), 0.2);              // attack still low
    EXPECT_NEAR(level(0.045, 0.06), 0.8, 0.04);  // top of the attack
    EXPECT_NEAR(level(0.2, 0.35), 0.4, 0.02);    // sustain
    EXPECT_LT(level(0.49, 0.6), 0.01);           // released
}

TEST(Synth, SoftLimiterBoundsLoudMixesAndKeepsQuietOnes) {
    Recipe loud;
    for (int i = 0; i < 6; ++i)
        loud.voices.push_back(Tone(Wave::Square, 110.0f * static_cast<float>(i + 1), 0.3f));
    loud.gain = 8;
    const auto s = Render(loud);
    EXPECT_LT(Analysis::Peak(s), 1.0);
    EXPECT_GT(Analysis::Peak(s), 0.95);

    Recipe quiet;
    quiet.voices = {Tone(Wave::Sine, 440, 0.3f)};
    quiet.voices[0].gain = 0.3f;
    EXPECT_NEAR(Analysis::Peak(Render(quiet)), 0.3, 0.01) << "quiet sounds pass unchanged";
}

TEST(Synth, EchoRepeatsTheSoundAfterItsDelay) {
    Recipe r;
    r.voices = {Tone(Wave::Sine, 800, 0.02f)};
    r.echo = {.time = 0.2f, .feedback = 0.0f, .mix = 0.5f, .tone = 0};
    // The tone and its release are over by 0.04 s. Without the tail the render would end there,
    // before the echo comes in at 0.2 s.
    r.tail = 0.3f;
    const auto s = Render(r);
    EXPECT_LT(Analysis::Peak(s, 0.1, 0.19), 0.01);
    EXPECT_GT(Analysis::Peak(s, 0.2, 0.25), 0.15);
}

TEST(Synth, LoopFoldsItsRingOutIntoItsStart) {
    Voice v = Tone(Wave::Sine, 300, 0.1f);
    v.start = 0.4f;
    v.env.release = 0.3f;  // gate ends with the loop; the release rings 0.3 s past it
    // The release runs from 0.5 to 0.8 s, which lands on 0 to 0.3 s of the loop. The stretch from
    // 0.31 to 0.39 s is therefore silent, just before the voice starts at 0.4 s.
    const Recipe r = Looped(0.5f, 0.5f, v);
    const auto s = Render(r);
    ASSERT_EQ(s.size(), 2u * kRate / 2);
    EXPECT_GT(Analysis::Peak(s, 0, 0.05), 0.1) << "the ring-out was cut instead of folded";
    EXPECT_LT(Analysis::Peak(s, 0.31, 0.39), 1e-4);
    EXPECT_LE(Analysis::SeamJump(s), 1.5 * Analysis::LocalStep(s) + 1e-3);
}

TEST(Synth, OneShotsFadeAtBothEnds) {
    Recipe r;
    Voice v = Tone(Wave::Square, 200, 1.0f);
    v.env.attack = 0.001f;
    r.voices = {v};
    r.length = 0.5f;  // cut while sounding: only the fade keeps the end clean
    const auto s = Render(r);
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_LT(std::abs(s[s.size() - 1]), 1e-3);
    EXPECT_LT(std::abs(s[s.size() - 2]), 1e-3);
}

TEST(Synth, MakeClipKnowsItsLengthAndRendersLazily) {
    Recipe r;
    r.voices = {Tone(Wave::Sine, 440, 0.25f)};
    auto clip = MakeClip("beep", r);
    EXPECT_EQ(clip->name(), "beep");
    EXPECT_DOUBLE_EQ(clip->duration(), Duration(r));
    EXPECT_FALSE(clip->rendered());
    r.voices[0].freq = 880;  // the clip keeps its own copy
    EXPECT_EQ(clip->Samples(), Render([] {
                  Recipe original;
                  original.voices = {Tone(Wave::Sine, 440, 0.25f)};
                  return original;
              }()));
    EXPECT_TRUE(clip->rendered());
}

// Reads a stream to its end in pieces of `piece` frames.
std::vector<float> ReadToEnd(AudioStream& stream, size_t piece) {
    std::vector<float> all, buf(2 * piece);
    for (;;) {
        const size_t got = stream.Read(buf.data(), piece);
        all.insert(all.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(2 * got));
        // A short read marks the end. When the length is an exact multiple of the piece, one more
        // read returns 0: 128 frames in pieces of 64 come as 64, 64 and 0.
        if (got < piece) return all;
    }
}

TEST(SynthStream, ReadsTheWholeRenderInPiecesOfAnySize) {
    // Notes that start inside a piece and ring across many, twin oscillators, a swept filter,
    // chords (their sums depend on order), echo and reverb state, and loops whose ring-out folds
    // back once or several times.
    Recipe oneShot;
    Voice pluck = Tone(Wave::Pluck, 220, 0.15f);
    pluck.start = 0.013f;
    pluck.detune = 9;
    Voice bell = Tone(Wave::Fm, 660, 0.1f);
    bell.start = 0.05f;
    bell.fmIndex = 2;
    bell.filter = {FilterMode::LowPass, 3000, 400, 0.4f};
    Voice hiss = Tone(Wave::Noise, 0, 0.05f);
    hiss.start = 0.021f;
    hiss.seed = 7;
    oneShot.voices = {pluck, bell, hiss};
    oneShot.echo = {.time = 0.03f, .feedback = 0.4f, .mix = 0.3f};
    oneShot.reverb = {.mix = 0.3f};
    oneShot.tail = 0.1f;

    Recipe chords;
    chords.tempo = 480;
    Track t;
    t.instrument = Tone(Wave::Saw, 0, 0);
    t.instrument.detune = 5;
    t.instrument.filter = {FilterMode::LowPass, 2500, 600, 0.2f};
    t.notes = Notes("C4+E4+G4:1 r:0.5 D4+F4+A4+C5:1.5");
    t.repeat = 2;
    chords.tracks = {t};
    chords.gain = 3;  // into the limiter

    Voice late = Tone(Wave::Square, 300, 0.1f);
    late.start = 0.25f;
    late.env.release = 0.15f;
    Recipe loop = Looped(0.3f, 0.2f, late);
    loop.echo = {.time = 0.04f, .feedback = 0.5f, .mix = 0.3f};

    Recipe shortLoop = loop;  // its ring-out is longer than the loop: it folds back twice
    shortLoop.length = 0.1f;
    shortLoop.tail = 0.25f;
    // The dry sound now ends at 0.3 s, so the stretches 0.1 to 0.2 and 0.2 to 0.3 both land on the
    // one 0.1 s loop.
    shortLoop.voices[0].start = 0.05f;
    shortLoop.reverb = {.mix = 0.4f};

    Recipe empty;
    empty.loop = true;

    struct Case {
        const char* name;
        const Recipe& recipe;
        bool readyAtOnce;
    } cases[] = {
        {"one-shot", oneShot, true}, {"chords", chords, true},
        {"loop", loop, false},       {"loop shorter than its ring-out", shortLoop, false},
        {"empty loop", empty, true},
    };
    for (const Case& c : cases) {
        const std::vector<float> whole = Render(c.recipe);
        const auto source = MakeStream(c.recipe);
        // The start of a loop contains the ring-out from its end, so that part must be computed
        // before the first frame can be given out. One-shots need no such look ahead, and an empty
        // loop has no ring-out.
        EXPECT_EQ(source->prepared(), c.readyAtOnce) << c.name;
        source->Prepare();
        EXPECT_TRUE(source->prepared()) << c.name;
        for (size_t piece : {1, 3, 64, 1000, 4096, 1 << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            auto reader = source->Open();
            EXPECT_EQ(ReadToEnd(*reader, piece), whole);
            float past[2];
            EXPECT_EQ(reader->Read(past, 1), 0u) << "read past the end";
            // Rewinding must also reset filters, echo and reverb; anything left ringing would
            // change the second pass.
            reader->Rewind();
            EXPECT_EQ(ReadToEnd(*reader, piece), whole) << "after a rewind";
        }
    }
}

TEST(SynthStream, ReadsWithoutPrepareFirstAndClipsStreamOnlyWhenLong) {
    const Recipe loop = Looped(0.2f, 0.1f, Tone(Wave::Triangle, 500, 0.19f));
    // The source is a temporary that is gone after this line, so the reader must keep what it
    // needs alive. The voice ends at 0.21 s, 0.01 s past the loop, so there is ring-out to fold
    // although Prepare was not called.
    auto reader = MakeStream(loop)->Open();
    EXPECT_EQ(ReadToEnd(*reader, 512), Render(loop)) << "the first read prepares what it needs";

    Recipe shortOne, longOne;
    shortOne.voices = {Tone(Wave::Sine, 440, 0.5f)};
    longOne.voices = {Tone(Wave::Sine, 440, static_cast<float>(kStreamFrom) + 0.5f)};
    EXPECT_EQ(MakeClip("short", shortOne)->stream(), nullptr) << "a short clip is held whole";
    auto clip = MakeClip("long", longOne);
    ASSERT_NE(clip->stream(), nullptr);
    EXPECT_EQ(ReadToEnd(*clip->stream()->Open(), 1024), clip->Samples());
}

}  // namespace
