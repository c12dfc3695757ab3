// Run-time vector art: SVG files and cairo drawings turned into Sprite sources. Cairo and librsvg
// stay behind this header so game code never includes them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/sprite.h"

namespace Vector {

// Draws on a cairo context (`cr` is a cairo_t*) over a transparent width x height surface,
// origin top left, one unit per pixel.
using CairoDraw = std::function<void(void* cr, int width, int height)>;

// The straight-alpha pixel of a premultiplied ARGB one (cairo's): each colour times 255 over the
// alpha, rounded to nearest and at most 255; a pixel with no alpha is 0.
uint32_t Straight(uint32_t premultiplied);

// Runs `draw` into straight-alpha pixels.
Pixels RenderCairo(int width, int height, const CairoDraw& draw);
Sprite::Source CairoSource(CairoDraw draw);

// Renders an SVG file into the box (x, y, size, size) of a cairo context, keeping its proportions.
// Returns false (and logs one warning per path) when the file cannot be loaded.
bool DrawSvg(void* cr, const std::string& path, double x, double y, double size);

// The whole SVG scaled to fill the requested size (proportions kept, centred). When the file is
// missing or broken, one warning is logged and `fallback` is drawn instead (a plain disc if empty).
Sprite::Source SvgSource(std::string path, CairoDraw fallback = {});

// Whether librsvg can load the file.
bool SvgLoadable(const std::string& path);

// The asset folder: env TUMBLOO_ASSETS, else the build's TUMBLOO_ASSET_DIR.
std::string AssetDir();

// Writes straight-alpha pixels as a PNG (art previews and tools).
bool WritePng(const Pixels& pixels, const std::string& path);

// Draws straight-alpha pixels onto a cairo context at (x, y), scaled to w x h.
void DrawPixels(void* cr, const Pixels& pixels, double x, double y, double w, double h);

}  // namespace Vector
