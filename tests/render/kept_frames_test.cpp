// The software surface keeps its pixels and redraws only where a frame changed; over a game the
// bot plays (balls falling, merging, panels and texts changing) every kept frame must be the frame
// drawn afresh.
#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "platform/sdl/sdl_renderer.h"
#include "support/fixture.h"

namespace {

class KeptFrames : public GameFixture {};

TEST_F(KeptFrames, EveryFrameOfAPlayedGameIsTheFrameDrawnAfresh) {
    Session& s = StartGame(1.0);
    std::string error;
    auto kept = SdlRenderer::CreateSoftware(&error);
    ASSERT_TRUE(kept) << error;
    AutoPlayer bot(s, AutoPlayer::Strategy::Greedy, 3);
    for (int frame = 0; frame < 600; ++frame) {
        bot.Step();
        const DrawList list = s.rt().BuildFrame();
        kept->Present(list);
        if (frame % 30 != 29) continue;
        Pixels over, fresh;
        ASSERT_TRUE(kept->RenderToPixels(list, &over, &error)) << error;
        auto afresh = SdlRenderer::CreateSoftware(&error);
        ASSERT_TRUE(afresh && afresh->RenderToPixels(list, &fresh, &error)) << error;
        ASSERT_EQ(over.argb.size(), fresh.argb.size());
        size_t wrong = 0;
        for (size_t i = 0; i < fresh.argb.size(); ++i)
            wrong += over.argb[i] != fresh.argb[i];
        EXPECT_EQ(wrong, 0u) << "frame " << frame;
    }
}

}  // namespace
