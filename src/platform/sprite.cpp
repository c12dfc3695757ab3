/*
 * Draws a sprite through its source function when a size is first asked for and keeps that one
 * raster until another size replaces it or DropRaster takes it. The mutex guards the kept raster.
 */
#include "platform/sprite.h"

#include <atomic>

namespace {
// Atomic, so sprites made on different threads still get different ids.
std::atomic<uint64_t> g_nextSpriteId{1};
}

Sprite::Sprite(std::string name, Vec2 nativeSize, Source source)
    : name_(std::move(name)), nativeSize_(nativeSize), source_(std::move(source)), id_(g_nextSpriteId++) {}

// The source runs with the lock held, so it must not ask the same sprite for a raster. A size of 0
// x 40 is drawn as 1 x 40.
std::shared_ptr<const Pixels> Sprite::Rasterize(int width, int height) const {
    width = std::max(1, width);
    height = std::max(1, height);
    std::lock_guard<std::mutex> lock(mutex_);
    // One size is cached: a sprite is normally drawn at one size per window size.
    if (cached_ && cached_->width == width && cached_->height == height) return cached_;
    auto px = std::make_shared<Pixels>(source_ ? source_(width, height) : Pixels{});
    // A missing source or a wrongly sized result becomes fully transparent pixels, so `argb`
    // always holds width x height entries.
    if (px->width != width || px->height != height || px->argb.size() != size_t(width) * size_t(height)) {
        px->width = width;
        px->height = height;
        px->argb.assign(size_t(width) * size_t(height), 0);
    }
    cached_ = px;
    return cached_;
}

bool Sprite::HasRaster(int width, int height) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clamped as in Rasterize, so the same arguments find the same raster.
    return cached_ && cached_->width == std::max(1, width) && cached_->height == std::max(1, height);
}

std::shared_ptr<const Pixels> Sprite::DropRaster() const {
    std::shared_ptr<const Pixels> gone;
    std::lock_guard<std::mutex> lock(mutex_);
    gone.swap(cached_);
    return gone;
}

SpriteRef MakeSprite(std::string name, Vec2 nativeSize, Sprite::Source source) {
    return std::make_shared<Sprite>(std::move(name), nativeSize, std::move(source));
}

SpriteRef SolidSprite(Vec2 nativeSize, Color color) {
    // Adding 0.5 rounds to nearest: 0.5 gives 128, and 1 gives 255, which still fits its byte.
    auto to8 = [](float v) { return static_cast<uint32_t>(Clamp01(v) * 255.0f + 0.5f); };
    uint32_t argb = to8(color.a) << 24 | to8(color.r) << 16 | to8(color.g) << 8 | to8(color.b);
    return MakeSprite("solid", nativeSize, [argb](int w, int h) {
        Pixels p;
        p.width = w;
        p.height = h;
        p.argb.assign(size_t(w) * size_t(h), argb);
        return p;
    });
}
