// Sprites: pictures with a native size in canvas units, rasterised on demand at the pixel size
// the window needs (so art stays sharp on any screen).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/math.h"

// Straight (not premultiplied) alpha, one uint32 per pixel as 0xAARRGGBB, rows top first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

// Shared (MakeSprite): a renderer can tell when the last user let it go.
class Sprite : public std::enable_shared_from_this<Sprite> {
  public:
    // Draws the picture into a width x height pixel buffer.
    using Source = std::function<Pixels(int width, int height)>;

    Sprite(std::string name, Vec2 nativeSize, Source source);

    const std::string& name() const { return name_; }
    Vec2 nativeSize() const { return nativeSize_; }
    uint64_t id() const { return id_; }

    // Cached per pixel size; thread-safe. A call for the raster another thread is making waits
    // for it instead of making it twice.
    std::shared_ptr<const Pixels> Rasterize(int width, int height) const;
    // Whether the raster of that size is kept.
    bool HasRaster(int width, int height) const;
    // Lets the kept raster go (its pixels are in a texture now); the next Rasterize makes it
    // again from the source, which draws the same pixels every time. Returns it, so the caller
    // chooses where its memory goes back.
    std::shared_ptr<const Pixels> DropRaster() const;

  private:
    std::string name_;
    Vec2 nativeSize_;
    Source source_;
    uint64_t id_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const Pixels> cached_;
};

using SpriteRef = std::shared_ptr<const Sprite>;

SpriteRef MakeSprite(std::string name, Vec2 nativeSize, Sprite::Source source);
// A plain rectangle of one colour (tinted by the image colour).
SpriteRef SolidSprite(Vec2 nativeSize, Color color = Color::White());
