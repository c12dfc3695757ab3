// Font files by name, and TTF fonts opened per name and pixel size.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct _TTF_Font;  // SDL_ttf's font; opaque so callers need no SDL headers

namespace Fonts {
// TUMBLOO_ASSETS when set, else the folder the build was configured with.
std::string AssetDir();
// System fonts for the letters the game's own font does not have (names in other scripts): Latin,
// Greek, Cyrillic, Arabic and more, and Chinese, Japanese and Korean.
inline constexpr const char* kFallbackSans = "fallback-sans";
inline constexpr const char* kFallbackSansBold = "fallback-sans-bold";
inline constexpr const char* kFallbackCjk = "fallback-cjk";
// The TTF file for "main" or "bold" (other names get "main", but for the fallbacks above); a system
// font when the asset is missing, with one warning per missing file.
std::string PathFor(const std::string& name);
}  // namespace Fonts

class FontCache {
  public:
    explicit FontCache(std::size_t capacity = 32);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // Opened once per (name, size, outline) and kept while recently used; null when no file opens
    // (logged once per file). The file for a name is resolved on its first use.
    _TTF_Font* Get(const std::string& name, int px, int outlinePx = 0);
    std::size_t size() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
