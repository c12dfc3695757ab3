#include "platform/sdl/sdl_renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/sdl/fonts.h"
#include "platform/sdl/sdl_window.h"
#include "platform/work.h"

namespace {

constexpr int kMaxTexturePx = 8192;

Uint8 U8(float v) {
    return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f));
}

void SetDrawColor(SDL_Renderer* r, Color c) {
    SDL_SetRenderDrawColor(r, U8(c.r), U8(c.g), U8(c.b), U8(c.a));
}

struct TexRef {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    bool opaque = false;  // every pixel fully opaque: drawn without blending
    // A picture's texture goes with the picture (a screen's own, when the screen goes).
    std::weak_ptr<const Sprite> picture;
    bool shared = false;  // picture is set
};
struct TextTex {
    TexRef fill;     // only its size is used: the glyphs without the outline
    TexRef outline;  // the composed picture: outline and fill
    int offset = 0;  // where the fill sits inside the composed picture
};
void Release(TexRef& t) {
    if (t.tex) SDL_DestroyTexture(t.tex);
    t.tex = nullptr;
}
void Release(TextTex& t) {
    Release(t.fill);
    Release(t.outline);
}

// Least recently used first out; textures are freed when evicted.
template <class Key, class Value>
class Lru {
  public:
    explicit Lru(std::size_t capacity) : capacity_(std::max<std::size_t>(1, capacity)) {}
    ~Lru() { Clear(); }
    Lru(const Lru&) = delete;
    Lru& operator=(const Lru&) = delete;

    Value* Find(const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }
    Value& Insert(const Key& key, Value value) {
        order_.emplace_front(key, value);
        index_[key] = order_.begin();
        while (order_.size() > capacity_) {
            Release(order_.back().second);
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        return order_.front().second;
    }
    void Clear() {
        for (auto& [key, value] : order_)
            Release(value);
        order_.clear();
        index_.clear();
    }
    std::size_t size() const { return order_.size(); }
    bool Contains(const Key& key) const { return index_.count(key) != 0; }
    template <class Pred>
    void EraseIf(Pred gone) {
        for (auto it = order_.begin(); it != order_.end();) {
            if (!gone(it->second)) {
                ++it;
                continue;
            }
            Release(it->second);
            index_.erase(it->first);
            it = order_.erase(it);
        }
    }

  private:
    std::size_t capacity_;
    std::list<std::pair<Key, Value>> order_;  // most recent first
    std::map<Key, typename std::list<std::pair<Key, Value>>::iterator> index_;
};

using SpriteKey = std::tuple<uint64_t, int, int>;
// The texture of a picture drawn in a box of `w` x `h` output pixels: the same key whoever asks
// (a frame drawing it, the frame's side-by-side rasterising, a screen's pictures made ahead).
SpriteKey KeyFor(const Sprite& sprite, float w, float h) {
    return {sprite.id(), std::clamp(static_cast<int>(std::lround(w)), 1, kMaxTexturePx),
            std::clamp(static_cast<int>(std::lround(h)), 1, kMaxTexturePx)};
}
// font, px, outline, text, align, fill colour, outline colour (0xRRGGBB)
using TextKey = std::tuple<std::string, int, int, std::string, int, uint32_t, uint32_t>;

// A text composed in its colours, as pixels (0xAARRGGBB).
struct TextPicture {
    Pixels pixels;
    int fillW = 0, fillH = 0;  // the glyphs without the outline
    int offset = 0;            // where the fill sits inside the picture
};

// Composed texts shared by every renderer of the process: a new one (a screenshot, a capture)
// uploads them instead of shaping and stroking the glyphs again. The least recently used go first.
class TextPictures {
  public:
    static TextPictures& Get() {
        static TextPictures shared;
        return shared;
    }
    std::shared_ptr<const TextPicture> Find(const TextKey& key) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }
    void Put(const TextKey& key, std::shared_ptr<const TextPicture> picture) {
        std::lock_guard lock(mutex_);
        if (index_.count(key)) return;
        order_.emplace_front(key, std::move(picture));
        index_[key] = order_.begin();
        while (order_.size() > kCapacity) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        index_.clear();
        order_.clear();
    }

  private:
    static constexpr std::size_t kCapacity = 1024;
    std::mutex mutex_;
    std::list<std::pair<TextKey, std::shared_ptr<const TextPicture>>> order_;
    std::map<TextKey, std::list<std::pair<TextKey, std::shared_ptr<const TextPicture>>>::iterator> index_;
};

// One text to compose: its key among the composed ones (font, size, outline, text, alignment and
// colours) and the colours it is composed in.
struct TextRequest {
    TextKey key;
    Color color, outlineColor;
    float fillRel = 1, outlineRel = 0;
    const std::string& font() const { return std::get<0>(key); }
    int px() const { return std::get<1>(key); }
    int outline() const { return std::get<2>(key); }
    const std::string& text() const { return std::get<3>(key); }
    TextAlign align() const { return static_cast<TextAlign>(std::get<4>(key)); }
};

// What a text drawn at `px` with an outline of `outlinePx` composes; nothing when nothing shows.
// Plain text is rendered in white and tinted when drawn, so a fading or recoloured text reuses
// its texture. Outlined text is rendered once in its colours, outline and fill composed into one
// picture: the software renderer then copies one texture instead of blending two tinted ones. A
// fade of both together only changes the alpha, which stays a modulation.
std::optional<TextRequest> RequestFor(const std::string& font, float px, const std::string& text, Color color,
                                      Color outlineColor, float outlinePx, TextAlign align) {
    if (text.empty()) return std::nullopt;
    const int size = static_cast<int>(std::lround(px));
    if (size < 1) return std::nullopt;
    const int outline = outlineColor.a > 0 ? static_cast<int>(std::lround(outlinePx)) : 0;
    if (color.a <= 0 && outline <= 0) return std::nullopt;
    auto rgb = [](Color c) { return uint32_t(U8(c.r)) << 16 | uint32_t(U8(c.g)) << 8 | uint32_t(U8(c.b)); };
    TextRequest r;
    const float top = std::max(color.a, outlineColor.a);
    r.fillRel = top > 0 ? color.a / top : 0;
    r.outlineRel = top > 0 ? outlineColor.a / top : 0;
    if (outline <= 0) color = Color::White(), r.fillRel = 1;
    r.color = color;
    r.outlineColor = outlineColor;
    const uint32_t fillKey = rgb(color) | uint32_t(U8(r.fillRel)) << 24;
    const uint32_t outlineKey = outline > 0 ? (rgb(outlineColor) | uint32_t(U8(r.outlineRel)) << 24) : 0;
    r.key = TextKey{font.empty() ? "main" : font, size,    outline,   text,
                    static_cast<int>(align),      fillKey, outlineKey};
    return r;
}

// FNV-1a over what RequestFor makes a text's key from.
uint64_t TextHash(const std::string& font, float px, const std::string& text, Color color, Color outline,
                  float outlinePx, TextAlign align) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    };
    mix(font.data(), font.size());
    mix("", 1);  // "ab" + "c" is not "a" + "bc"
    mix(text.data(), text.size());
    const float numbers[] = {px,        outlinePx, color.r,   color.g,   color.b,          color.a,
                             outline.r, outline.g, outline.b, outline.a, float(int(align))};
    mix(numbers, sizeof numbers);
    return h;
}

SDL_Surface* RenderLine(TTF_Font* font, const std::string& text, TextAlign align) {
    const SDL_Color white{255, 255, 255, 255};
    if (text.find('\n') == std::string::npos) return TTF_RenderUTF8_Blended(font, text.c_str(), white);
    TTF_SetFontWrappedAlign(font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_CENTER);
    return TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, 0);
}

// The code points of UTF-8 text, each with the bytes it takes; a byte that is not UTF-8 stands alone.
std::vector<std::pair<uint32_t, std::string_view>> CodePoints(std::string_view text) {
    std::vector<std::pair<uint32_t, std::string_view>> out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + len > text.size()) len = 1;
        uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1f : len == 3 ? c & 0x0f : c & 0x07;
        for (size_t k = 1; k < len; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        out.emplace_back(cp, text.substr(i, len));
        i += len;
    }
    return out;
}

// Marks, joiners and selectors that belong with the character before them.
bool JoinsPrevious(uint32_t cp) {
    return (cp >= 0x300 && cp <= 0x36f) || (cp >= 0x1ab0 && cp <= 0x1aff) || (cp >= 0x1dc0 && cp <= 0x1dff) ||
           (cp >= 0x20d0 && cp <= 0x20ff) || (cp >= 0xfe20 && cp <= 0xfe2f) || cp == 0x200c || cp == 0x200d ||
           (cp >= 0xfe00 && cp <= 0xfe0f) || (cp >= 0xe0100 && cp <= 0xe01ef);
}

// The fonts that draw a text: its own first, then system fonts for the letters it has not (a name
// in Cyrillic, Greek or Chinese), opened only when a letter needs them. An outlined text holds two
// chains, six fonts, open at once: a cache that composes texts keeps at least eight.
class FontChain {
  public:
    FontChain(FontCache& fonts, const std::string& name, int px, int outline)
        : fonts_(fonts), px_(px), outline_(outline) {
        names_ = {name, name == "bold" ? Fonts::kFallbackSansBold : Fonts::kFallbackSans,
                  Fonts::kFallbackCjk};
        opened_.assign(names_.size(), std::nullopt);
    }
    TTF_Font* At(size_t i) {
        if (!opened_[i]) opened_[i] = fonts_.Get(names_[i], px_, outline_);
        return *opened_[i];
    }
    size_t size() const { return names_.size(); }
    // The first font that has `cp` (the own font when none has it).
    size_t For(uint32_t cp) {
        for (size_t i = 0; i < size(); ++i)
            if (TTF_Font* f = At(i); f && TTF_GlyphIsProvided32(f, cp)) return i;
        return 0;
    }

  private:
    FontCache& fonts_;
    int px_, outline_;
    std::vector<std::string> names_;
    std::vector<std::optional<TTF_Font*>> opened_;
};

// One line's pieces, each in the first font of the chain that has its letters.
std::vector<std::pair<size_t, std::string>> Pieces(FontChain& chain, std::string_view line) {
    std::vector<std::pair<size_t, std::string>> pieces;
    for (const auto& [cp, bytes] : CodePoints(line)) {
        size_t font = pieces.empty() ? chain.For(cp) : pieces.back().first;
        // A space or a mark goes on in the font before it, when that one has it.
        const bool carries =
            !pieces.empty() &&
            (JoinsPrevious(cp) || (cp == ' ' && chain.At(font) && TTF_GlyphIsProvided32(chain.At(font), cp)));
        if (!carries) font = chain.For(cp);
        if (pieces.empty() || pieces.back().first != font) pieces.emplace_back(font, "");
        pieces.back().second += bytes;
    }
    return pieces;
}

// The text in white as RenderLine draws it, but with letters the own font has not taken from the
// chain's other fonts, the pieces of a line on one baseline. `layout` places the pieces (the fill's
// fonts, so an outline drawn with `draw` lines up with its fill) and `grow` is how much larger on
// each side `draw`'s glyphs are. Text the own font draws whole is drawn as before.
SDL_Surface* RenderText(FontChain& draw, FontChain& layout, int grow, const std::string& text,
                        TextAlign align) {
    TTF_Font* own = draw.At(0);
    if (!own) return nullptr;
    std::vector<std::string_view> lines;
    bool whole = true;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(std::string_view(text).substr(start, end == std::string::npos ? end : end - start));
        for (const auto& [cp, bytes] : CodePoints(lines.back()))
            whole = whole && (cp == ' ' || JoinsPrevious(cp) ||
                              (layout.At(0) && TTF_GlyphIsProvided32(layout.At(0), cp)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (whole) return RenderLine(own, text, align);

    struct Line {
        SDL_Surface* surface = nullptr;  // null for an empty line
        int w = 0, h = 0, skip = 0;
    };
    const SDL_Color white{255, 255, 255, 255};
    std::vector<Line> drawn;
    int width = 0, height = 0, top = 0;
    for (std::string_view text : lines) {
        Line line;
        int ascent = TTF_FontAscent(layout.At(0)), descent = -TTF_FontDescent(layout.At(0));
        line.skip = TTF_FontLineSkip(layout.At(0));
        struct Placed {
            SDL_Surface* s;
            int x, y;
        };
        std::vector<Placed> placed;
        auto pieces = Pieces(layout, text);
        for (const auto& [font, piece] : pieces) {
            TTF_Font* f = layout.At(font);
            ascent = std::max(ascent, TTF_FontAscent(f));
            descent = std::max(descent, -TTF_FontDescent(f));
            line.skip = std::max(line.skip, TTF_FontLineSkip(f));
        }
        int x = 0;
        for (const auto& [font, piece] : pieces) {
            int w = 0, h = 0;
            TTF_SizeUTF8(layout.At(font), piece.c_str(), &w, &h);
            TTF_Font* d = draw.At(font);
            if (SDL_Surface* s = d ? TTF_RenderUTF8_Blended(d, piece.c_str(), white) : nullptr)
                placed.push_back({s, x, ascent - TTF_FontAscent(layout.At(font))});
            x += w;
        }
        line.w = x + 2 * grow;
        line.h = ascent + descent + 2 * grow;
        if (!placed.empty()) {
            // White where nothing is yet: blending white glyphs onto it keeps their edges white.
            line.surface =
                SDL_CreateRGBSurfaceWithFormat(0, std::max(1, line.w), line.h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (line.surface)
                SDL_FillRect(line.surface, nullptr, SDL_MapRGBA(line.surface->format, 255, 255, 255, 0));
        }
        for (auto& p : placed) {
            if (line.surface) {
                SDL_SetSurfaceBlendMode(p.s, SDL_BLENDMODE_BLEND);
                SDL_Rect at{p.x, p.y, p.s->w, p.s->h};
                SDL_BlitSurface(p.s, nullptr, line.surface, &at);
            }
            SDL_FreeSurface(p.s);
        }
        width = std::max(width, line.w);
        height = std::max(height, top + line.h);
        top += line.skip;
        drawn.push_back(line);
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
    if (out) SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
    int y = 0;
    for (Line& line : drawn) {
        if (line.surface && out) {
            const int x = align == TextAlign::Left    ? 0
                          : align == TextAlign::Right ? width - line.w
                                                      : (width - line.w) / 2;
            SDL_SetSurfaceBlendMode(line.surface, SDL_BLENDMODE_BLEND);
            SDL_Rect at{x, y, line.surface->w, line.surface->h};
            SDL_BlitSurface(line.surface, nullptr, out, &at);
        }
        if (line.surface) SDL_FreeSurface(line.surface);
        y += line.skip;
    }
    return out;
}

// The text's picture, its fonts from `fonts` (which only the calling thread uses).
std::shared_ptr<const TextPicture> ComposeText(FontCache& fonts, const TextRequest& r) {
    FontChain fills(fonts, r.font(), r.px(), 0);
    SDL_Surface* fill = RenderText(fills, fills, 0, r.text(), r.align());
    if (!fill) return nullptr;
    auto picture = std::make_shared<TextPicture>();
    picture->fillW = fill->w;
    picture->fillH = fill->h;
    SDL_Surface* outer = nullptr;
    if (r.outline() > 0) {
        FontChain outlines(fonts, r.font(), r.px(), r.outline());
        outer = RenderText(outlines, fills, r.outline(), r.text(), r.align());
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(
        0, outer ? outer->w : fill->w, outer ? outer->h : fill->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) {
        SDL_FreeSurface(fill);
        if (outer) SDL_FreeSurface(outer);
        return nullptr;
    }
    SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 0, 0, 0, 0));
    if (outer) {
        SDL_SetSurfaceColorMod(outer, U8(r.outlineColor.r), U8(r.outlineColor.g), U8(r.outlineColor.b));
        SDL_SetSurfaceAlphaMod(outer, U8(r.outlineRel));
        SDL_SetSurfaceBlendMode(outer, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(outer, nullptr, out, nullptr);
        SDL_FreeSurface(outer);
    }
    SDL_SetSurfaceColorMod(fill, U8(r.color.r), U8(r.color.g), U8(r.color.b));
    SDL_SetSurfaceAlphaMod(fill, U8(r.fillRel));
    SDL_SetSurfaceBlendMode(fill, outer ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    // The outlined glyphs are larger by the outline on every side.
    SDL_Rect at{outer ? r.outline() : 0, outer ? r.outline() : 0, fill->w, fill->h};
    SDL_BlitSurface(fill, nullptr, out, &at);
    SDL_FreeSurface(fill);
    picture->offset = outer ? r.outline() : 0;
    Pixels& p = picture->pixels;
    p.width = out->w;
    p.height = out->h;
    p.argb.resize(static_cast<std::size_t>(out->w) * static_cast<std::size_t>(out->h));
    SDL_ConvertPixels(out->w, out->h, out->format->format, out->pixels, out->pitch, SDL_PIXELFORMAT_ARGB8888,
                      p.argb.data(), out->w * 4);
    SDL_FreeSurface(out);
    return picture;
}

// Where a command may put pixels, and whether it must be drawn whole: SDL's software renderer
// clips a plain copy exactly, but a scaled, rotated or triangle-drawn one samples differently when
// a clip rectangle cuts it, so such a command is redrawn whole or not at all.
struct Extent {
    SDL_Rect area{0, 0, 0, 0};  // inside the command's own clip
    SDL_Rect whole{0, 0, 0, 0};
    bool mustBeWhole = false;
};

// Pictures being made ahead for a target (Prepare): a job finding its texture made meanwhile lets
// its raster go, so a picture is never kept twice.
class Wanted {
  public:
    void Add(const SpriteKey& key) {
        std::lock_guard lock(mutex_);
        keys_.insert(key);
    }
    void Erase(const SpriteKey& key) {
        std::lock_guard lock(mutex_);
        keys_.erase(key);
    }
    bool Contains(const SpriteKey& key) {
        std::lock_guard lock(mutex_);
        return keys_.count(key) != 0;
    }

  private:
    std::mutex mutex_;
    std::set<SpriteKey> keys_;
};

// A large raster's memory goes back to the system by unmapping it, which on a machine of many
// cores interrupts every core the process ran on and waits for them (a TLB shootdown): a few
// milliseconds over a first frame's pictures. A worker does it, not the frame.
void ReleaseLater(std::shared_ptr<const Pixels> kept, std::shared_ptr<const Pixels> used) {
    constexpr std::size_t kLarge = 64 * 1024;  // pixels: 256 KiB, well over malloc's mmap threshold
    if (!used || used->argb.size() < kLarge) return;
    static WorkPool releaser(1);
    releaser.Run([kept = std::move(kept), used = std::move(used)]() mutable {
        kept.reset();
        used.reset();
    });
}

// One SDL renderer with the textures that belong to it.
struct Target {
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // software targets only
    SDL_Texture* white = nullptr;    // plain rectangles go through the sprite path with this
    Lru<SpriteKey, TexRef> sprites;
    Lru<TextKey, TextTex> texts;
    std::shared_ptr<Wanted> wanted = std::make_shared<Wanted>();
    // Software targets: the list the surface shows and where each of its commands drew, so the
    // next frame redraws only the region where the two lists differ.
    bool shown = false;
    DrawList last;
    std::vector<uint64_t> lastSprites;  // the ids of last's pictures, whose pointers are cleared
    std::vector<Extent> lastExtents;

    std::size_t composeThreads;  // at most, for a frame's new texts
    // What made each text a frame asked for (a hash), so later frames skip building the keys of
    // texts they have seen (a fifth of a drawn frame's time otherwise). One seen and since let go
    // is composed by the frame as it draws it: slower, the same pixels.
    std::unordered_set<uint64_t> seenTexts;

    explicit Target(const SdlRenderer::Limits& limits)
        : sprites(limits.spriteTextures), texts(limits.textTextures), composeThreads(limits.composeThreads) {}
    ~Target() {
        sprites.Clear();
        texts.Clear();
        if (white) SDL_DestroyTexture(white);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // The sprite's picture at the key's size as a texture of this target.
    TexRef Upload(const Sprite& sprite, const SpriteKey& key) {
        auto px = sprite.Rasterize(std::get<1>(key), std::get<2>(key));
        if (!px || px->width <= 0 || px->height <= 0 ||
            px->argb.size() < static_cast<std::size_t>(px->width) * static_cast<std::size_t>(px->height)) {
            return {};
        }
        SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                             px->width, px->height);
        if (!tex) return {};
        SDL_UpdateTexture(tex, nullptr, px->argb.data(), px->width * 4);
        bool opaque =
            std::all_of(px->argb.begin(), px->argb.end(), [](uint32_t p) { return (p >> 24) == 0xff; });
        // The texture holds the pixels now; another renderer (a screenshot) makes them again.
        wanted->Erase(key);
        // Straight alpha, so plain blending (not premultiplied).
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        std::weak_ptr<const Sprite> picture = sprite.weak_from_this();
        const bool shared = !picture.expired();
        TexRef uploaded =
            sprites.Insert(key, {tex, px->width, px->height, opaque, std::move(picture), shared});
        ReleaseLater(sprite.DropRaster(), std::move(px));
        return uploaded;
    }

    bool Init(std::string* error) {
        white = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
        if (!white) {
            if (error) *error = std::string("SDL_CreateTexture failed: ") + SDL_GetError();
            return false;
        }
        const uint32_t px = 0xffffffffu;
        SDL_UpdateTexture(white, nullptr, &px, 4);
        SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
        return true;
    }
};

// The texts not composed yet, grouped by font and size: a group composed on one thread draws (and
// strokes) each glyph once, as a frame does.
std::map<std::tuple<std::string, int, int>, std::vector<TextRequest>> TextsToCompose(
    const std::vector<TextToPrepare>& texts, float k, const Target* target) {
    std::map<std::tuple<std::string, int, int>, std::vector<TextRequest>> groups;
    for (const TextToPrepare& t : texts) {
        const std::optional<TextRequest> r =
            RequestFor(t.font, t.size * k, t.text, t.color, t.outline, t.outlineWidth * k, t.align);
        if (!r || (target && target->texts.Contains(r->key)) || TextPictures::Get().Find(r->key)) continue;
        auto& group = groups[{r->font(), r->px(), r->outline()}];
        if (std::none_of(group.begin(), group.end(), [&](const TextRequest& j) { return j.key == r->key; }))
            group.push_back(*r);
    }
    return groups;
}

// Composes them on this thread, with fonts of its own (a font belongs to one thread).
void ComposeAll(const std::vector<TextRequest>& requests) {
    FontCache own(8);
    for (const TextRequest& r : requests)
        if (auto picture = ComposeText(own, r)) TextPictures::Get().Put(r.key, picture);
}

std::unique_ptr<Target> MakeSoftwareTarget(int w, int h, const SdlRenderer::Limits& limits,
                                           std::string* error) {
    auto t = std::make_unique<Target>(limits);
    t->surface =
        SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!t->surface) {
        if (error) *error = std::string("SDL_CreateRGBSurfaceWithFormat failed: ") + SDL_GetError();
        return nullptr;
    }
    t->renderer = SDL_CreateSoftwareRenderer(t->surface);
    if (!t->renderer) {
        if (error) *error = std::string("SDL_CreateSoftwareRenderer failed: ") + SDL_GetError();
        return nullptr;
    }
    if (!t->Init(error)) return nullptr;
    return t;
}

// A software target matching the size asked for; textures are rebuilt when the size changes.
bool EnsureSoftwareTarget(std::unique_ptr<Target>& t, int w, int h, const SdlRenderer::Limits& limits,
                          std::string* error) {
    w = std::max(1, w);
    h = std::max(1, h);
    if (t && t->surface && t->surface->w == w && t->surface->h == h) return true;
    std::shared_ptr<Wanted> wanted = t ? t->wanted : nullptr;  // pictures still being made for it
    t.reset();
    t = MakeSoftwareTarget(w, h, limits, error);
    if (t && wanted) t->wanted = std::move(wanted);
    return t != nullptr;
}

bool SameColor(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

uint64_t SpriteId(const DrawCommand& c) {
    return c.sprite ? c.sprite->id() : 0;
}

// Whether a command shown before (its picture known by id: the picture itself may be gone) puts the
// same pixels in the same places as one to draw now.
bool SameCommand(const DrawCommand& a, uint64_t aSprite, const DrawCommand& b) {
    return a.kind == b.kind && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.angle == b.angle &&
           SameColor(a.color, b.color) && aSprite == SpriteId(b) && a.fill == b.fill &&
           a.fillAmount == b.fillAmount && a.mirrored == b.mirrored && a.text == b.text && a.font == b.font &&
           a.fontPx == b.fontPx && a.align == b.align && SameColor(a.outline, b.outline) &&
           a.outlinePx == b.outlinePx && a.fitWidth == b.fitWidth && a.clipped == b.clipped &&
           (!a.clipped ||
            (a.clipX == b.clipX && a.clipY == b.clipY && a.clipW == b.clipW && a.clipH == b.clipH));
}

bool SameLabels(const std::vector<Gui::Label>& a, const std::vector<Gui::Label>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].text != b[i].text || a[i].x != b[i].x || a[i].y != b[i].y || a[i].w != b[i].w ||
            a[i].h != b[i].h || a[i].fontSize != b[i].fontSize || !SameColor(a[i].color, b[i].color))
            return false;
    return true;
}

bool SameFrame(const DrawList& a, const DrawList& b) {
    return a.view.screenW == b.view.screenW && a.view.screenH == b.view.screenH &&
           a.view.reference.x == b.view.reference.x && a.view.reference.y == b.view.reference.y &&
           SameColor(a.clear, b.clear) && SameColor(a.background, b.background) &&
           SameLabels(a.labels, b.labels);
}

bool Empty(const SDL_Rect& r) {
    return r.w <= 0 || r.h <= 0;
}
SDL_Rect Unite(const SDL_Rect& a, const SDL_Rect& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    SDL_Rect out;
    SDL_UnionRect(&a, &b, &out);
    return out;
}
SDL_Rect Meet(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{0, 0, 0, 0};
    if (!SDL_IntersectRect(&a, &b, &out)) return {0, 0, 0, 0};
    return out;
}
bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

class Painter {
  public:
    Painter(Target& t, FontCache& fonts, const DrawList& list, int outW, int outH)
        : t_(t), r_(t.renderer), fonts_(fonts), list_(list) {
        sx_ = list.view.screenW > 0 ? static_cast<float>(outW) / static_cast<float>(list.view.screenW) : 1.0f;
        sy_ = list.view.screenH > 0 ? static_cast<float>(outH) / static_cast<float>(list.view.screenH) : 1.0f;
    }

    void Paint() {
        const CanvasView& v = list_.view;
        const Vec2 half = v.reference * 0.5f;
        const Vec2 a = v.ToPixels({-half.x, half.y});
        const Vec2 b = v.ToPixels({half.x, -half.y});
        SDL_FRect canvas{a.x * sx_, a.y * sy_, (b.x - a.x) * sx_, (b.y - a.y) * sy_};
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(r_, &outW, &outH);
        const SDL_Rect everything{0, 0, outW, outH};
        t_.sprites.EraseIf([](const TexRef& t) { return t.shared && t.picture.expired(); });
        {
            // Texts are composed while the pictures are made.
            const std::vector<std::jthread> composing = StartComposing();
            RasterizeMissing();
        }

        // A software surface keeps its pixels between frames: only where this list differs from
        // the one it shows is drawn again.
        const bool keeps = t_.surface != nullptr;
        std::vector<Extent> extents;
        SDL_Rect region = everything;
        if (keeps) {
            extents.reserve(list_.commands.size());
            for (const DrawCommand& cmd : list_.commands)
                extents.push_back(ExtentOf(cmd));
            if (t_.shown && SameFrame(t_.last, list_)) region = Meet(Changed(extents), everything);
        }
        limited_ = !SDL_RectEquals(&region, &everything);
        region_ = region;
        if (!Empty(region)) PaintRegion(canvas, outW, outH, extents);
        if (keeps) {
            t_.last = list_;
            // The list's pictures may be freed before the next frame: only their ids are kept.
            t_.lastSprites.clear();
            for (DrawCommand& cmd : t_.last.commands) {
                t_.lastSprites.push_back(SpriteId(cmd));
                cmd.sprite = nullptr;
            }
            t_.lastExtents = std::move(extents);
            t_.shown = true;
        }
    }

  private:
    void PaintRegion(const SDL_FRect& canvas, int outW, int outH, const std::vector<Extent>& extents) {
        // Whole passes over the target are skipped when something opaque covers them anyway.
        bool canvasCoversTarget = canvas.x <= 0.5f && canvas.y <= 0.5f &&
                                  canvas.x + canvas.w >= outW - 0.5f && canvas.y + canvas.h >= outH - 0.5f;
        if (!canvasCoversTarget || list_.background.a < 1) {
            SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
            SetDrawColor(r_, list_.clear);
            // A clear ignores the clip rectangle.
            if (limited_)
                SDL_RenderFillRect(r_, &region_);
            else
                SDL_RenderClear(r_);
        }
        if (limited_) SetClip(&region_);
        if (!FirstCommandCoversCanvas(canvas)) {
            // An opaque canvas colour is a plain fill; blending half a million pixels costs milliseconds.
            SDL_SetRenderDrawBlendMode(r_,
                                       list_.background.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SetDrawColor(r_, list_.background);
            SDL_RenderFillRectF(r_, &canvas);
        }

        for (std::size_t i = 0; i < list_.commands.size(); ++i) {
            const DrawCommand& cmd = list_.commands[i];
            if (limited_ && Empty(Meet(extents[i].area, region_))) continue;
            if (!ClipTo(cmd)) continue;
            if (cmd.kind == DrawCommand::Kind::Sprite) {
                DrawSprite(cmd);
            } else {
                DrawText(cmd.font, cmd.fontPx * sy_, cmd.text, cmd.color, cmd.outline, cmd.outlinePx * sy_,
                         Box(cmd.x, cmd.y, cmd.w, cmd.h), cmd.align, true, cmd.angle, cmd.fitWidth);
            }
        }
        SetClip(limited_ ? &region_ : nullptr);
        for (const Gui::Label& label : list_.labels) {
            DrawText("main", static_cast<float>(label.fontSize) * sy_, label.text, label.color,
                     Color(0, 0, 0, 0), 0, Box(label.x, label.y, label.w, label.h), TextAlign::Left, false, 0,
                     false);
        }
        SetClip(nullptr);
    }

    // The pictures this frame needs that have no texture yet are rasterised side by side on a
    // few threads first: the first frame of a screen makes them all, one after another otherwise.
    void RasterizeMissing() {
        struct Job {
            const Sprite* sprite;
            SpriteKey key;
        };
        std::vector<Job> jobs;
        for (const DrawCommand& c : list_.commands) {
            if (c.kind != DrawCommand::Kind::Sprite || !c.sprite || c.w <= 0 || c.h <= 0) continue;
            const SDL_FRect full = Box(c.x, c.y, c.w, c.h);
            const SpriteKey key = KeyFor(*c.sprite, full.w, full.h);
            if (t_.sprites.Contains(key)) continue;
            if (std::none_of(jobs.begin(), jobs.end(), [&](const Job& j) { return j.key == key; }))
                jobs.push_back({c.sprite, key});
        }
        if (jobs.size() < 2) return;
        const std::size_t threads =
            std::min<std::size_t>({jobs.size(), std::max(2u, std::thread::hardware_concurrency()), 8});
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t i; (i = next++) < jobs.size();)
                jobs[i].sprite->Rasterize(std::get<1>(jobs[i].key),
                                          std::get<2>(jobs[i].key));  // kept by the sprite
        };
        std::vector<std::thread> pool;
        for (std::size_t i = 1; i < threads; ++i)
            pool.emplace_back(work);
        work();
        for (std::thread& t : pool)
            t.join();
    }

    // Likewise the texts no renderer has composed yet, on threads with fonts of their own (none
    // when there are only a few, which the frame composes as it draws them): a screen's first
    // frame composes dozens (every ball's number), one after another otherwise.
    std::vector<std::jthread> StartComposing() {
        constexpr std::size_t kSeenTexts = 4096;  // then forgotten, and seen afresh
        if (t_.seenTexts.size() > kSeenTexts) t_.seenTexts.clear();
        // Only texts not seen before are looked up: building every text's key on every frame
        // would cost the drawn frame.
        std::vector<TextToPrepare> unseen;
        auto want = [&](const std::string& font, float size, const std::string& text, Color color,
                        Color outline, float outlineWidth, TextAlign align) {
            if (t_.seenTexts
                    .insert(TextHash(font, size * sy_, text, color, outline, outlineWidth * sy_, align))
                    .second)
                unseen.push_back({font, text, size, color, outline, outlineWidth, align});
        };
        for (const DrawCommand& c : list_.commands)
            if (c.kind == DrawCommand::Kind::Text)
                want(c.font, c.fontPx, c.text, c.color, c.outline, c.outlinePx, c.align);
        for (const Gui::Label& label : list_.labels)
            want("main", static_cast<float>(label.fontSize), label.text, label.color, Color(0, 0, 0, 0), 0,
                 TextAlign::Left);
        auto groups = TextsToCompose(unseen, sy_, &t_);
        std::size_t count = 0;
        for (const auto& [font, group] : groups)
            count += group.size();
        // A thread opens fonts of its own, worth it for a handful of texts or more.
        constexpr std::size_t kPerThread = 6;
        // Texts of one font and size go to one thread: each glyph is then drawn (and stroked) once,
        // as one thread would. The largest groups go first, each to the thread with the fewest texts.
        const std::size_t threads = std::min<std::size_t>(t_.composeThreads, count / kPerThread);
        if (threads < 2) return {};
        std::vector<std::vector<TextRequest>*> bySize;
        for (auto& [font, group] : groups)
            bySize.push_back(&group);
        std::stable_sort(bySize.begin(), bySize.end(),
                         [](auto* a, auto* b) { return a->size() > b->size(); });
        // The threads outlive this call: each owns its texts.
        std::vector<std::vector<TextRequest>> shares(threads);
        for (auto* group : bySize) {
            auto& least = *std::min_element(shares.begin(), shares.end(),
                                            [](const auto& a, const auto& b) { return a.size() < b.size(); });
            least.insert(least.end(), std::make_move_iterator(group->begin()),
                         std::make_move_iterator(group->end()));
        }
        std::vector<std::jthread> pool;
        for (auto& share : shares)
            if (!share.empty()) pool.emplace_back([share = std::move(share)] { ComposeAll(share); });
        return pool;
    }

    // The region to draw again: where the commands that differ from the shown list's (between the
    // first and the last that differ) drew and will draw, grown over every command that must be
    // drawn whole and reaches into it.
    SDL_Rect Changed(const std::vector<Extent>& extents) const {
        const auto& was = t_.last.commands;
        const auto& now = list_.commands;
        std::size_t head = 0;
        const auto& ids = t_.lastSprites;
        while (head < was.size() && head < now.size() && SameCommand(was[head], ids[head], now[head]))
            ++head;
        std::size_t tail = 0;
        while (
            tail < was.size() - head && tail < now.size() - head &&
            SameCommand(was[was.size() - 1 - tail], ids[was.size() - 1 - tail], now[now.size() - 1 - tail]))
            ++tail;
        SDL_Rect region{0, 0, 0, 0};
        for (std::size_t i = head; i < was.size() - tail; ++i)
            region = Unite(region, t_.lastExtents[i].area);
        for (std::size_t i = head; i < now.size() - tail; ++i)
            region = Unite(region, extents[i].area);
        for (bool grew = !Empty(region); grew;) {
            grew = false;
            for (const Extent& e : extents)
                if (e.mustBeWhole && !Empty(Meet(e.area, region)) && !Inside(e.whole, region)) {
                    region = Unite(region, e.whole);
                    grew = true;
                }
        }
        return region;
    }

    SDL_FRect Box(float x, float y, float w, float h) const { return {x * sx_, y * sy_, w * sx_, h * sy_}; }

    void SetClip(const SDL_Rect* r) {
        if (!r) {
            if (clipped_) SDL_RenderSetClipRect(r_, nullptr);
            clipped_ = false;
            return;
        }
        if (clipped_ && SDL_RectEquals(r, &clip_)) return;
        SDL_RenderSetClipRect(r_, r);
        clip_ = *r;
        clipped_ = true;
    }

    // A command's own clip rectangle in whole pixels.
    SDL_Rect OwnClip(const DrawCommand& cmd) const {
        SDL_FRect f = Box(cmd.clipX, cmd.clipY, cmd.clipW, cmd.clipH);
        int x0 = static_cast<int>(std::floor(f.x)), y0 = static_cast<int>(std::floor(f.y));
        int x1 = static_cast<int>(std::ceil(f.x + f.w)), y1 = static_cast<int>(std::ceil(f.y + f.h));
        return SDL_Rect{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    }

    // Sets the renderer's clip rectangle for a command (only when it changes); false when nothing
    // of it can show.
    bool ClipTo(const DrawCommand& cmd) {
        if (!cmd.clipped) {
            SetClip(limited_ ? &region_ : nullptr);
            return true;
        }
        SDL_Rect r = OwnClip(cmd);
        if (limited_) {
            r = Meet(r, region_);
            if (Empty(r)) return false;
        }
        SetClip(&r);
        return true;
    }

    // The bounding box of `box` turned by `angle` degrees about `centre` (either way), in whole
    // pixels with a margin for the filtering.
    static SDL_Rect Around(const SDL_FRect& box, float angle, SDL_FPoint centre, int margin) {
        float x0 = box.x, y0 = box.y, x1 = box.x + box.w, y1 = box.y + box.h;
        if (angle != 0) {
            const float rad = angle * std::numbers::pi_v<float> / 180.0f;
            const float c = std::cos(rad), s = std::abs(std::sin(rad));
            const SDL_FPoint corners[4] = {{box.x, box.y}, {x1, box.y}, {box.x, y1}, {x1, y1}};
            x0 = y0 = 1e30f;
            x1 = y1 = -1e30f;
            for (const SDL_FPoint& p : corners)
                for (float sn : {s, -s}) {
                    const float dx = p.x - centre.x, dy = p.y - centre.y;
                    const float x = centre.x + dx * c - dy * sn, y = centre.y + dx * sn + dy * c;
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        }
        const int ix0 = static_cast<int>(std::floor(x0)) - margin,
                  iy0 = static_cast<int>(std::floor(y0)) - margin;
        const int ix1 = static_cast<int>(std::ceil(x1)) + margin,
                  iy1 = static_cast<int>(std::ceil(y1)) + margin;
        return SDL_Rect{ix0, iy0, ix1 - ix0, iy1 - iy0};
    }

    Extent ExtentOf(const DrawCommand& cmd) {
        Extent e;
        if (cmd.kind == DrawCommand::Kind::Sprite) {
            const SpritePlan p = PlanSprite(cmd);
            if (!p.tex.tex) return e;
            const SDL_FPoint centre{p.full.x + p.full.w * 0.5f, p.full.y + p.full.h * 0.5f};
            if (p.plain) {
                e.whole = {p.idst.x - 1, p.idst.y - 1, p.idst.w + 2, p.idst.h + 2};
            } else {
                e.whole = Around(p.full, cmd.angle, centre, 3);
                e.mustBeWhole = true;
            }
        } else {
            const TextPlan p =
                PlanText(cmd.font, cmd.fontPx * sy_, cmd.text, cmd.color, cmd.outline, cmd.outlinePx * sy_,
                         Box(cmd.x, cmd.y, cmd.w, cmd.h), cmd.align, true, cmd.fitWidth);
            if (!p.tt) return e;
            const SDL_FRect dst{p.dx, p.dy, static_cast<float>(p.tt->outline.w),
                                static_cast<float>(p.tt->outline.h)};
            e.whole = Around(dst, cmd.angle, p.boxCentre, cmd.angle != 0 ? 3 : 1);
            e.mustBeWhole = cmd.angle != 0;
        }
        e.area = cmd.clipped ? Meet(e.whole, OwnClip(cmd)) : e.whole;
        return e;
    }

    // The play screen starts with an opaque full-canvas background picture.
    bool FirstCommandCoversCanvas(const SDL_FRect& canvas) {
        if (list_.commands.empty()) return false;
        const DrawCommand& c = list_.commands.front();
        if (c.kind != DrawCommand::Kind::Sprite || !c.sprite || c.angle != 0 || c.color.a < 1 ||
            c.fill != FillMethod::None)
            return false;
        SDL_FRect box = Box(c.x, c.y, c.w, c.h);
        if (box.x > canvas.x + 0.5f || box.y > canvas.y + 0.5f ||
            box.x + box.w < canvas.x + canvas.w - 0.5f || box.y + box.h < canvas.y + canvas.h - 0.5f)
            return false;
        TexRef tex = SpriteTexture(*c.sprite, box.w, box.h);
        return tex.tex && tex.opaque;
    }

    TexRef SpriteTexture(const Sprite& sprite, float w, float h) {
        const SpriteKey key = KeyFor(sprite, w, h);
        if (TexRef* hit = t_.sprites.Find(key)) return *hit;
        return t_.Upload(sprite, key);
    }

    // How a sprite command is drawn.
    struct SpritePlan {
        TexRef tex;  // none: nothing shows
        float amount = 1;
        SDL_FRect full{}, dst{};
        SDL_Rect src{}, idst{};
        bool radial = false;    // a radial fill, as triangles
        bool fillRect = false;  // a plain rectangle under a clip rectangle, as a fill
        bool plain = false;     // a copy at the texture's own size to idst (or the fill of idst)
    };

    SpritePlan PlanSprite(const DrawCommand& cmd) {
        SpritePlan p;
        if (cmd.w <= 0 || cmd.h <= 0 || cmd.color.a <= 0) return p;
        p.amount = cmd.fill == FillMethod::None ? 1.0f : Clamp01(cmd.fillAmount);
        if (p.amount <= 0) return p;
        p.full = Box(cmd.x, cmd.y, cmd.w, cmd.h);
        p.tex = cmd.sprite ? SpriteTexture(*cmd.sprite, p.full.w, p.full.h)
                           : TexRef{t_.white, 1, 1, false, {}, false};
        if (!p.tex.tex) return p;
        if (cmd.fill == FillMethod::Radial360 && p.amount < 1) {
            p.radial = true;
            return p;
        }
        const TexRef& tex = p.tex;
        p.src = {0, 0, tex.w, tex.h};
        p.dst = p.full;
        if (cmd.fill == FillMethod::Horizontal && p.amount < 1) {
            p.src.w = std::max(1, static_cast<int>(std::lround(tex.w * p.amount)));
            p.dst.w = p.full.w * p.amount;
            // Mirrored, the image's left part shows on the right of the quad.
            if (cmd.mirrored) p.dst.x = p.full.x + p.full.w - p.dst.w;
        } else if (cmd.fill == FillMethod::Vertical && p.amount < 1) {
            p.src.h = std::max(1, static_cast<int>(std::lround(tex.h * p.amount)));
            p.src.y = tex.h - p.src.h;
            p.dst.h = p.full.h * p.amount;
            p.dst.y = p.full.y + p.full.h - p.dst.h;
        }
        p.idst = {static_cast<int>(std::lround(p.dst.x)), static_cast<int>(std::lround(p.dst.y)),
                  static_cast<int>(std::lround(p.dst.w)), static_cast<int>(std::lround(p.dst.h))};
        if (cmd.clipped && !cmd.sprite && cmd.angle == 0) {
            p.fillRect = p.plain = true;
            return p;
        }
        if (cmd.angle == 0 && !cmd.mirrored) {
            // Whole pixels at the texture's own size take the plain copy, not the scaler.
            if (std::abs(p.idst.w - p.src.w) <= 1 && std::abs(p.idst.h - p.src.h) <= 1) {
                p.idst.w = p.src.w;
                p.idst.h = p.src.h;
                p.plain = true;
            }
        }
        return p;
    }

    void DrawSprite(const DrawCommand& cmd) {
        const SpritePlan p = PlanSprite(cmd);
        if (!p.tex.tex) return;
        if (p.radial) {
            DrawRadial(cmd, p.tex, p.full, p.amount);
            return;
        }
        SDL_SetTextureColorMod(p.tex.tex, U8(cmd.color.r), U8(cmd.color.g), U8(cmd.color.b));
        SDL_SetTextureAlphaMod(p.tex.tex, U8(cmd.color.a));
        if (p.fillRect) {
            // SDL's software blit loses a one-pixel texture stretched under a clip rectangle; a
            // plain rectangle is a fill anyway.
            SDL_SetRenderDrawBlendMode(r_, cmd.color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SetDrawColor(r_, cmd.color);
            SDL_RenderFillRectF(r_, &p.dst);
            return;
        }
        if (cmd.angle == 0 && !cmd.mirrored) {
            // Blending an opaque picture changes nothing but costs a read per pixel.
            bool solid = p.tex.opaque && cmd.color.a >= 1;
            SDL_SetTextureBlendMode(p.tex.tex, solid ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_RenderCopy(r_, p.tex.tex, &p.src, &p.idst);
            return;
        }
        SDL_SetTextureBlendMode(p.tex.tex, SDL_BLENDMODE_BLEND);
        // Rotate about the whole quad's centre, even when only part of it is drawn.
        SDL_FPoint centre{p.full.x + p.full.w * 0.5f - p.dst.x, p.full.y + p.full.h * 0.5f - p.dst.y};
        SDL_RenderCopyExF(r_, p.tex.tex, &p.src, &p.dst, -cmd.angle, &centre,
                          cmd.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }

    // A triangle fan from the centre, clockwise from the top, in texture space.
    void DrawRadial(const DrawCommand& cmd, const TexRef& tex, const SDL_FRect& full, float amount) {
        constexpr float kPi = std::numbers::pi_v<float>;
        const float end = amount * 2 * kPi;
        auto edge = [](float phi) {
            const float dx = std::sin(phi), dy = -std::cos(phi);
            const float m = std::max(std::abs(dx), std::abs(dy));
            return SDL_FPoint{0.5f + 0.5f * dx / m, 0.5f + 0.5f * dy / m};
        };
        SDL_FPoint uv[8];
        int n = 0;
        uv[n++] = {0.5f, 0.5f};
        uv[n++] = edge(0);
        for (int k = 0; k < 4; ++k) {
            const float corner = kPi / 4 + static_cast<float>(k) * kPi / 2;
            if (corner < end) uv[n++] = edge(corner);
        }
        uv[n++] = edge(end);

        const float rad = cmd.angle * kPi / 180.0f;
        const float c = std::cos(rad), s = std::sin(rad);
        const float cx = full.x + full.w * 0.5f, cy = full.y + full.h * 0.5f;
        const SDL_Color colour{U8(cmd.color.r), U8(cmd.color.g), U8(cmd.color.b), U8(cmd.color.a)};
        SDL_Vertex verts[8];
        for (int i = 0; i < n; ++i) {
            const float u = cmd.mirrored ? 1 - uv[i].x : uv[i].x;
            const float dx = (u - 0.5f) * full.w, dy = (uv[i].y - 0.5f) * full.h;
            // Counter-clockwise on screen with y pointing down.
            verts[i].position = {cx + dx * c + dy * s, cy - dx * s + dy * c};
            verts[i].color = colour;
            verts[i].tex_coord = uv[i];
        }
        int indices[18];
        int count = 0;
        for (int i = 1; i + 1 < n; ++i) {
            indices[count++] = 0;
            indices[count++] = i;
            indices[count++] = i + 1;
        }
        // The vertex colour carries the modulation here.
        SDL_SetTextureColorMod(tex.tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex.tex, 255);
        SDL_RenderGeometry(r_, tex.tex, verts, n, indices, count);
    }

    const TextTex* TextTextures(const TextRequest& r) {
        if (TextTex* hit = t_.texts.Find(r.key)) return hit;
        auto picture = TextPictures::Get().Find(r.key);
        if (!picture) {
            picture = ComposeText(fonts_, r);
            if (!picture) return nullptr;
            TextPictures::Get().Put(r.key, picture);
        }
        const Pixels& p = picture->pixels;
        SDL_Texture* tex =
            SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
        if (!tex) return nullptr;
        SDL_UpdateTexture(tex, nullptr, p.argb.data(), p.width * 4);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        TextTex tt;
        tt.fill.w = picture->fillW;
        tt.fill.h = picture->fillH;
        tt.outline = {tex, p.width, p.height, false, {}, false};
        tt.offset = picture->offset;
        return &t_.texts.Insert(r.key, tt);
    }

    // Where a text is drawn and with which picture.
    struct TextPlan {
        const TextTex* tt = nullptr;  // none: nothing shows
        float dx = 0, dy = 0;         // the composed picture's top left
        float alpha = 0;
        int outline = 0;
        SDL_FPoint boxCentre{};
    };

    TextPlan PlanText(const std::string& font, float px, const std::string& text, Color color,
                      Color outlineColor, float outlinePx, SDL_FRect box, TextAlign align, bool centreV,
                      bool fit) {
        TextPlan p;
        const std::optional<TextRequest> request =
            RequestFor(font, px, text, color, outlineColor, outlinePx, align);
        if (!request) return p;
        const TextTex* tt = TextTextures(*request);
        if (!tt) return p;
        // Too wide for a box it may not leave: a size whose fill fits (placed as any text that
        // fits, its outline around it), a pixel smaller at least each time.
        const float wide = static_cast<float>(tt->fill.w);
        if (fit && box.w > 0 && wide > box.w + 0.5f && request->px() > 1) {
            const int size = request->px();
            const int smaller = std::min(size - 1, static_cast<int>(std::floor(size * box.w / wide)));
            const float k = static_cast<float>(smaller) / static_cast<float>(size);
            return PlanText(font, static_cast<float>(smaller), text, color, outlineColor, outlinePx * k, box,
                            align, centreV, fit);
        }
        const int outline = request->outline();
        const float fw = static_cast<float>(tt->fill.w), fh = static_cast<float>(tt->fill.h);
        float x = box.x;
        if (align == TextAlign::Center) x = box.x + (box.w - fw) * 0.5f;
        if (align == TextAlign::Right) x = box.x + box.w - fw;
        const float y = centreV ? box.y + (box.h - fh) * 0.5f : box.y;
        p.boxCentre = {box.x + box.w * 0.5f, box.y + box.h * 0.5f};
        p.alpha = outline > 0 ? std::max(color.a, outlineColor.a) : color.a;
        if (!tt->outline.tex || p.alpha <= 0) return p;
        p.tt = tt;
        p.outline = outline;
        p.dx = x - tt->offset;
        p.dy = y - tt->offset;
        return p;
    }

    void DrawText(const std::string& font, float px, const std::string& text, Color color, Color outlineColor,
                  float outlinePx, SDL_FRect box, TextAlign align, bool centreV, float angle, bool fit) {
        const TextPlan p = PlanText(font, px, text, color, outlineColor, outlinePx, box, align, centreV, fit);
        if (!p.tt) return;
        const TexRef& ref = p.tt->outline;
        if (p.outline > 0)
            SDL_SetTextureColorMod(ref.tex, 255, 255, 255);
        else
            SDL_SetTextureColorMod(ref.tex, U8(color.r), U8(color.g), U8(color.b));
        SDL_SetTextureAlphaMod(ref.tex, U8(p.alpha));
        if (angle == 0) {
            // Whole pixels take the plain copy.
            SDL_Rect dst{static_cast<int>(std::lround(p.dx)), static_cast<int>(std::lround(p.dy)), ref.w,
                         ref.h};
            SDL_RenderCopy(r_, ref.tex, nullptr, &dst);
        } else {
            const SDL_FRect dst{p.dx, p.dy, static_cast<float>(ref.w), static_cast<float>(ref.h)};
            const SDL_FPoint centre{p.boxCentre.x - p.dx, p.boxCentre.y - p.dy};
            SDL_RenderCopyExF(r_, ref.tex, nullptr, &dst, -angle, &centre, SDL_FLIP_NONE);
        }
    }

    Target& t_;
    SDL_Renderer* r_;
    FontCache& fonts_;
    const DrawList& list_;
    float sx_ = 1, sy_ = 1;
    bool clipped_ = false;
    SDL_Rect clip_{};
    bool limited_ = false;  // only region_ is drawn
    SDL_Rect region_{};
};

bool ReadBack(Target& t, Pixels* out, std::string* error) {
    SDL_RenderFlush(t.renderer);
    SDL_Surface* s = t.surface;
    out->width = s->w;
    out->height = s->h;
    out->argb.assign(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h), 0);
    if (SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888,
                          out->argb.data(), s->w * 4) != 0) {
        if (error) *error = std::string("SDL_ConvertPixels failed: ") + SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace

struct SdlRenderer::Impl {
    Limits limits;
    FontCache fonts;  // first in, last out: the targets' textures never reference fonts
    bool software = false;
    std::unique_ptr<Target> main;       // the window's renderer, or the software surface
    std::unique_ptr<Target> offscreen;  // window mode: screenshots
    // Prepare's pictures not uploaded yet: each frame uploads the ones made meanwhile, so the frame
    // that first draws them finds their textures.
    std::vector<std::pair<SpriteRef, SpriteKey>> preparing;
    std::unique_ptr<WorkPool> pool;  // Prepare's; last, so it stops before the targets go

    WorkPool& Pool() {
        if (!pool) pool = std::make_unique<WorkPool>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
        return *pool;
    }

    void UploadPrepared() {
        std::erase_if(preparing, [this](const std::pair<SpriteRef, SpriteKey>& p) {
            const auto& [sprite, key] = p;
            if (main->sprites.Contains(key)) return true;
            if (!sprite->HasRaster(std::get<1>(key), std::get<2>(key))) return !main->wanted->Contains(key);
            main->Upload(*sprite, key);
            return true;
        });
    }

    // Drawable pixels per window pixel (a high-DPI window has more).
    float PixelRatio() const {
        if (software || !main) return 1;
        SDL_Window* w = SDL_RenderGetWindow(main->renderer);
        int ww = 0, wh = 0, ow = 0, oh = 0;
        if (w) SDL_GetWindowSize(w, &ww, &wh);
        if (ww <= 0 || SDL_GetRendererOutputSize(main->renderer, &ow, &oh) != 0 || ow <= 0) return 1;
        return static_cast<float>(ow) / static_cast<float>(ww);
    }

    // The software surface for a list: the main one in software mode.
    Target* Offscreen(const DrawList& list, std::string* error, float pixelScale = 1) {
        auto& slot = software ? main : offscreen;
        pixelScale = std::clamp(pixelScale, 0.01f, 16.0f);
        const int w = static_cast<int>(std::lround(static_cast<float>(list.view.screenW) * pixelScale));
        const int h = static_cast<int>(std::lround(static_cast<float>(list.view.screenH) * pixelScale));
        if (!EnsureSoftwareTarget(slot, w, h, limits, error)) return nullptr;
        if (software) UploadPrepared();
        Painter(*slot, fonts, list, slot->surface->w, slot->surface->h).Paint();
        return slot.get();
    }
};

SdlRenderer::SdlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlRenderer::~SdlRenderer() = default;

std::unique_ptr<SdlRenderer> SdlRenderer::CreateSoftware(std::string* error, Limits limits) {
    auto impl = std::make_unique<Impl>();
    impl->limits = limits;
    impl->software = true;
    // Fails early when software rendering is unavailable; resized on the first frame.
    impl->main = MakeSoftwareTarget(1, 1, limits, error);
    if (!impl->main) return nullptr;
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

std::unique_ptr<SdlRenderer> SdlRenderer::CreateForWindow(SdlWindow& window, std::string* error,
                                                          Limits limits) {
    auto* sdlWindow = static_cast<SDL_Window*>(window.handle());
    if (!sdlWindow) {
        if (error) *error = "the window is not open";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->limits = limits;
    impl->main = std::make_unique<Target>(limits);
    SDL_Renderer* r = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        if (error) *error = std::string("SDL_CreateRenderer failed: ") + SDL_GetError();
        return nullptr;
    }
    impl->main->renderer = r;
    if (!impl->main->Init(error)) return nullptr;
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

void SdlRenderer::Prepare(const std::vector<PictureToPrepare>& pictures, float scale) {
    Impl& m = *impl_;
    if (!m.main) return;
    struct Job {
        SpriteRef sprite;
        SpriteKey key;
    };
    std::vector<Job> jobs;
    const float k = scale * m.PixelRatio();
    for (const PictureToPrepare& p : pictures) {
        if (!p.sprite || p.size.x <= 0 || p.size.y <= 0) continue;
        const SpriteKey key = KeyFor(*p.sprite, p.size.x * k, p.size.y * k);
        if (m.main->sprites.Contains(key) || p.sprite->HasRaster(std::get<1>(key), std::get<2>(key)))
            continue;
        if (std::any_of(jobs.begin(), jobs.end(), [&](const Job& j) { return j.key == key; })) continue;
        jobs.push_back({p.sprite, key});
    }
    if (jobs.empty()) return;
    // The largest first: they take longest, and the frame waits for the last to finish.
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        return std::get<1>(a.key) * std::get<2>(a.key) > std::get<1>(b.key) * std::get<2>(b.key);
    });
    std::shared_ptr<Wanted> wanted = m.main->wanted;
    for (Job& j : jobs) {
        wanted->Add(j.key);
        m.preparing.emplace_back(j.sprite, j.key);
        m.Pool().Run([wanted, j = std::move(j)] {
            if (!wanted->Contains(j.key)) return;
            j.sprite->Rasterize(std::get<1>(j.key), std::get<2>(j.key));
            // Uploaded while this was being made: the texture has it.
            if (!wanted->Contains(j.key)) j.sprite->DropRaster();
        });
    }
}

void SdlRenderer::PrepareTexts(const std::vector<TextToPrepare>& texts, float scale) {
    Impl& m = *impl_;
    if (!m.main) return;
    for (auto& [font, group] : TextsToCompose(texts, scale * m.PixelRatio(), m.main.get()))
        m.Pool().Run([group = std::move(group)] { ComposeAll(group); });
}

void SdlRenderer::ComposeTexts(const std::vector<TextToPrepare>& texts, float scale) {
    for (const auto& [font, group] : TextsToCompose(texts, scale, nullptr))
        ComposeAll(group);
}

void SdlRenderer::WaitPrepared() {
    if (impl_->pool) impl_->pool->WaitIdle();
}

void SdlRenderer::Present(const DrawList& list) {
    if (impl_->software) {
        impl_->Offscreen(list, nullptr);
        return;
    }
    impl_->UploadPrepared();
    Target& t = *impl_->main;
    int w = list.view.screenW, h = list.view.screenH;
    // High DPI: the drawable can be larger than the window's logical size.
    if (SDL_GetRendererOutputSize(t.renderer, &w, &h) != 0) {
        w = list.view.screenW;
        h = list.view.screenH;
    }
    Painter(t, impl_->fonts, list, w, h).Paint();
    SDL_RenderPresent(t.renderer);
}

bool SdlRenderer::RenderToPixels(const DrawList& list, Pixels* out, std::string* error, float pixelScale) {
    Target* t = impl_->Offscreen(list, error, pixelScale);
    return t && ReadBack(*t, out, error);
}

bool SdlRenderer::SavePng(const DrawList& list, const std::string& path, std::string* error) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        if (error) *error = "cannot write " + path + ": folder " + parent.string() + " does not exist";
        return false;
    }
    Target* t = impl_->Offscreen(list, error);
    if (!t) return false;
    SDL_RenderFlush(t->renderer);
    if (IMG_SavePNG(t->surface, path.c_str()) != 0) {
        if (error) *error = "cannot write " + path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

std::size_t SdlRenderer::cachedSpriteTextures() const {
    return impl_->main ? impl_->main->sprites.size() : 0;
}
void SdlRenderer::ForgetComposedTexts() {
    TextPictures::Get().Clear();
}

bool SdlRenderer::TextComposed(const DrawCommand& c) {
    const std::optional<TextRequest> r =
        RequestFor(c.font, c.fontPx, c.text, c.color, c.outline, c.outlinePx, c.align);
    return r && TextPictures::Get().Find(r->key) != nullptr;
}

std::size_t SdlRenderer::cachedTextTextures() const {
    return impl_->main ? impl_->main->texts.size() : 0;
}
