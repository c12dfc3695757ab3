// Drawing a full board in software beside bare SDL blits of the same pictures; and the first
// frame a new software renderer draws.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "app/session.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "layout/layout.h"
#include "platform/sdl/fonts.h"
#include "platform/sdl/sdl_renderer.h"
#include "side_by_side.h"

namespace {
using Bench::Side;

// The list's pictures and texts as textures made once, drawn with nothing but SDL_RenderCopy:
// the least any renderer on this surface can do for that frame.
class BareBlits {
  public:
    explicit BareBlits(const DrawList& list) : list_(list) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, list.view.screenW, list.view.screenH, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (!renderer_) return;
        for (const DrawCommand& c : list.commands)
            textures_.push_back(Make(c));
    }
    ~BareBlits() {
        for (SDL_Texture* t : textures_)
            if (t) SDL_DestroyTexture(t);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    BareBlits(const BareBlits&) = delete;
    BareBlits& operator=(const BareBlits&) = delete;
    bool ok() const { return renderer_ != nullptr; }

    void Draw() {
        for (std::size_t i = 0; i < textures_.size(); ++i) {
            const DrawCommand& c = list_.commands[i];
            const SDL_FRect dst{c.x, c.y, c.w, c.h};
            if (!textures_[i]) {
                SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
                SDL_RenderFillRectF(renderer_, &dst);
            } else if (c.angle != 0 || c.mirrored) {
                SDL_RenderCopyExF(renderer_, textures_[i], nullptr, &dst, -c.angle, nullptr,
                                  c.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
            } else {
                int w = 0, h = 0;
                SDL_QueryTexture(textures_[i], nullptr, nullptr, &w, &h);
                const SDL_Rect at{static_cast<int>(std::lround(c.x)), static_cast<int>(std::lround(c.y)), w,
                                  h};
                SDL_RenderCopy(renderer_, textures_[i], nullptr, &at);
            }
        }
    }

  private:
    SDL_Texture* Make(const DrawCommand& c) {
        SDL_Surface* s = nullptr;
        bool opaque = false;
        if (c.kind == DrawCommand::Kind::Sprite && c.sprite) {
            auto px = c.sprite->Rasterize(std::max(1, static_cast<int>(std::lround(c.w))),
                                          std::max(1, static_cast<int>(std::lround(c.h))));
            if (!px || px->argb.empty()) return nullptr;
            SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                               px->width, px->height);
            SDL_UpdateTexture(t, nullptr, px->argb.data(), px->width * 4);
            opaque =
                std::all_of(px->argb.begin(), px->argb.end(), [](uint32_t p) { return p >> 24 == 0xff; });
            SDL_SetTextureBlendMode(t, opaque && c.color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            return t;
        }
        if (c.kind == DrawCommand::Kind::Text && !c.text.empty()) {
            _TTF_Font* f =
                fonts_.Get(c.font.empty() ? "main" : c.font, std::max(1, static_cast<int>(c.fontPx)));
            if (f) s = TTF_RenderUTF8_Blended(f, c.text.c_str(), SDL_Color{255, 255, 255, 255});
            if (!s) return nullptr;
            SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
            SDL_FreeSurface(s);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            return t;
        }
        return nullptr;
    }

    const DrawList& list_;
    FontCache fonts_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<SDL_Texture*> textures_;
};

// A frame of a full board, at rest (0) or with one ball moving (1): the game builds its list and
// draws it; the bare side blits every picture of the same list.
void BM_DrawFullBoardVsBareBlits(benchmark::State& state) {
    Bench::Board board(7, "draw");
    Runtime& rt = board.session().rt();
    std::string error;
    auto renderer = SdlRenderer::CreateSoftware(&error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    const DrawList list = rt.BuildFrame();
    renderer->Present(list);  // the first frame rasterises every picture
    BareBlits bare(list);
    if (!bare.ok()) {
        state.SkipWithError("no software renderer");
        return;
    }
    Object& ball = *Gamecontroll::instance->ColumAt(2).Balllist.back();
    const Vec3 rest = ball.position();
    const bool moving = state.range(0) == 1;
    int frame = 0;
    Side game, blits;
    for (auto _ : state) {
        game.Time(5, [&] {
            if (moving) ball.SetPosition(rest + Vec3{0, 40.0f + 30.0f * std::sin(0.2f * float(++frame)), 0});
            renderer->Present(rt.BuildFrame());
        });
        blits.Time(5, [&] { bare.Draw(); });
    }
    Bench::ReportAbsolute(state, game, blits, 1000);
    state.counters["commands"] = static_cast<double>(list.commands.size());
}
BENCHMARK(BM_DrawFullBoardVsBareBlits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A new software renderer draws its first frame of a full board, on the wall clock: the frame
// makes pictures and texts on several threads, so the drawing thread's own time would leave them
// out. With 0 it is the game's first play frame: the loader's frames showed while the play
// screen's pictures and ball numbers were made, and uploaded the pictures. With 1 nothing was made
// ahead, and the frame rasterises every picture and composes every text. `first_ms` is the run's
// first frame, whose texts are composed for the first time in the process (bench/side-by-side
// runs each alone in a new process); `warm_ms` the later ones, a new renderer each with the texts
// already composed.
void BM_SoftwareFirstFrame(benchmark::State& state) {
    Bench::Board board(7, "first");
    Runtime& rt = board.session().rt();
    const bool ahead = state.range(0) == 0;
    double first = -1, later = 0;
    long long laterCount = 0;
    Side blits;
    std::string error;
    for (auto _ : state) {
        auto renderer = SdlRenderer::CreateSoftware(&error);
        if (!renderer) {
            state.SkipWithError(error.c_str());
            return;
        }
        if (ahead) {
            const Layout::FirstFrame made = Layout::PlayScreenAhead();
            renderer->Prepare(made.pictures, rt.view().scale);
            renderer->PrepareTexts(made.texts, rt.view().scale);
            renderer->WaitPrepared();
            DrawList loader;  // a frame showing nothing: it uploads what was made
            loader.view = rt.view();
            renderer->Present(loader);
        }
        const auto t0 = std::chrono::steady_clock::now();
        renderer->Present(rt.BuildFrame());
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (first < 0) {
            first = ms;
            // The same pictures blitted bare right after, in the same process: how fast the
            // machine is at this moment, which bench/side-by-side scales its guard by.
            const DrawList list = rt.BuildFrame();
            BareBlits bare(list);
            if (bare.ok()) {
                bare.Draw();
                blits.Time(10, [&] { bare.Draw(); });
            }
        } else {
            later += ms;
            ++laterCount;
        }
    }
    state.counters["warm_ms"] = laterCount > 0 ? later / static_cast<double>(laterCount) : first;
    if (blits.count > 0) state.counters["bare_us"] = blits.Each() * 1e6;
    if (ahead)
        Bench::ReportFigure(state, "first_ms", first, 5, false);
    else
        state.counters["first_ms"] = first;  // for comparison: the goal is the game's path
}
// One run of fixed length, so its first frame is the process's first.
BENCHMARK(BM_SoftwareFirstFrame)->Arg(0)->Arg(1)->Iterations(40)->Unit(benchmark::kMillisecond);
}  // namespace
