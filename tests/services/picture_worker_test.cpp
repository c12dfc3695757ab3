// The pieces under the services: PNG pictures in and out, the worker that keeps file and picture
// work off the frame, saving into the pictures folder and finding it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/files.h"
#include "platform/opener.h"
#include "platform/picture.h"
#include "platform/work.h"
#include "support/fixture.h"

namespace {
// Neighbouring pixels differ in colour, so a shifted row or column would show. The pixels are
// opaque and stored row by row, as the comparison after decoding needs.
Pixels Checker(int w, int h) {
    Pixels p;
    p.width = w;
    p.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.argb.push_back(((x + y) % 2) ? 0xff10a0f0u : 0xfff0a010u);
    return p;
}
// A PNG header claiming `w` x `h` pixels, with no picture after it.
std::string Header(uint32_t w, uint32_t h) {
    // The length is passed explicitly because the literal contains zero bytes, at which a plain C
    // string would end. The same holds for the last five bytes.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // PNG stores numbers with the highest byte first: 100000 is 0x000186a0 and becomes 00 01 86
    // a0.
    for (uint32_t v : {w, h})
        for (int shift : {24, 16, 8, 0})
            s += static_cast<char>((v >> shift) & 0xff);
    return s + std::string("\x08\x06\0\0\0", 5);
}
}  // namespace

TEST(PictureTest, APictureGoesOutAndComesBackAndOnlyPicturesComeIn) {
    Pixels in = Checker(7, 5);
    auto png = Picture::EncodePng(in);
    ASSERT_TRUE(png);
    auto out = Picture::DecodePng(*png);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width, 7);
    EXPECT_EQ(out->height, 5);
    EXPECT_EQ(out->argb, in.argb) << "opaque pixels come back exactly";

    // The text in `why` must appear in the error, so a refusal for the wrong reason fails as well.
    // A header of 10 x 10 states an acceptable size and fails later, as damaged, because no pixel
    // data follows; the two sizes above it are refused for the size itself.
    struct Case {
        std::string bytes;
        const char* why;
    } refused[] = {
        {"", "not a PNG"},
        {"GIF89a....................", "not a PNG"},
        {Header(100000, 100000), "refused"},  // never allocated
        {Header(0, 10), "refused"},
        {Header(10, 10), "damaged"},
        {png->substr(0, png->size() / 2), "damaged"},
    };
    for (const auto& c : refused) {
        std::string error;
        EXPECT_FALSE(Picture::DecodePng(c.bytes, &error)) << c.why;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    std::string error;
    // A picture without pixels cannot be encoded, and the caller gets a reason along with the
    // empty result.
    EXPECT_FALSE(Picture::EncodePng(Pixels{}, &error));
    EXPECT_FALSE(error.empty());
}

TEST(PictureTest, SpritesScaleThePictureToTheSizeDrawn) {
    Pixels p;
    p.width = p.height = 4;
    p.argb.assign(16, 0x80ff0000u);  // half-transparent red stays so after scaling
    // The size passed here becomes the native size, whatever the picture's own 4 x 4 pixels;
    // without it, as in the last check, the picture's size is used.
    SpriteRef s = Picture::ToSprite("red", p, {128, 128});
    EXPECT_EQ(s->nativeSize(), (Vec2{128, 128}));
    auto big = s->Rasterize(64, 32);
    ASSERT_EQ(big->width, 64);
    ASSERT_EQ(big->height, 32);
    // Row 16, column 32 of a 64 x 32 picture is its centre, index 1056, well away from edges that
    // scaling may blend. The tolerances allow for rounding.
    uint32_t c = big->argb[16 * 64 + 32];
    EXPECT_NEAR(int(c >> 24), 0x80, 1);
    EXPECT_NEAR(int((c >> 16) & 0xff), 0xff, 2);
    EXPECT_EQ(Picture::ToSprite("native", Checker(30, 20))->nativeSize(), (Vec2{30, 20}));
}

TEST(WorkerTest, WorkRunsOffTheFrameThreadAndItsAnswerInPoll) {
    ThreadWorker worker;
    std::thread::id frame = std::this_thread::get_id(), ranOn, answeredOn;
    std::vector<int> order;
    // `order` and `ranOn` are written on the worker's thread without a lock, so this thread may
    // read them only after WaitIdle.
    for (int i = 0; i < 3; ++i)
        worker.Run([&, i] { ranOn = std::this_thread::get_id(), order.push_back(i); },
                   [&] { answeredOn = std::this_thread::get_id(); });
    EXPECT_EQ(worker.InFlight(), 3u);
    worker.WaitIdle();
    EXPECT_EQ(worker.InFlight(), 3u) << "answered only in Poll";
    worker.Poll();
    EXPECT_EQ(worker.InFlight(), 0u);
    EXPECT_NE(ranOn, frame);
    EXPECT_EQ(answeredOn, frame);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

    // Going away finishes the work queued (a file half-written helps nobody) and drops the answers.
    std::atomic<int> done{0};
    bool answered = false;
    {
        // The inner scope destroys the worker before the checks, and its destructor has to finish
        // all five pieces of work first.
        ThreadWorker w;
        for (int i = 0; i < 5; ++i)
            w.Run([&] { ++done; }, [&] { answered = true; });
    }
    EXPECT_EQ(done, 5);
    EXPECT_FALSE(answered);
}

TEST(PicturesFolderTest, SavesNeverReplaceAPictureAndTheFolderIsTheDesktops) {
    TempDir dir;
    std::string shot = dir.File("shot.png");
    ASSERT_TRUE(Files::WriteAtomic(shot, "PNGDATA"));
    // Neither folder of this path exists yet, so the first save has to create both.
    std::string pictures = dir.File("Pictures/sub");
    std::string error;
    std::string a = SavePictureInto(pictures, shot, "Tumbloo.png", &error);
    std::string b = SavePictureInto(pictures, shot, "Tumbloo.png", &error);
    EXPECT_EQ(a, pictures + "/Tumbloo.png");
    EXPECT_EQ(b, pictures + "/Tumbloo (2).png");
    EXPECT_EQ(Files::ReadAll(b), "PNGDATA");
    // Refused are a name that climbs out of the folder, a hidden name, an empty name and a source
    // file that does not exist. Each gives an empty path and an error.
    for (auto [file, name] : {std::pair<std::string, std::string>{shot, "../out.png"},
                              {shot, ".hidden.png"},
                              {shot, ""},
                              {dir.File("missing.png"), "x.png"}}) {
        EXPECT_EQ(SavePictureInto(pictures, file, name, &error), "") << name;
        EXPECT_FALSE(error.empty());
    }
    // From Pictures/sub, the name "../out.png" would have landed exactly here.
    EXPECT_FALSE(Files::Exists(dir.File("Pictures/out.png")));

    // The folder: the desktop's setting, else ~/Pictures.
    std::string home = dir.File("home");
    std::filesystem::create_directories(home + "/.config");
    const char* oldHome = std::getenv("HOME");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copies the values, because setenv may invalidate what getenv returned. The pointers are used
    // afterwards only to tell whether a variable was set.
    std::string keepHome = oldHome ? oldHome : "", keepConfig = oldConfig ? oldConfig : "";
    setenv("HOME", home.c_str(), 1);
    // With this unset the settings are looked for under the test's own home, not in the
    // configuration of whoever runs the test.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DesktopPicturesDir(), home + "/Pictures");
    // The wanted key comes after a comment and another folder's key, and its $HOME has to be
    // replaced. The temporary stream closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream(home + "/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(DesktopPicturesDir(), home + "/Bilder");
    // An absolute path is taken as it stands, including the space inside it.
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"/srv/shared pictures\"\n";
    EXPECT_EQ(DesktopPicturesDir(), "/srv/shared pictures");
    // The environment belongs to the whole process, so later tests would see the changed values.
    // The checks since the change are EXPECTs, which do not return early and skip this.
    if (oldHome) setenv("HOME", keepHome.c_str(), 1);
    if (oldConfig) setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1);
}
