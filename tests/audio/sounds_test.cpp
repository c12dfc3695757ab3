#include "layout/sounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>

#include "audio/analysis.h"

namespace {

// Rendered once through the shared clips, so every test below reuses the same samples.
const std::vector<float>& SamplesOf(const std::string& name) {
    return Sounds::Clip(name)->Samples();
}

std::vector<Sounds::Entry> All() {
    std::vector<Sounds::Entry> all = Sounds::Effects();
    all.insert(all.end(), Sounds::Music().begin(), Sounds::Music().end());
    return all;
}

TEST(Sounds, EveryClipTheGamePlaysExists) {
    for (const char* name : {"Hop", "Len", "Draw", "Fail", "Sos", "MoveError", "BallVaCham", "No", "Demnguoc",
                             "Combo1", "Combo2"}) {
        auto clip = Sounds::Clip(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->name(), name);
        EXPECT_EQ(Sounds::Clip(name), clip) << "clips are shared";
    }
    EXPECT_EQ(Sounds::Clip("Nope"), nullptr);
    EXPECT_EQ(Sounds::Clip("hop"), nullptr) << "names are case-sensitive";
}

TEST(Sounds, MusicTracksAreDistinctSharedClips) {
    auto tracks = Sounds::MusicTracks();
    ASSERT_GE(tracks.size(), 3u);
    std::set<std::string> names;
    for (const auto& t : tracks) {
        ASSERT_NE(t, nullptr);
        names.insert(t->name());
        EXPECT_EQ(t, Sounds::Clip(t->name()));
    }
    EXPECT_EQ(names.size(), tracks.size()) << "tracks must differ";
    auto fresh = Synth::MakeClip("probe", Sounds::Music().front().second);
    EXPECT_FALSE(fresh->rendered());
    EXPECT_DOUBLE_EQ(fresh->duration(), tracks.front()->duration());
}

TEST(Sounds, EveryRecipeIsCleanAndBounded) {
    for (const auto& [name, recipe] : All()) {
        SCOPED_TRACE(name);
        const auto& s = SamplesOf(name);
        const auto clip = Sounds::Clip(name);
        ASSERT_EQ(s.size(), 2 * static_cast<size_t>(std::llround(clip->duration() * Analysis::kRate)));
        const double peak = Analysis::Peak(s);
        EXPECT_LT(peak, 1.0);
        EXPECT_LT(peak, 0.9) << "mixed so hot that the limiter carries it";
        EXPECT_GT(peak, 0.2) << "too quiet";
        EXPECT_GT(Analysis::Rms(s), 0.02);
        EXPECT_LT(std::abs(Analysis::Mean(s, 0)), 0.005) << "DC offset";
        EXPECT_LT(std::abs(Analysis::Mean(s, 1)), 0.005) << "DC offset";
        if (recipe.loop) {
            EXPECT_LE(Analysis::SeamJump(s), 1.5 * Analysis::LocalStep(s) + 1e-3) << "click at the loop seam";
        } else {
            EXPECT_LT(Analysis::Peak(s, 0, 0.0005), 0.05) << "click at the start";
            EXPECT_LT(Analysis::Peak(s, clip->duration() - 0.0005), 0.05) << "click at the end";
        }
    }
}

// The loop played twice in a row as one plain sound: its second pass is what a listener hears
// once the loop is running, ring-outs of the first pass included.
Synth::Recipe TwoPasses(const Synth::Recipe& loop) {
    Synth::Recipe twice = loop;
    twice.loop = false;
    twice.length = 0;
    const float length = static_cast<float>(Synth::Duration(loop));
    for (auto v : loop.voices) {
        v.start += length;
        twice.voices.push_back(v);
    }
    for (auto t : loop.tracks) {
        t.startBeat += length * loop.tempo / 60;
        twice.tracks.push_back(t);
    }
    return twice;
}

TEST(Sounds, LoopsRepeatSeamlessly) {
    for (const auto& [name, recipe] : All()) {
        if (!recipe.loop) continue;
        SCOPED_TRACE(name);
        const auto& loop = SamplesOf(name);
        const auto twice = Synth::Render(TwoPasses(recipe));
        ASSERT_GE(twice.size(), 2 * loop.size());
        double worst = 0;
        for (size_t i = 0; i < loop.size(); ++i)
            worst = std::max(worst, double(std::abs(loop[i] - twice[loop.size() + i])));
        EXPECT_LT(worst, 0.01) << "the loop differs from its own repeat";
    }
}

// The game plays the music streamed, in the sound device's pieces: what it hears must be the
// rendered track, on the first pass and on the next one after the seam.
TEST(Sounds, MusicStreamsTheSamplesItRenders) {
    for (const auto& [name, recipe] : Sounds::Music()) {
        SCOPED_TRACE(name);
        const auto clip = Sounds::Clip(name);
        ASSERT_NE(clip->stream(), nullptr) << "the music is held whole";
        const auto& whole = SamplesOf(name);
        auto reader = clip->stream()->Open();
        constexpr size_t kPiece = 1024;
        std::vector<float> piece(2 * kPiece), heard;
        heard.reserve(whole.size() + 2 * 5 * 44100);
        while (heard.size() < whole.size() + 2 * 5 * 44100) {  // five seconds past the seam
            size_t got = reader->Read(piece.data(), kPiece);
            if (got == 0) {
                reader->Rewind();
                got = reader->Read(piece.data(), kPiece);
                ASSERT_GT(got, 0u);
            }
            heard.insert(heard.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(2 * got));
        }
        size_t differ = 0;
        for (size_t i = 0; i < heard.size(); ++i)
            differ += heard[i] != whole[i % whole.size()];
        EXPECT_EQ(differ, 0u);
    }
}

TEST(Sounds, LengthsSuitTheirUse) {
    for (const auto& [name, recipe] : Sounds::Effects()) {
        const double d = Synth::Duration(recipe);
        EXPECT_GT(d, 0.03) << name;
        EXPECT_LT(d, 3.0) << name;
    }
    for (const auto& [name, recipe] : Sounds::Music()) {
        EXPECT_TRUE(recipe.loop) << name;
        EXPECT_GE(Synth::Duration(recipe), 20.0) << name;
        EXPECT_LE(Synth::Duration(recipe), 40.0) << name;
    }
    EXPECT_GT(Sounds::Clip("Combo2")->duration(), Sounds::Clip("Combo1")->duration());
    EXPECT_GT(Sounds::Clip("Fail")->duration(), Sounds::Clip("Len")->duration());
    EXPECT_LT(Sounds::Clip("BallVaCham")->duration(), 0.2) << "a tap is short";
    EXPECT_LT(Sounds::Clip("Demnguoc")->duration(), 0.3) << "a tick is short";
}

TEST(Sounds, PitchGoesTheWayTheSoundMeans) {
    struct Case {
        const char* name;
        double early, late;  // fractions of the clip where the pitch is compared
        bool rises;
    } cases[] = {
        {"Len", 0.2, 0.6, true},
        {"Hop", 0.02, 0.15, true},
        {"Fail", 0.1, 0.7, false},
        {"No", 0.15, 0.6, false},
    };
    for (const auto& c : cases) {
        const auto& s = SamplesOf(c.name);
        const double d = Sounds::Clip(c.name)->duration();
        const double a = Analysis::Pitch(s, d * c.early, 1024), b = Analysis::Pitch(s, d * c.late, 1024);
        ASSERT_GT(a, 0) << c.name;
        ASSERT_GT(b, 0) << c.name;
        if (c.rises) {
            EXPECT_GT(b, a * 1.1) << c.name << ": " << a << " Hz then " << b << " Hz";
        } else {
            EXPECT_LT(b, a / 1.1) << c.name << ": " << a << " Hz then " << b << " Hz";
        }
    }
}

TEST(Sounds, SecondComboIsBrighterThanTheFirst) {
    EXPECT_GT(Analysis::CrossingRate(SamplesOf("Combo2")), Analysis::CrossingRate(SamplesOf("Combo1")));
    EXPECT_LT(Analysis::CrossingRate(SamplesOf("MoveError")), Analysis::CrossingRate(SamplesOf("Len")))
        << "the refusal buzz sits below the blip";
}

TEST(Sounds, SirenAlternatesTwoTones) {
    const auto& s = SamplesOf("Sos");
    const double high = Analysis::Pitch(s, 0.2, 2048), low = Analysis::Pitch(s, 0.7, 2048);
    EXPECT_NEAR(high / low, 880.0 / 660.0, 0.03);
}

// Writes every clip as 16-bit WAV into $TUMBLOO_WAV_DIR, for listening and for tools like sox.
TEST(Sounds, ExportsWavFilesOnRequest) {
    const char* dir = std::getenv("TUMBLOO_WAV_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "set TUMBLOO_WAV_DIR to write the clips";
    for (const auto& [name, recipe] : All()) {
        const auto& s = SamplesOf(name);
        const std::string path = std::string(dir) + "/" + name + ".wav";
        {
            std::ofstream f(path, std::ios::binary);
            const auto u32 = [&f](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
            const auto u16 = [&f](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
            const uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
            f.write("RIFF", 4);
            u32(36 + bytes);
            f.write("WAVEfmt ", 8);
            u32(16);
            u16(1);
            u16(2);
            u32(44100);
            u32(44100 * 4);
            u16(4);
            u16(16);
            f.write("data", 4);
            u32(bytes);
            for (float x : s)
                u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(x * 32767))));
            ASSERT_TRUE(f.good()) << path;
        }
        std::ifstream back(path, std::ios::binary | std::ios::ate);
        EXPECT_EQ(static_cast<size_t>(back.tellg()), 44 + s.size() * 2) << path;
    }
}

}  // namespace
