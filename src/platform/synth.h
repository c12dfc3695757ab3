// A small deterministic synthesiser. Sounds are declared as plain data (a Recipe of voices and
// note tracks plus effects) and rendered to 44.1 kHz stereo interleaved floats; the same recipe
// always gives the same samples, whole or streamed in pieces of any size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"

namespace Synth {

constexpr int kRate = AudioClip::kSampleRate;

enum class Wave { Sine, Triangle, Square, Saw, Noise, Fm, Pluck };
enum class FilterMode { Off, LowPass, BandPass, HighPass };

// Times in seconds; levels 0..1. Decay and release curves end exactly at their target.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.1f;
    float sustain = 0.8f;
    float release = 0.05f;
};

// State-variable filter; the cutoff moves exponentially to cutoffEnd over the sounding time.
struct Filter {
    FilterMode mode = FilterMode::Off;
    float cutoff = 1000;     // Hz
    float cutoffEnd = 0;     // Hz; 0 keeps the cutoff fixed
    float resonance = 0.1f;  // 0..0.95
};

struct Voice {
    Wave wave = Wave::Sine;
    float freq = 440;     // Hz; a track sets it from each note
    float glide = 1;      // end frequency over start frequency, exponential
    float glideTime = 0;  // seconds; 0 glides across the whole gate
    float start = 0;      // seconds (one-shot voices; tracks place their notes)
    float length = 0.1f;  // gate in seconds; the release follows it
    float gain = 0.5f;
    float pan = 0;                // -1 left .. 1 right
    float detune = 0;             // cents; > 0 adds a second, detuned oscillator for width
    float vibratoRate = 0;        // Hz
    float vibratoDepth = 0;       // semitones, faded in over the first 0.25 s
    float fmRatio = 2;            // modulator over carrier frequency
    float fmIndex = 0;            // modulation depth at the onset
    float fmDecay = 0.5f;         // seconds for the depth to fall to 1/e
    float brightness = 0.5f;      // Pluck: 0 mellow .. 1 bright
    float sustainPluck = 0.996f;  // Pluck: loop gain per period
    float drive = 0;              // > 0 soft-saturates the oscillator
    uint32_t seed = 1;            // noise and pluck excitation
    Envelope env;
    Filter filter;
};

// One step of a track: a rest (no keys), a note or a chord, in beats.
struct Note {
    std::vector<int> keys;  // MIDI numbers
    float beats = 1;
    float velocity = 1;
};

// Tokens separated by spaces; '|' is ignored (bar lines). A token is
// KEY[+KEY...][:BEATS][@VELOCITY] where KEY is a note name ("C4", "F#3", "Bb2"), a MIDI number,
// "x" (middle C, for drums) or "r" (rest). Beats default to 1. Throws std::invalid_argument.
std::vector<Note> Notes(std::string_view text);
double MidiToHz(double midi);

struct Track {
    Voice instrument;  // freq, start and length are set per note
    std::vector<Note> notes;
    int repeat = 1;
    float startBeat = 0;
    float legato = 0.9f;  // gate as a fraction of the note's length
    int transpose = 0;    // semitones
};

struct Echo {
    float time = 0;  // seconds; 0 is off
    float feedback = 0.3f;
    float mix = 0.25f;
    float tone = 0.5f;  // damping of the repeats, 0 bright .. 1 dark
};

struct Reverb {
    float mix = 0;  // 0 is off
    float room = 0.8f;
    float damp = 0.3f;
};

struct Recipe {
    std::vector<Voice> voices;
    std::vector<Track> tracks;
    float tempo = 120;  // beats per minute
    // A loop lasts `length` seconds, or the longest track, or up to the last gate; whatever rings
    // on past its end is folded into its start so the repeat is seamless.
    bool loop = false;
    float length = 0;    // seconds; 0 derives it from the content
    float tail = 0.05f;  // seconds of ring-out after the content (loops: folded back)
    float gain = 1;
    float fade = 0.004f;  // one-shots: fade in and out against clicks
    Echo echo;
    Reverb reverb;
};

double Duration(const Recipe& recipe);
// Interleaved stereo, 2 * round(Duration * kRate) floats, every sample in (-1, 1).
std::vector<float> Render(const Recipe& recipe);

// Clips longer than this (the music) are also streamed: the mixer renders them as they play
// instead of holding them whole.
constexpr double kStreamFrom = 2.0;

// Render's samples in pieces as they are read, with bounded memory: a loop's start (where its
// ring-out folds back) is kept once prepared, the rest is rendered as it is read.
std::shared_ptr<const AudioStreamSource> MakeStream(const Recipe& recipe);

// Knows its duration at once and renders on first use; a long one streams the same samples.
AudioClipRef MakeClip(std::string name, const Recipe& recipe);

}  // namespace Synth
