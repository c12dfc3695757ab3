/*
 * Draws SVG files and drawing callbacks through cairo into pixels for sprites, and puts such
 * pixels back on a cairo surface for compositing or PNG output. Cairo works in premultiplied
 * colour and Pixels holds straight colour, so each crossing converts: RenderCairo on the way out,
 * ToSurface on the way in. The sources draw only when called with a size, so SvgSource reads its
 * file again at each rasterisation, and a bad file shows up then, as a warning and a fallback
 * drawing.
 */
#include "platform/vector.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/log.h"

namespace Vector {
namespace {

// One warning per missing file, not one per rasterisation.
void WarnOnce(const std::string& path, const std::string& why) {
    static std::mutex mutex;
    static std::set<std::string> warned;
    {
        // The lock covers only the set, so logging does not hold up other threads. The path alone
        // is the key: a later failure of the same file for another reason stays silent.
        std::lock_guard<std::mutex> lock(mutex);
        if (!warned.insert(path).second) return;
    }
    LogWarning("art: cannot load SVG " + path + " (" + why + "), drawing a plain disc instead");
}

// The caller owns the handle and must unref it. On null, *why holds the reason; on success it is
// left as it was.
RsvgHandle* Load(const std::string& path, std::string* why) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
    if (!handle) {
        *why = error ? error->message : "unknown error";
        if (error) g_error_free(error);
    }
    return handle;
}

void PlainDisc(void* p, int w, int h) {
    auto* cr = static_cast<cairo_t*>(p);
    double r = std::min(w, h) * 0.5;
    cairo_arc(cr, w * 0.5, h * 0.5, r, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.62, 0.66, 0.74);
    cairo_fill(cr);
}

// Dividing by an alpha of 1 to 254 as a multiplication: (n * kReciprocal[a]) >> 24 is n / a for
// every n up to 255 * 255 + 127, which a test checks against the division for each.
constexpr auto kReciprocal = [] {
    std::array<uint64_t, 256> r{};
    // Rounded up, so that exact quotients do not fall just short. For a = 3 the entry is 5592406,
    // and 6 times that, shifted, gives 2; with 5592405 it would give 1. The products pass 32 bits,
    // hence uint64_t.
    for (uint64_t a = 1; a < 256; ++a)
        r[a] = ((uint64_t(1) << 24) + a - 1) / a;
    return r;
}();

inline uint32_t Channel(uint32_t c, uint32_t a) {
    // Adding a / 2 rounds to nearest: c = 50 with a = 100 gives 12800 / 100 = 128. The min keeps a
    // channel larger than its alpha from spilling into the bits of its neighbour.
    return std::min<uint32_t>(255, uint32_t(((c * 255 + a / 2) * kReciprocal[a]) >> 24));
}

inline uint32_t StraightPixel(uint32_t p) {
    const uint32_t a = p >> 24;
    // Opaque pixels are the same in both layouts. Clear ones have no colour to recover and become
    // 0, which also keeps a = 0 away from the table.
    if (a == 0 || a == 255) return a == 0 ? 0 : p;
    return a << 24 | Channel((p >> 16) & 0xff, a) << 16 | Channel((p >> 8) & 0xff, a) << 8 |
           Channel(p & 0xff, a);
}
}  // namespace

uint32_t Straight(uint32_t p) {
    return StraightPixel(p);
}

Pixels RenderCairo(int width, int height, const CairoDraw& draw) {
    Pixels out;
    out.width = std::max(1, width);
    out.height = std::max(1, height);
    out.argb.assign(size_t(out.width) * size_t(out.height), 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out.width, out.height);
    // The pixels are already zeroed, so on failure the caller still gets a clear picture of the
    // full size.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return out;
    }
    cairo_t* cr = cairo_create(surface);
    if (draw) draw(cr, out.width, out.height);
    cairo_destroy(cr);
    // Cairo may hold back drawing; the flush completes it before the memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // In bytes and chosen by cairo, whereas the rows of out are packed at exactly width pixels.
    int stride = cairo_image_surface_get_stride(surface);
    // Cairo keeps premultiplied native-endian ARGB; sprites want straight alpha.
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        uint32_t* to = out.argb.data() + size_t(y) * out.width;
        int x = 0;
        // Most of a picture is wholly opaque or wholly clear, eight pixels at a time.
        for (; x + 8 <= out.width; x += 8) {
            // The AND of eight alphas is 0xff only when each one is, and the OR is 0 only when
            // each one is. Seven opaque pixels and one of 0x80 give 0x80 and 0xff, so that block
            // goes pixel by pixel.
            uint32_t all = ~0u, any = 0;
            for (int i = 0; i < 8; ++i) {
                all &= row[x + i];
                any |= row[x + i];
            }
            // Nothing to write: the output started as zeros.
            if (any >> 24 == 0) continue;
            if (all >> 24 == 0xff) {
                std::memcpy(to + x, row + x, 8 * sizeof(uint32_t));
                continue;
            }
            for (int i = 0; i < 8; ++i)
                to[x + i] = StraightPixel(row[x + i]);
        }
        // The rest of a row whose width is not a multiple of eight: at 20 wide, the last four
        // pixels.
        for (; x < out.width; ++x)
            to[x] = StraightPixel(row[x]);
    }
    cairo_surface_destroy(surface);
    return out;
}

Sprite::Source CairoSource(CairoDraw draw) {
    return [draw = std::move(draw)](int w, int h) { return RenderCairo(w, h, draw); };
}

bool DrawSvg(void* p, const std::string& path, double x, double y, double size) {
    std::string why;
    RsvgHandle* handle = Load(path, &why);
    if (!handle) {
        WarnOnce(path, why);
        return false;
    }
    RsvgRectangle viewport{x, y, size, size};
    GError* error = nullptr;
    bool ok = rsvg_handle_render_document(handle, static_cast<cairo_t*>(p), &viewport, &error);
    if (!ok) {
        WarnOnce(path, error ? error->message : "render failed");
        if (error) g_error_free(error);
    }
    g_object_unref(handle);
    return ok;
}

Sprite::Source SvgSource(std::string path, CairoDraw fallback) {
    return [path = std::move(path), fallback = std::move(fallback)](int w, int h) {
        // The inner w and h are the sizes RenderCairo has raised to at least 1, so the viewport is
        // not empty. Capturing by reference works because RenderCairo runs the callback before it
        // returns.
        return RenderCairo(w, h, [&](void* cr, int w, int h) {
            std::string why;
            RsvgHandle* handle = Load(path, &why);
            bool ok = false;
            if (handle) {
                RsvgRectangle viewport{0, 0, double(w), double(h)};
                GError* error = nullptr;
                ok = rsvg_handle_render_document(handle, static_cast<cairo_t*>(cr), &viewport, &error);
                if (!ok) {
                    why = error ? error->message : "render failed";
                    if (error) g_error_free(error);
                }
                g_object_unref(handle);
            }
            if (ok) return;
            // Reached when either loading or rendering failed, with why set by the step that did.
            WarnOnce(path, why);
            cairo_save(static_cast<cairo_t*>(cr));
            if (fallback) {
                fallback(cr, w, h);
            } else {
                PlainDisc(cr, w, h);
            }
            cairo_restore(static_cast<cairo_t*>(cr));
        });
    };
}

// Reads the file and drops the result, without a warning. A file that passes can still fail when
// rendered.
bool SvgLoadable(const std::string& path) {
    std::string why;
    RsvgHandle* handle = Load(path, &why);
    if (!handle) return false;
    g_object_unref(handle);
    return true;
}

std::string AssetDir() {
    // A variable that is set but empty counts as unset. The last resort, "assets", is relative to
    // the working directory.
    if (const char* env = std::getenv("TUMBLOO_ASSETS"); env && *env) return env;
#ifdef TUMBLOO_ASSET_DIR
    return TUMBLOO_ASSET_DIR;
#else
    return "assets";
#endif
}

namespace {
// Straight alpha back to cairo's premultiplied layout.
cairo_surface_t* ToSurface(const Pixels& px) {
    // The caller must destroy the surface, also when it comes back with an error status.
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, px.width), std::max(1, px.height));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < px.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < px.width; ++x) {
            uint32_t p = px.argb[size_t(y) * px.width + x];
            uint32_t a = p >> 24;
            // Rounding down keeps each channel at or below its alpha, as premultiplied data
            // requires: 200 at alpha 128 becomes 100.
            uint32_t r = ((p >> 16) & 0xff) * a / 255, g = ((p >> 8) & 0xff) * a / 255,
                     b = (p & 0xff) * a / 255;
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    // Tells cairo that its memory was changed directly, so it does not draw from an older cached
    // copy.
    cairo_surface_mark_dirty(s);
    return s;
}
}  // namespace

bool WritePng(const Pixels& pixels, const std::string& path) {
    // ToSurface reads width times height entries, so a shorter array would be read past its end. A
    // 0 x 0 picture passes and is written as one clear pixel.
    if (pixels.argb.size() != size_t(pixels.width) * size_t(pixels.height)) return false;
    cairo_surface_t* s = ToSurface(pixels);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

void DrawPixels(void* p, const Pixels& pixels, double x, double y, double w, double h) {
    if (pixels.width <= 0 || pixels.height <= 0) return;
    auto* cr = static_cast<cairo_t*>(p);
    cairo_surface_t* s = ToSurface(pixels);
    cairo_save(cr);
    // Moved before scaling, so x and y stay in the caller's units. A picture 50 pixels wide drawn
    // at w = 100 is scaled by 2, and scaling first would double the offset as well.
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / pixels.width, h / pixels.height);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

}  // namespace Vector
