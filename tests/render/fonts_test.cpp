/*
 * Checks the path from a font name to a font file and on to pixels: the look-up with the usual
 * asset folder, with an empty one, and through a small cache of opened fonts. TUMBLOO_ASSETS
 * belongs to the whole process, so the tests that depend on the folder hold an AssetsEnv for as
 * long as they run. The drawing tests need no reference picture: they render one text on black
 * through a software renderer and count lit pixels, or compare the pictures of two words.
 */
#include "platform/sdl/fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/log.h"
#include "platform/sdl/sdl_renderer.h"

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
    // The size check must come first: for a tail longer than s the unsigned subtraction would wrap
    // to a huge position, and compare would throw instead of answering false.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Points TUMBLOO_ASSETS somewhere for one test and puts it back after.
class AssetsEnv {
  public:
    explicit AssetsEnv(const std::optional<std::string>& value) {
        // Copied into a string at once, since the setenv below may invalidate the pointer getenv
        // returned. An unset variable leaves old_ empty, and the destructor then unsets it again
        // rather than leaving an empty value.
        if (const char* old = std::getenv("TUMBLOO_ASSETS")) old_ = old;
        if (value) {
            setenv("TUMBLOO_ASSETS", value->c_str(), 1);
        } else {
            unsetenv("TUMBLOO_ASSETS");
        }
    }
    ~AssetsEnv() {
        if (old_) {
            setenv("TUMBLOO_ASSETS", old_->c_str(), 1);
        } else {
            unsetenv("TUMBLOO_ASSETS");
        }
    }

  private:
    std::optional<std::string> old_;
};

// A frame on black with one text command.
DrawList OneText(DrawCommand text, float scale, int screenW, int screenH) {
    DrawList list;
    list.view.scale = scale;
    list.view.screenW = screenW;
    list.view.screenH = screenH;
    list.background = Color::Black();
    text.kind = DrawCommand::Kind::Text;
    list.commands.push_back(text);
    return list;
}

TEST(Fonts, NamesMapToTheFredokaFiles) {
    AssetsEnv env(std::nullopt);
    if (!std::filesystem::exists(Fonts::AssetDir() + "/vendor/fredoka/500Medium/Fredoka_500Medium.ttf")) {
        GTEST_SKIP() << "assets not fetched into " << Fonts::AssetDir();
    }
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"main", "Fredoka_500Medium.ttf"},
        {"bold", "Fredoka_700Bold.ttf"},
        {"unknown", "Fredoka_500Medium.ttf"},
    };
    for (const Case& c : cases) {
        const std::string path = Fonts::PathFor(c.name);
        EXPECT_TRUE(EndsWith(path, c.file)) << c.name << " -> " << path;
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
}

TEST(Fonts, MissingAssetsFallBackToASystemFontWithAWarning) {
    static int runs = 0;  // a fresh folder per run: each missing file is warned about once per process
    // The process id keeps test processes running side by side apart, and the counter does the
    // same for repeats within one process.
    const auto empty = std::filesystem::temp_directory_path() /
                       ("tumbloo_no_assets_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
    std::filesystem::create_directories(empty);
    AssetsEnv env(empty.string());
    Log::ClearRecent();

    EXPECT_EQ(Fonts::AssetDir(), empty.string());
    EXPECT_TRUE(EndsWith(Fonts::PathFor("main"), "/DejaVuSans.ttf")) << Fonts::PathFor("main");
    EXPECT_TRUE(EndsWith(Fonts::PathFor("bold"), "/DejaVuSans-Bold.ttf")) << Fonts::PathFor("bold");
    EXPECT_TRUE(Log::Contains(empty.string())) << "no warning naming the missing file";

    // Warned once per missing file, not on every look-up.
    int before = 0;
    for (const auto& line : Log::Recent())
        before += line.text.find(empty.string()) != std::string::npos;
    Fonts::PathFor("main");
    Fonts::PathFor("bold");
    int after = 0;
    for (const auto& line : Log::Recent())
        after += line.text.find(empty.string()) != std::string::npos;
    EXPECT_EQ(after, before);

    // The fallback really draws text.
    std::string error;
    auto renderer = SdlRenderer::CreateSoftware(&error);
    ASSERT_TRUE(renderer) << error;
    DrawCommand text;
    text.w = 108;
    text.h = 60;
    text.text = "Fallback";
    text.font = "main";
    text.fontPx = 20;
    Pixels px;
    ASSERT_TRUE(renderer->RenderToPixels(OneText(text, 0.1f, 108, 192), &px, &error)) << error;
    int lit = 0;
    // The mask drops the alpha byte, so the opaque black background, 0xff000000, counts as unlit.
    for (uint32_t p : px.argb)
        lit += (p & 0xffffff) != 0;
    EXPECT_GT(lit, 20);
    std::filesystem::remove_all(empty);
}

TEST(Fonts, CacheOpensOncePerSizeAndKeepsToItsCapacity) {
    FontCache cache(2);
    auto* a = cache.Get("main", 20);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache.Get("main", 20), a);
    EXPECT_NE(cache.Get("main", 20, 2), a);  // outlined glyphs need their own font
    // Five more sizes go through a cache that holds two, so older fonts have to make room. The
    // pointer a may be one of those let go, which is why it is not used after this.
    for (int px = 10; px < 15; ++px)
        EXPECT_NE(cache.Get("bold", px), nullptr);
    EXPECT_EQ(cache.size(), 2u);
}

}  // namespace

// Names come in every script. Letters the game's own font has not are drawn from the system's fonts
// rather than as empty boxes: with boxes, two different words of as many letters look the same.
TEST(Fonts, LettersOfOtherScriptsAreDrawnNotBoxed) {
    std::string error;
    auto renderer = SdlRenderer::CreateSoftware(&error);
    ASSERT_TRUE(renderer) << error;
    auto draw = [&](const std::string& word, const char* font, float outlinePx) {
        DrawCommand text;
        text.w = 216;
        text.h = 80;
        text.text = word;
        text.font = font;
        text.fontPx = 32;
        text.outline = Color::Hex(0xff0000);
        text.outlinePx = outlinePx;
        Pixels px;
        EXPECT_TRUE(renderer->RenderToPixels(OneText(text, 0.2f, 216, 384), &px, &error)) << error;
        return px.argb;
    };
    // The words of a pair have equally many letters (7 and 7 in Cyrillic, 5 and 5 in Greek, 2 and
    // 2 in Chinese), so rows of boxes would give equal pictures and fail the comparison below.
    struct Case {
        const char *script, *one, *other;
    } cases[] = {
        {"Cyrillic", "Дмитрий", "Наталья"},
        {"Greek", "Σοφία", "Ελένη"},
        {"Chinese", "山田", "佐藤"},
        {"Latin and Cyrillic", "Ann Дима", "Ann Лена"},
    };
    for (const Case& c : cases)
        for (auto [font, outlinePx] : {std::pair{"main", 0.0f}, {"bold", 3.0f}}) {
            SCOPED_TRACE(std::string(c.script) + " in " + font);
            const auto one = draw(c.one, font, outlinePx);
            int lit = 0;
            for (uint32_t p : one)
                lit += (p & 0xffffff) != 0;
            EXPECT_GT(lit, 50);
            EXPECT_NE(one, draw(c.other, font, outlinePx));
        }
}
