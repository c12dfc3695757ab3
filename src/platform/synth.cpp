#include "platform/synth.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace Synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Stereo {
    std::vector<float> data;  // interleaved
    int64_t frames() const { return static_cast<int64_t>(data.size() / 2); }
};

uint32_t XorShift(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

float NoiseSample(uint32_t& s) {
    return static_cast<float>(XorShift(s)) * (2.0f / 4294967295.0f) - 1.0f;
}

// Removes the step discontinuity of a naive saw or square (band-limits it well enough).
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

class Oscillator {
  public:
    Oscillator(const Voice& v, double freq, uint32_t seed)
        : v_(v),
          rng_(seed ? seed : 0x12345u),
          fmIndex_(v.fmIndex),
          fmFall_(std::exp(-1.0 / (kRate * std::max(v.fmDecay, 1e-3f)))) {
        if (v.wave == Wave::Pluck) {
            size_t n = std::max<size_t>(2, static_cast<size_t>(std::lround(kRate / std::max(freq, 20.0))));
            string_.resize(n);
            // Low-passed noise burst with its mean removed: mellow and free of DC.
            const float c = 0.1f + 0.9f * std::clamp(v.brightness, 0.0f, 1.0f);
            float y = 0, mean = 0;
            for (auto& s : string_) {
                y += c * (NoiseSample(rng_) - y);
                s = y;
                mean += y;
            }
            mean /= static_cast<float>(n);
            float peak = 1e-6f;
            for (auto& s : string_) {
                s -= mean;
                peak = std::max(peak, std::abs(s));
            }
            for (auto& s : string_)
                s /= peak;
        }
    }

    float Next(double freq) {
        const double dt = freq / kRate;
        double out = 0;
        switch (v_.wave) {
            case Wave::Sine:
                out = std::sin(kTwoPi * phase_);
                break;
            case Wave::Triangle:
                out = 1.0 - 4.0 * std::abs(phase_ - 0.5);
                break;
            case Wave::Saw:
                out = 2.0 * phase_ - 1.0 - PolyBlep(phase_, dt);
                break;
            case Wave::Square: {
                double p2 = phase_ + 0.5;
                if (p2 >= 1.0) p2 -= 1.0;
                out = (phase_ < 0.5 ? 1.0 : -1.0) + PolyBlep(phase_, dt) - PolyBlep(p2, dt);
                break;
            }
            case Wave::Noise:
                out = NoiseSample(rng_);
                break;
            case Wave::Fm: {
                out = std::sin(kTwoPi * phase_ + fmIndex_ * std::sin(kTwoPi * modPhase_));
                fmIndex_ *= fmFall_;
                modPhase_ += dt * v_.fmRatio;
                modPhase_ -= std::floor(modPhase_);
                break;
            }
            case Wave::Pluck: {
                const size_t n = string_.size();
                const float cur = string_[pos_];
                const float next = string_[pos_ + 1 == n ? 0 : pos_ + 1];
                string_[pos_] = v_.sustainPluck * 0.5f * (cur + next);
                if (++pos_ == n) pos_ = 0;
                out = cur;
                break;
            }
        }
        phase_ += dt;
        phase_ -= std::floor(phase_);
        return static_cast<float>(out);
    }

  private:
    const Voice& v_;
    double phase_ = 0, modPhase_ = 0;
    uint32_t rng_;
    double fmIndex_, fmFall_;  // modulation depth falls by a constant factor per sample
    std::vector<float> string_;
    size_t pos_ = 0;
};

// Topology-preserving state-variable filter (stable under fast cutoff changes).
class Svf {
  public:
    void Set(double cutoff, double resonance) {
        const double g = std::tan(std::numbers::pi * std::clamp(cutoff, 10.0, kRate * 0.45) / kRate);
        k_ = 2.0 - 2.0 * std::clamp(resonance, 0.0, 0.95);
        a1_ = 1.0 / (1.0 + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }
    float Process(float x, FilterMode mode) {
        const double v3 = x - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        switch (mode) {
            case FilterMode::LowPass:
                return static_cast<float>(v2);
            case FilterMode::BandPass:
                return static_cast<float>(v1);
            case FilterMode::HighPass:
                return static_cast<float>(x - k_ * v1 - v2);
            case FilterMode::Off:
                break;
        }
        return x;
    }

  private:
    double k_ = 2, a1_ = 0, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0;
};

double EnvelopeAt(const Envelope& e, double t, double gate, double gateLevel, double release) {
    if (t >= gate) {
        const double u = 1.0 - (t - gate) / release;
        return u <= 0 ? 0.0 : gateLevel * u * u;
    }
    const double a = std::max(e.attack, 0.001f);
    if (t < a) return t / a;
    const double d = std::max(e.decay, 1e-4f);
    if (t < a + d) {
        const double u = 1.0 - (t - a) / d;
        return e.sustain + (1.0 - e.sustain) * u * u;
    }
    return e.sustain;
}

void RenderVoice(const Voice& v, double startSec, double gate, double freq, float velocity, uint32_t seed,
                 Stereo& out) {
    if (v.gain <= 0 || velocity <= 0) return;
    const int64_t first = std::llround(startSec * kRate);
    const double release = std::max(v.env.release, 0.002f);
    gate = std::max(gate, 0.0);
    const int64_t count = static_cast<int64_t>(std::ceil((gate + release) * kRate));
    const int64_t end = std::min(first + count, out.frames());
    if (first >= end) return;

    const double gateLevel = EnvelopeAt(v.env, gate, gate + 1, 0, 1);
    const double glideLog = std::log(std::max(v.glide, 1e-3f));
    const double glideTime = v.glideTime > 0 ? v.glideTime : std::max(gate, 1e-3);
    const double cutoffLog = (v.filter.cutoffEnd > 0) ? std::log(v.filter.cutoffEnd / v.filter.cutoff) : 0.0;
    const double total = gate + release;
    const bool twin = v.detune > 0 && v.wave != Wave::Noise;
    const double spreadUp = std::exp2(v.detune / 2400.0), spreadDown = 1.0 / spreadUp;
    const float oscGain = twin ? 0.5f : 1.0f;
    const float drive = v.drive;
    const float driveNorm = drive > 0 ? 1.0f / std::tanh(drive) : 1.0f;
    const float amp = v.gain * velocity;
    const float angle = static_cast<float>((std::clamp(v.pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi / 4);
    const float left = std::cos(angle) * std::numbers::sqrt2_v<float>,
                right = std::sin(angle) * std::numbers::sqrt2_v<float>;

    Oscillator a(v, freq * (twin ? spreadDown : 1.0), seed);
    std::unique_ptr<Oscillator> b;
    if (twin) b = std::make_unique<Oscillator>(v, freq * spreadUp, seed * 747796405u + 1u);
    Svf filter;
    const bool filtered = v.filter.mode != FilterMode::Off;
    if (filtered) filter.Set(v.filter.cutoff, v.filter.resonance);

    for (int64_t i = 0; first + i < end; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double f = freq;
        if (glideLog != 0) f *= std::exp(glideLog * std::min(t / glideTime, 1.0));
        if (v.vibratoDepth > 0) {
            const double depth = v.vibratoDepth * std::min(t / 0.25, 1.0);
            f *= std::exp2(depth / 12.0 * std::sin(kTwoPi * v.vibratoRate * t));
        }
        float x = a.Next(f * (twin ? spreadDown : 1.0));
        if (b) x = (x + b->Next(f * spreadUp)) * oscGain;
        if (drive > 0) x = std::tanh(drive * x) * driveNorm;
        if (filtered) {
            if (cutoffLog != 0 && (i & 15) == 0)
                filter.Set(v.filter.cutoff * std::exp(cutoffLog * std::min(t / total, 1.0)),
                           v.filter.resonance);
            x = filter.Process(x, v.filter.mode);
        }
        const float y = x * amp * static_cast<float>(EnvelopeAt(v.env, t, gate, gateLevel, release));
        out.data[2 * (first + i)] += y * left;
        out.data[2 * (first + i) + 1] += y * right;
    }
}

double TrackBeats(const Track& t) {
    double beats = 0;
    for (const auto& n : t.notes)
        beats += n.beats;
    return t.startBeat + beats * std::max(t.repeat, 0);
}

void ApplyEcho(const Echo& e, Stereo& s) {
    const size_t d = static_cast<size_t>(std::lround(e.time * kRate));
    if (d == 0 || e.mix <= 0) return;
    std::vector<float> bl(d, 0), br(d, 0);
    float lpL = 0, lpR = 0;
    const float keep = std::clamp(e.tone, 0.0f, 0.95f);
    size_t idx = 0;
    for (int64_t i = 0; i < s.frames(); ++i) {
        float& l = s.data[2 * i];
        float& r = s.data[2 * i + 1];
        const float dl = bl[idx], dr = br[idx];
        lpL += (1 - keep) * (dl - lpL);
        lpR += (1 - keep) * (dr - lpR);
        // Ping-pong: the repeats alternate between the sides.
        bl[idx] = 0.5f * (l + r) + e.feedback * lpR;
        br[idx] = e.feedback * lpL;
        l += e.mix * dl;
        r += e.mix * dr;
        if (++idx == d) idx = 0;
    }
}

class Comb {
  public:
    explicit Comb(size_t n) : buf_(n, 0) {}
    float Process(float x, float feedback, float damp) {
        const float y = buf_[i_];
        store_ = y * (1 - damp) + store_ * damp;
        buf_[i_] = x + store_ * feedback;
        if (++i_ == buf_.size()) i_ = 0;
        return y;
    }

  private:
    std::vector<float> buf_;
    float store_ = 0;
    size_t i_ = 0;
};

class Allpass {
  public:
    explicit Allpass(size_t n) : buf_(n, 0) {}
    float Process(float x) {
        const float b = buf_[i_];
        buf_[i_] = x + b * 0.5f;
        if (++i_ == buf_.size()) i_ = 0;
        return b - x;
    }

  private:
    std::vector<float> buf_;
    size_t i_ = 0;
};

// A compact Freeverb: parallel damped combs into series allpasses, slightly offset per side.
void ApplyReverb(const Reverb& rv, Stereo& s) {
    if (rv.mix <= 0) return;
    constexpr std::array<size_t, 6> kCombs = {1116, 1188, 1277, 1356, 1422, 1491};
    constexpr std::array<size_t, 3> kAllpasses = {556, 441, 341};
    constexpr size_t kSpread = 23;
    std::vector<Comb> combsL, combsR;
    std::vector<Allpass> apL, apR;
    for (size_t n : kCombs) {
        combsL.emplace_back(n);
        combsR.emplace_back(n + kSpread);
    }
    for (size_t n : kAllpasses) {
        apL.emplace_back(n);
        apR.emplace_back(n + kSpread);
    }
    const float feedback = 0.7f + 0.28f * std::clamp(rv.room, 0.0f, 1.0f);
    const float damp = 0.4f * std::clamp(rv.damp, 0.0f, 1.0f);
    const float wet = rv.mix * 3.0f;
    for (int64_t i = 0; i < s.frames(); ++i) {
        float& l = s.data[2 * i];
        float& r = s.data[2 * i + 1];
        const float in = (l + r) * 0.02f;
        float wl = 0, wr = 0;
        for (size_t c = 0; c < kCombs.size(); ++c) {
            wl += combsL[c].Process(in, feedback, damp);
            wr += combsR[c].Process(in, feedback, damp);
        }
        for (size_t a = 0; a < kAllpasses.size(); ++a) {
            wl = apL[a].Process(wl);
            wr = apR[a].Process(wr);
        }
        l += wet * wl;
        r += wet * wr;
    }
}

void BlockDc(Stereo& s) {
    for (int ch = 0; ch < 2; ++ch) {
        float x1 = 0, y1 = 0;
        for (int64_t i = 0; i < s.frames(); ++i) {
            float& x = s.data[2 * i + ch];
            const float y = x - x1 + 0.9995f * y1;
            x1 = x;
            y1 = y;
            x = y;
        }
    }
}

// Transparent below the knee, then bends smoothly towards (never reaching) full scale.
float SoftLimit(float x) {
    constexpr float kKnee = 0.8f;
    const float m = std::abs(x);
    if (m <= kKnee) return x;
    const float y = kKnee + (1 - kKnee) * std::tanh((m - kKnee) / (1 - kKnee));
    return std::copysign(std::min(y, 0.99999f), x);
}

int ParseKey(std::string_view k) {
    if (k == "x" || k == "X") return 60;
    if (!k.empty() && (std::isdigit(static_cast<unsigned char>(k[0])) != 0)) {
        int m = 0;
        auto [p, ec] = std::from_chars(k.data(), k.data() + k.size(), m);
        if (ec != std::errc() || p != k.data() + k.size() || m < 0 || m > 127)
            throw std::invalid_argument("bad MIDI number: " + std::string(k));
        return m;
    }
    static constexpr int kPitch[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (k.empty() || k[0] < 'A' || k[0] > 'G') throw std::invalid_argument("bad note: " + std::string(k));
    int pc = kPitch[k[0] - 'A'];
    size_t i = 1;
    for (; i < k.size() && (k[i] == '#' || k[i] == 'b'); ++i)
        pc += k[i] == '#' ? 1 : -1;
    int octave = 0;
    auto [p, ec] = std::from_chars(k.data() + i, k.data() + k.size(), octave);
    if (i == k.size() || ec != std::errc() || p != k.data() + k.size())
        throw std::invalid_argument("bad octave: " + std::string(k));
    const int m = (octave + 1) * 12 + pc;
    if (m < 0 || m > 127) throw std::invalid_argument("note out of range: " + std::string(k));
    return m;
}

float ParseNumber(std::string_view s, std::string_view token) {
    float v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < 0)
        throw std::invalid_argument("bad number in: " + std::string(token));
    return v;
}

}  // namespace

double MidiToHz(double midi) {
    return 440.0 * std::exp2((midi - 69.0) / 12.0);
}

std::vector<Note> Notes(std::string_view text) {
    std::vector<Note> notes;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
            ++i;
        size_t j = i;
        while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j])) == 0)
            ++j;
        std::string_view token = text.substr(i, j - i);
        i = j;
        if (token.empty() || token == "|") continue;
        Note n;
        std::string_view rest = token;
        if (auto at = rest.find('@'); at != std::string_view::npos) {
            n.velocity = ParseNumber(rest.substr(at + 1), token);
            rest = rest.substr(0, at);
        }
        if (auto colon = rest.find(':'); colon != std::string_view::npos) {
            n.beats = ParseNumber(rest.substr(colon + 1), token);
            rest = rest.substr(0, colon);
        }
        if (rest != "r" && rest != "R") {
            size_t k = 0;
            while (k <= rest.size()) {
                size_t plus = rest.find('+', k);
                if (plus == std::string_view::npos) plus = rest.size();
                n.keys.push_back(ParseKey(rest.substr(k, plus - k)));
                k = plus + 1;
            }
        }
        notes.push_back(std::move(n));
    }
    return notes;
}

namespace {

double LoopLength(const Recipe& r) {
    if (r.length > 0) return r.length;
    const double spb = 60.0 / r.tempo;
    double len = 0;
    for (const auto& t : r.tracks)
        len = std::max(len, TrackBeats(t) * spb);
    if (r.tracks.empty())
        for (const auto& v : r.voices)
            len = std::max(len, static_cast<double>(v.start + v.length));
    return len;
}

double ContentEnd(const Recipe& r) {
    const double spb = 60.0 / r.tempo;
    double end = 0;
    for (const auto& v : r.voices)
        end = std::max(end, static_cast<double>(v.start + v.length + std::max(v.env.release, 0.002f)));
    for (const auto& t : r.tracks)
        end = std::max(end, TrackBeats(t) * spb + std::max(t.instrument.env.release, 0.002f));
    return end;
}

}  // namespace

double Duration(const Recipe& r) {
    if (r.loop) return LoopLength(r);
    return r.length > 0 ? r.length : ContentEnd(r) + r.tail;
}

std::vector<float> Render(const Recipe& r) {
    const int64_t frames = std::llround(Duration(r) * kRate);
    if (frames <= 0) return {};
    // Loops render past their end so that what rings on can be folded into the start.
    const int64_t renderFrames = r.loop ? frames + std::llround(std::max(r.tail, 0.0f) * kRate) : frames;
    Stereo s;
    s.data.assign(static_cast<size_t>(2 * renderFrames), 0.0f);

    for (const auto& v : r.voices)
        RenderVoice(v, v.start, v.length, v.freq, 1.0f, v.seed, s);
    const double spb = 60.0 / r.tempo;
    for (const auto& t : r.tracks) {
        double beat = t.startBeat;
        uint32_t noteIndex = 0;
        for (int rep = 0; rep < t.repeat; ++rep) {
            for (const auto& n : t.notes) {
                for (int key : n.keys) {
                    RenderVoice(t.instrument, beat * spb, n.beats * spb * t.legato,
                                MidiToHz(key + t.transpose), n.velocity,
                                t.instrument.seed + 2654435761u * ++noteIndex, s);
                }
                beat += n.beats;
            }
        }
    }

    ApplyEcho(r.echo, s);
    ApplyReverb(r.reverb, s);
    BlockDc(s);

    std::vector<float> out(s.data.begin(), s.data.begin() + 2 * frames);
    for (int64_t i = frames; i < renderFrames; ++i) {
        const int64_t j = i % frames;
        out[2 * j] += s.data[2 * i];
        out[2 * j + 1] += s.data[2 * i + 1];
    }
    for (auto& x : out)
        x = SoftLimit(x * r.gain);
    if (!r.loop) {
        const int64_t fade = std::min<int64_t>(std::llround(r.fade * kRate), frames / 2);
        for (int64_t i = 0; i < fade; ++i) {
            const float g = static_cast<float>(i) / static_cast<float>(fade);
            for (int ch = 0; ch < 2; ++ch) {
                out[2 * i + ch] *= g;
                out[2 * (frames - 1 - i) + ch] *= g;
            }
        }
    }
    return out;
}

AudioClipRef MakeClip(std::string name, const Recipe& recipe) {
    auto shared = std::make_shared<const Recipe>(recipe);
    return std::make_shared<const AudioClip>(std::move(name), Duration(*shared),
                                             [shared] { return Render(*shared); });
}

}  // namespace Synth
