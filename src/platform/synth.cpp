#include "platform/synth.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace Synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;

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

// One sounding note, its oscillators, filter and place kept between pieces, so a note rendered
// in any number of pieces gives the same samples as in one.
class NoteVoice {
  public:
    // `first` is the note's first frame; it stops at frame `end` (its release over, or the render's end).
    NoteVoice(const Voice& v, int64_t first, int64_t end, double gate, double freq, float velocity,
              uint32_t seed)
        : v_(v),
          first_(first),
          end_(end),
          gate_(std::max(gate, 0.0)),
          release_(std::max(v.env.release, 0.002f)),
          freq_(freq),
          gateLevel_(EnvelopeAt(v.env, gate_, gate_ + 1, 0, 1)),
          glideLog_(std::log(std::max(v.glide, 1e-3f))),
          glideTime_(v.glideTime > 0 ? v.glideTime : std::max(gate_, 1e-3)),
          cutoffLog_(v.filter.cutoffEnd > 0 ? std::log(v.filter.cutoffEnd / v.filter.cutoff) : 0.0),
          total_(gate_ + release_),
          twin_(v.detune > 0 && v.wave != Wave::Noise),
          spreadUp_(std::exp2(v.detune / 2400.0)),
          spreadDown_(1.0 / spreadUp_),
          oscGain_(twin_ ? 0.5f : 1.0f),
          driveNorm_(v.drive > 0 ? 1.0f / std::tanh(v.drive) : 1.0f),
          amp_(v.gain * velocity),
          a_(v, freq * (twin_ ? spreadDown_ : 1.0), seed),
          filtered_(v.filter.mode != FilterMode::Off) {
        const float angle =
            static_cast<float>((std::clamp(v.pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi / 4);
        left_ = std::cos(angle) * std::numbers::sqrt2_v<float>;
        right_ = std::sin(angle) * std::numbers::sqrt2_v<float>;
        if (twin_) b_ = std::make_unique<Oscillator>(v, freq * spreadUp_, seed * 747796405u + 1u);
        if (filtered_) filter_.Set(v.filter.cutoff, v.filter.resonance);
    }

    // Frames the note sounds for from the start of its attack.
    static int64_t Length(const Voice& v, double gate) {
        return static_cast<int64_t>(
            std::ceil((std::max(gate, 0.0) + std::max(v.env.release, 0.002f)) * kRate));
    }
    int64_t end() const { return end_; }

    // Adds the note's frames in [from, to) to `out`, whose first frame is `from`.
    void AddTo(float* out, int64_t from, int64_t to) {
        const int64_t stop = std::min(to, end_);
        for (; first_ + i_ < stop; ++i_) {
            const double t = static_cast<double>(i_) / kRate;
            double f = freq_;
            if (glideLog_ != 0) f *= std::exp(glideLog_ * std::min(t / glideTime_, 1.0));
            if (v_.vibratoDepth > 0) {
                const double depth = v_.vibratoDepth * std::min(t / 0.25, 1.0);
                f *= std::exp2(depth / 12.0 * std::sin(kTwoPi * v_.vibratoRate * t));
            }
            float x = a_.Next(f * (twin_ ? spreadDown_ : 1.0));
            if (b_) x = (x + b_->Next(f * spreadUp_)) * oscGain_;
            if (v_.drive > 0) x = std::tanh(v_.drive * x) * driveNorm_;
            if (filtered_) {
                if (cutoffLog_ != 0 && (i_ & 15) == 0)
                    filter_.Set(v_.filter.cutoff * std::exp(cutoffLog_ * std::min(t / total_, 1.0)),
                                v_.filter.resonance);
                x = filter_.Process(x, v_.filter.mode);
            }
            const float y = x * amp_ * static_cast<float>(EnvelopeAt(v_.env, t, gate_, gateLevel_, release_));
            const int64_t frame = first_ + i_;
            if (frame < from) continue;  // before the render's start: only its state counts
            out[2 * (frame - from)] += y * left_;
            out[2 * (frame - from) + 1] += y * right_;
        }
    }

  private:
    const Voice& v_;
    int64_t first_, end_, i_ = 0;
    double gate_, release_, freq_, gateLevel_, glideLog_, glideTime_, cutoffLog_, total_;
    bool twin_;
    double spreadUp_, spreadDown_;
    float oscGain_, driveNorm_, amp_, left_ = 1, right_ = 1;
    Oscillator a_;
    std::unique_ptr<Oscillator> b_;
    Svf filter_;
    bool filtered_;
};

double TrackBeats(const Track& t) {
    double beats = 0;
    for (const auto& n : t.notes)
        beats += n.beats;
    return t.startBeat + beats * std::max(t.repeat, 0);
}

// Ping-pong echo; its delay lines carry over from one piece to the next.
class EchoLine {
  public:
    explicit EchoLine(const Echo& e) : e_(e), keep_(std::clamp(e.tone, 0.0f, 0.95f)) {
        const size_t d = static_cast<size_t>(std::lround(e.time * kRate));
        if (d == 0 || e.mix <= 0) return;
        bl_.assign(d, 0);
        br_.assign(d, 0);
    }
    void Process(float* s, int64_t frames) {
        if (bl_.empty()) return;
        for (int64_t i = 0; i < frames; ++i) {
            float& l = s[2 * i];
            float& r = s[2 * i + 1];
            const float dl = bl_[idx_], dr = br_[idx_];
            lpL_ += (1 - keep_) * (dl - lpL_);
            lpR_ += (1 - keep_) * (dr - lpR_);
            // Ping-pong: the repeats alternate between the sides.
            bl_[idx_] = 0.5f * (l + r) + e_.feedback * lpR_;
            br_[idx_] = e_.feedback * lpL_;
            l += e_.mix * dl;
            r += e_.mix * dr;
            if (++idx_ == bl_.size()) idx_ = 0;
        }
    }

  private:
    Echo e_;
    float keep_, lpL_ = 0, lpR_ = 0;
    std::vector<float> bl_, br_;
    size_t idx_ = 0;
};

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
class Room {
  public:
    explicit Room(const Reverb& rv)
        : feedback_(0.7f + 0.28f * std::clamp(rv.room, 0.0f, 1.0f)),
          damp_(0.4f * std::clamp(rv.damp, 0.0f, 1.0f)),
          wet_(rv.mix * 3.0f) {
        if (rv.mix <= 0) return;
        for (size_t n : kCombs) {
            combsL_.emplace_back(n);
            combsR_.emplace_back(n + kSpread);
        }
        for (size_t n : kAllpasses) {
            apL_.emplace_back(n);
            apR_.emplace_back(n + kSpread);
        }
    }
    void Process(float* s, int64_t frames) {
        if (combsL_.empty()) return;
        for (int64_t i = 0; i < frames; ++i) {
            float& l = s[2 * i];
            float& r = s[2 * i + 1];
            const float in = (l + r) * 0.02f;
            float wl = 0, wr = 0;
            for (size_t c = 0; c < kCombs.size(); ++c) {
                wl += combsL_[c].Process(in, feedback_, damp_);
                wr += combsR_[c].Process(in, feedback_, damp_);
            }
            for (size_t a = 0; a < kAllpasses.size(); ++a) {
                wl = apL_[a].Process(wl);
                wr = apR_[a].Process(wr);
            }
            l += wet_ * wl;
            r += wet_ * wr;
        }
    }

  private:
    static constexpr std::array<size_t, 6> kCombs = {1116, 1188, 1277, 1356, 1422, 1491};
    static constexpr std::array<size_t, 3> kAllpasses = {556, 441, 341};
    static constexpr size_t kSpread = 23;
    float feedback_, damp_, wet_;
    std::vector<Comb> combsL_, combsR_;
    std::vector<Allpass> apL_, apR_;
};

// One-pole DC blocker per side.
class DcBlock {
  public:
    void Process(float* s, int64_t frames) {
        for (int ch = 0; ch < 2; ++ch) {
            for (int64_t i = 0; i < frames; ++i) {
                float& x = s[2 * i + ch];
                const float y = x - x1_[ch] + 0.9995f * y1_[ch];
                x1_[ch] = x;
                y1_[ch] = y;
                x = y;
            }
        }
    }

  private:
    float x1_[2] = {0, 0}, y1_[2] = {0, 0};
};

// The recipe's mix before the fold-back and the limiter, made front to back in pieces of any
// size: notes start as their first frame comes and go when they have rung out, and each adds
// to a frame in the recipe's order, so the sums (and the samples) never depend on the pieces.
class Mixdown {
  public:
    // Renders `frames` frames; a note still sounding there is cut.
    Mixdown(const Recipe& r, int64_t frames) : echo_(r.echo), room_(r.reverb) {
        const auto add = [&](const Voice& v, double startSec, double gate, double freq, float velocity,
                             uint32_t seed) {
            if (v.gain <= 0 || velocity <= 0) return;
            const int64_t first = std::llround(startSec * kRate);
            const int64_t end = std::min(first + NoteVoice::Length(v, gate), frames);
            if (first < end) notes_.push_back({&v, first, end, gate, freq, velocity, seed});
        };
        for (const auto& v : r.voices)
            add(v, v.start, v.length, v.freq, 1.0f, v.seed);
        const double spb = 60.0 / r.tempo;
        for (const auto& t : r.tracks) {
            double beat = t.startBeat;
            uint32_t noteIndex = 0;
            for (int rep = 0; rep < t.repeat; ++rep) {
                for (const auto& n : t.notes) {
                    for (int key : n.keys) {
                        add(t.instrument, beat * spb, n.beats * spb * t.legato, MidiToHz(key + t.transpose),
                            n.velocity, t.instrument.seed + 2654435761u * ++noteIndex);
                    }
                    beat += n.beats;
                }
            }
        }
        byStart_.resize(notes_.size());
        for (size_t i = 0; i < byStart_.size(); ++i)
            byStart_[i] = i;
        std::stable_sort(byStart_.begin(), byStart_.end(),
                         [this](size_t a, size_t b) { return notes_[a].first < notes_[b].first; });
    }

    // Writes the next `frames` frames, interleaved.
    void Next(float* out, int64_t frames) {
        const int64_t from = pos_, to = pos_ + frames;
        std::fill(out, out + 2 * frames, 0.0f);
        for (; next_ < byStart_.size() && notes_[byStart_[next_]].first < to; ++next_) {
            const size_t index = byStart_[next_];
            const Note& n = notes_[index];
            // Kept in the recipe's order: float sums depend on the order of their terms.
            auto at = std::lower_bound(sounding_.begin(), sounding_.end(), index,
                                       [](const Sounding& s, size_t i) { return s.index < i; });
            sounding_.insert(at, {index, std::make_unique<NoteVoice>(*n.voice, n.first, n.end, n.gate, n.freq,
                                                                     n.velocity, n.seed)});
        }
        for (auto& s : sounding_)
            s.voice->AddTo(out, from, to);
        std::erase_if(sounding_, [to](const Sounding& s) { return s.voice->end() <= to; });
        echo_.Process(out, frames);
        room_.Process(out, frames);
        dc_.Process(out, frames);
        pos_ = to;
    }

  private:
    struct Note {
        const Voice* voice;
        int64_t first, end;
        double gate, freq;
        float velocity;
        uint32_t seed;
    };
    struct Sounding {
        size_t index;
        std::unique_ptr<NoteVoice> voice;
    };
    std::vector<Note> notes_;      // in the recipe's order
    std::vector<size_t> byStart_;  // indexes into notes_ by first frame
    size_t next_ = 0;
    std::vector<Sounding> sounding_;
    EchoLine echo_;
    Room room_;
    DcBlock dc_;
    int64_t pos_ = 0;
};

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

namespace {

struct Extent {
    int64_t frames;        // the clip's
    int64_t renderFrames;  // loops render past their end so what rings on can fold into the start
};

Extent ExtentOf(const Recipe& r) {
    const int64_t frames = std::llround(Duration(r) * kRate);
    if (frames <= 0) return {0, 0};
    return {frames, r.loop ? frames + std::llround(std::max(r.tail, 0.0f) * kRate) : frames};
}

// The limiter and, for one-shots, the fades against clicks, on `count` frames from frame `first`.
void Finish(const Recipe& r, int64_t frames, float* s, int64_t first, int64_t count) {
    const int64_t fade = r.loop ? 0 : std::min<int64_t>(std::llround(r.fade * kRate), frames / 2);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t frame = first + i;
        const int64_t edge = std::min(frame, frames - 1 - frame);
        for (int ch = 0; ch < 2; ++ch) {
            float& x = s[2 * i + ch];
            x = SoftLimit(x * r.gain);
            if (edge < fade) x *= static_cast<float>(edge) / static_cast<float>(fade);
        }
    }
}

constexpr int64_t kPiece = 4096;  // frames rendered at a time where nothing is kept

// One whole pass: its first `keep` frames into `kept`, finished, with the ring-out past a loop's
// end folded onto them; the rest of the pass is rendered and dropped. `keep` covers at least
// the frames the ring-out folds onto.
void RenderPass(const Recipe& r, const Extent& e, float* kept, int64_t keep) {
    Mixdown mix(r, e.renderFrames);
    mix.Next(kept, keep);
    std::vector<float> piece;
    if (keep < e.renderFrames) piece.resize(2 * static_cast<size_t>(std::min(kPiece, e.renderFrames - keep)));
    for (int64_t at = keep; at < e.renderFrames;) {
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(piece.size() / 2), e.renderFrames - at);
        mix.Next(piece.data(), n);
        for (int64_t i = at < e.frames ? e.frames - at : 0; i < n; ++i) {
            const int64_t j = (at + i) % e.frames;
            kept[2 * j] += piece[2 * i];
            kept[2 * j + 1] += piece[2 * i + 1];
        }
        at += n;
    }
    Finish(r, e.frames, kept, 0, keep);
}

class StreamSource;

// Reads a streamed clip: the start comes from what Prepare kept, the rest is rendered as read.
class Reader final : public AudioStream {
  public:
    explicit Reader(std::shared_ptr<const StreamSource> source);
    std::size_t Read(float* out, std::size_t frames) override;
    void Rewind() override;

  private:
    std::shared_ptr<const StreamSource> source_;
    std::optional<Mixdown> mix_;
    int64_t pos_ = 0;
};

class StreamSource final : public AudioStreamSource, public std::enable_shared_from_this<StreamSource> {
  public:
    explicit StreamSource(std::shared_ptr<const Recipe> recipe)
        : recipe_(std::move(recipe)),
          extent_(ExtentOf(*recipe_)),
          // The frames a loop's ring-out folds onto; a one-shot has none and is ready at once.
          headFrames_(std::min(extent_.frames, extent_.renderFrames - extent_.frames)),
          ready_(headFrames_ == 0) {}
    void Prepare() const override {
        if (headFrames_ == 0) return;
        std::call_once(once_, [this] {
            head_.resize(2 * static_cast<size_t>(headFrames_));
            RenderPass(*recipe_, extent_, head_.data(), headFrames_);
            ready_.store(true, std::memory_order_release);
        });
    }
    bool prepared() const override { return ready_.load(std::memory_order_acquire); }
    std::unique_ptr<AudioStream> Open() const override {
        return std::make_unique<Reader>(shared_from_this());
    }

    const Recipe& recipe() const { return *recipe_; }
    const Extent& extent() const { return extent_; }
    int64_t headFrames() const { return headFrames_; }
    const float* head() const { return head_.data(); }

  private:
    std::shared_ptr<const Recipe> recipe_;
    Extent extent_;
    int64_t headFrames_;
    mutable std::once_flag once_;
    mutable std::vector<float> head_;
    mutable std::atomic<bool> ready_;
};

Reader::Reader(std::shared_ptr<const StreamSource> source) : source_(std::move(source)) {
    Rewind();
}

void Reader::Rewind() {
    mix_.emplace(source_->recipe(), source_->extent().renderFrames);
    pos_ = 0;
}

std::size_t Reader::Read(float* out, std::size_t frames) {
    const int64_t total = source_->extent().frames, head = source_->headFrames();
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(frames), total - pos_);
    if (n <= 0) return 0;
    if (pos_ < head) source_->Prepare();  // at once when the clip was prepared ahead
    for (int64_t done = 0; done < n;) {
        float* dst = out + 2 * done;
        if (pos_ < head) {
            // The mix still runs under the kept start, so it is where it must be when that ends.
            const int64_t k = std::min(n - done, head - pos_);
            mix_->Next(dst, k);
            std::copy_n(source_->head() + 2 * pos_, 2 * k, dst);
            pos_ += k;
            done += k;
        } else {
            const int64_t k = n - done;
            mix_->Next(dst, k);
            Finish(source_->recipe(), total, dst, pos_, k);
            pos_ += k;
            done += k;
        }
    }
    return static_cast<std::size_t>(n);
}

}  // namespace

std::vector<float> Render(const Recipe& r) {
    const Extent e = ExtentOf(r);
    std::vector<float> out(2 * static_cast<size_t>(e.frames));
    if (e.frames > 0) RenderPass(r, e, out.data(), e.frames);
    return out;
}

std::shared_ptr<const AudioStreamSource> MakeStream(const Recipe& recipe) {
    return std::make_shared<const StreamSource>(std::make_shared<const Recipe>(recipe));
}

AudioClipRef MakeClip(std::string name, const Recipe& recipe) {
    auto shared = std::make_shared<const Recipe>(recipe);
    const double duration = Duration(*shared);
    std::shared_ptr<const AudioStreamSource> stream;
    if (duration > kStreamFrom) stream = std::make_shared<const StreamSource>(shared);
    return std::make_shared<const AudioClip>(
        std::move(name), duration, [shared] { return Render(*shared); }, std::move(stream));
}

}  // namespace Synth
