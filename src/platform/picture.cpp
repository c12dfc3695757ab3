/*
 * Converts pictures between PNG bytes, Pixels and sprites, using cairo for the PNG work and the
 * scaling. Pixels hold straight alpha while cairo's ARGB32 is premultiplied, so ToSurface converts
 * on the way in and FromSurface on the way out. Decoding and encoding report failure with an empty
 * optional and a reason in error, which may be null. Scaling reports no error and falls back to a
 * transparent picture.
 */
#include "platform/picture.h"

#include <cairo.h>

#include <cstring>
#include <memory>

namespace Picture {
namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow an
// int. The bytes 00 00 01 00 give 256.
uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

struct Reader {
    const std::string& bytes;
    size_t at = 0;
};

// Hands over the full length or fails, so a truncated PNG ends in a cairo error. at never passes
// the end of bytes, which keeps the subtraction from wrapping.
cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Straight 0xAARRGGBB into cairo's premultiplied ARGB32 (or RGB24, alpha ignored).
Surface ToSurface(const Pixels& p, cairo_format_t format) {
    // On failure cairo returns a surface in an error state, not null, so callers check its status
    // before using it.
    Surface s(cairo_image_surface_create(format, p.width, p.height), cairo_surface_destroy);
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_flush(s.get());
    unsigned char* base = cairo_image_surface_get_data(s.get());
    int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < p.height; ++y) {
        // Rows are found by stride, in bytes, because cairo may pad them beyond the picture's
        // width.
        auto* row = reinterpret_cast<uint32_t*>(base + size_t(y) * stride);
        for (int x = 0; x < p.width; ++x) {
            uint32_t c = p.argb[size_t(y) * p.width + x];
            uint32_t a = c >> 24;
            if (format == CAIRO_FORMAT_RGB24) {
                row[x] = 0xff000000u | (c & 0xffffffu);
                continue;
            }
            // Multiplies by alpha with rounding: 200 at alpha 128 becomes (25600 + 127) / 255 =
            // 100. The result is never above the alpha, as cairo requires.
            auto pm = [a](uint32_t v) { return (v * a + 127) / 255; };
            row[x] = (a << 24) | (pm((c >> 16) & 0xff) << 16) | (pm((c >> 8) & 0xff) << 8) | pm(c & 0xff);
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

// Reads 32-bit pixels, so the surface must be ARGB32 or RGB24; DecodePng redraws other formats
// first.
Pixels FromSurface(cairo_surface_t* s) {
    cairo_surface_flush(s);
    Pixels p;
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    p.argb.resize(size_t(p.width) * p.height);
    const unsigned char* base = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    bool opaque = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24;
    for (int y = 0; y < p.height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(base + size_t(y) * stride);
        for (int x = 0; x < p.width; ++x) {
            uint32_t c = row[x];
            uint32_t a = opaque ? 255 : c >> 24;
            // Undoes the premultiplying, with some loss: the 100 made from 200 at alpha 128 comes
            // back as (25500 + 64) / 128 = 199. At alpha 0 the colour is gone and reads as 0.
            auto un = [a](uint32_t v) { return a ? (v * 255 + a / 2) / a : 0; };
            p.argb[size_t(y) * p.width + x] =
                (a << 24) | (un((c >> 16) & 0xff) << 16) | (un((c >> 8) & 0xff) << 8) | un(c & 0xff);
        }
    }
    return p;
}

}  // namespace

std::optional<Pixels> DecodePng(const std::string& bytes, std::string* error, int maxSide) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The signature, then the IHDR chunk: length, "IHDR", width, height.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        SetError(error, "not a PNG picture");
        return std::nullopt;
    }
    auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    uint32_t w = BigEndian32(b + 16), h = BigEndian32(b + 20);
    // The size is judged from the header alone, before cairo allocates memory for the whole
    // picture. It also means that w and h fit an int further down.
    if (w == 0 || h == 0 || w > uint32_t(maxSide) || h > uint32_t(maxSide)) {
        SetError(error, "a PNG of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is refused");
        return std::nullopt;
    }
    Reader r{bytes};
    Surface s(cairo_image_surface_create_from_png_stream(Read, &r), cairo_surface_destroy);
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
        SetError(error, std::string("damaged PNG picture: ") +
                            cairo_status_to_string(cairo_surface_status(s.get())));
        return std::nullopt;
    }
    if (cairo_image_surface_get_format(s.get()) != CAIRO_FORMAT_ARGB32 &&
        cairo_image_surface_get_format(s.get()) != CAIRO_FORMAT_RGB24) {
        // Grey or 16-bit PNGs come as other formats: draw them into ARGB32.
        Surface argb(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h)), cairo_surface_destroy);
        cairo_t* cr = cairo_create(argb.get());
        cairo_set_source_surface(cr, s.get(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        return FromSurface(argb.get());
    }
    return FromSurface(s.get());
}

// The pixel count must match the sides exactly, since ToSurface indexes by them. Alpha is dropped,
// not blended: 0x80ff0000 is written as solid red.
std::optional<std::string> EncodePng(const Pixels& pixels, std::string* error) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.argb.size() != size_t(pixels.width) * pixels.height) {
        SetError(error, "no picture to encode");
        return std::nullopt;
    }
    Surface s = ToSurface(pixels, CAIRO_FORMAT_RGB24);
    std::string out;
    cairo_status_t st = cairo_surface_status(s.get());
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_write_to_png_stream(s.get(), Write, &out);
    if (st != CAIRO_STATUS_SUCCESS) {
        SetError(error, std::string("cannot encode the picture: ") + cairo_status_to_string(st));
        return std::nullopt;
    }
    return out;
}

// For positive sides the result has the size asked for, fully transparent if the source is empty
// or cairo fails. Zero or negative sides give an empty Pixels, and an unchanged size returns a
// copy without the rounding of a trip through cairo.
Pixels Scaled(const Pixels& pixels, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    if (width == pixels.width && height == pixels.height) return pixels;
    Pixels none;
    none.width = width;
    none.height = height;
    none.argb.assign(size_t(width) * height, 0);
    if (pixels.width <= 0 || pixels.height <= 0) return none;
    Surface src = ToSurface(pixels, CAIRO_FORMAT_ARGB32);
    Surface dst(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
    if (cairo_surface_status(src.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(dst.get()) != CAIRO_STATUS_SUCCESS)
        return none;
    cairo_t* cr = cairo_create(dst.get());
    // The scale has to be set before the source, because cairo fixes the source's placement by the
    // transformation in force at that moment. Going from 64 to 32 pixels wide gives 0.5.
    cairo_scale(cr, double(width) / pixels.width, double(height) / pixels.height);
    cairo_set_source_surface(cr, src.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Samples past the border repeat the edge pixels; otherwise they would be transparent and the
    // edges would fade.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return FromSurface(dst.get());
}

// The callback shares ownership of the original pixels, so they live as long as it does. Each size
// is scaled from the original and not from an earlier result, so quality isn't lost step by step.
SpriteRef ToSprite(std::string name, Pixels pixels, Vec2 nativeSize) {
    auto shared = std::make_shared<const Pixels>(std::move(pixels));
    return MakeSprite(std::move(name), nativeSize, [shared](int w, int h) { return Scaled(*shared, w, h); });
}

SpriteRef ToSprite(std::string name, Pixels pixels) {
    // The size is read before pixels is moved from in the call below.
    Vec2 size{float(pixels.width), float(pixels.height)};
    return ToSprite(std::move(name), std::move(pixels), size);
}

}  // namespace Picture
