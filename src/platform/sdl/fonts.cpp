/*
 * Turns a font name into a path, the path into bytes kept for the whole process, and the bytes
 * into SDL_ttf fonts held in a least-recently-used cache. A hit in FontCache::Get touches neither
 * the disk nor SDL_ttf; a miss goes through all the steps. Each cache's own tables are unlocked,
 * while the file bytes, the warnings given and SDL_ttf's library are shared by all caches behind
 * mutexes.
 */
#include "platform/sdl/fonts.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/log.h"

#ifndef TUMBLOO_ASSET_DIR
#define TUMBLOO_ASSET_DIR "assets"
#endif

namespace {
// Warn about each missing or broken file once, however many sizes are asked for.
bool FirstTime(const std::string& what) {
    static std::mutex mutex;
    static std::set<std::string> seen;
    std::lock_guard lock(mutex);
    // One set serves several kinds of warning, so Get prefixes its paths with "open " to keep them
    // apart from the missing files PathFor reports.
    return seen.insert(what).second;
}

// A font file's bytes, read once per process: every cache and size opens its fonts from memory
// instead of reading the file again in small pieces.
const std::string* FileBytes(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<const std::string>> files;
    std::lock_guard lock(mutex);
    auto it = files.find(path);
    if (it != files.end()) return it->second.get();
    size_t size = 0;
    void* data = SDL_LoadFile(path.c_str(), &size);
    // A failed read is remembered as null too, so a file that appears later is not seen by this
    // process.
    if (!data) return files.emplace(path, nullptr).first->second.get();
    auto bytes = std::make_unique<const std::string>(static_cast<const char*>(data), size);
    SDL_free(data);
    return files.emplace(path, std::move(bytes)).first->second.get();
}
// Every font shares SDL_ttf's one FreeType library, which opens and closes faces one at a time;
// an open font is then used by one thread only (each thread composing texts has its own cache).
std::mutex& FaceMutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

namespace Fonts {

std::string AssetDir() {
    const char* env = std::getenv("TUMBLOO_ASSETS");
    if (env && *env) return env;
    return TUMBLOO_ASSET_DIR;
}

std::string PathFor(const std::string& name) {
    if (name == kFallbackSans) return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (name == kFallbackSansBold) return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    if (name == kFallbackCjk) return "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    const bool bold = name == "bold";
    const std::string file = bold ? "vendor/fredoka/700Bold/Fredoka_700Bold.ttf"
                                  : "vendor/fredoka/500Medium/Fredoka_500Medium.ttf";
    std::filesystem::path path = std::filesystem::path(AssetDir()) / file;
    // With an error code, a failing lookup counts as a missing file instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path.string();
    const std::string fallback = bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                      : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (FirstTime(path.string())) {
        LogWarning("Font " + path.string() + " not found; using " + fallback);
    }
    return fallback;
}

}  // namespace Fonts

struct FontCache::Impl {
    using Key = std::tuple<std::string, int, int>;
    struct Entry {
        Key key;
        TTF_Font* font;
    };
    std::size_t capacity;
    bool ttfReady = false;
    std::list<Entry> lru;  // most recent first
    std::map<Key, std::list<Entry>::iterator> index;
    std::map<std::string, std::string> paths;
};

FontCache::FontCache(std::size_t capacity) : impl_(std::make_unique<Impl>()) {
    // With a capacity of 0, Get would evict and close the very font it is about to return.
    impl_->capacity = std::max<std::size_t>(1, capacity);
    // TTF_Init counts its callers, so each cache can pair it with its own TTF_Quit.
    {
        std::lock_guard lock(FaceMutex());
        impl_->ttfReady = TTF_Init() == 0;
    }
    if (!impl_->ttfReady && FirstTime("TTF_Init")) {
        LogWarning(std::string("SDL_ttf could not start: ") + TTF_GetError());
    }
}

FontCache::~FontCache() {
    std::lock_guard lock(FaceMutex());
    for (auto& e : impl_->lru)
        TTF_CloseFont(e.font);
    // Comes after the fonts are closed, since the last TTF_Quit shuts down the library they depend
    // on.
    if (impl_->ttfReady) TTF_Quit();
}

std::size_t FontCache::size() const {
    return impl_->lru.size();
}

_TTF_Font* FontCache::Get(const std::string& name, int px, int outlinePx) {
    if (!impl_->ttfReady) return nullptr;
    // Clamped before the key is built, so sizes 0 and 1 share one entry.
    px = std::clamp(px, 1, 2048);
    outlinePx = std::clamp(outlinePx, 0, 512);
    Impl::Key key{name, px, outlinePx};
    if (auto it = impl_->index.find(key); it != impl_->index.end()) {
        // Splicing relinks the node without copying it, so the iterator stored in the index stays
        // valid.
        impl_->lru.splice(impl_->lru.begin(), impl_->lru, it->second);
        return it->second->font;
    }
    auto path = impl_->paths.find(name);
    if (path == impl_->paths.end()) path = impl_->paths.emplace(name, Fonts::PathFor(name)).first;
    const std::string* bytes = FileBytes(path->second);
    // Taken only after the file is read, so a slow disk does not hold up other threads' fonts.
    std::unique_lock lock(FaceMutex());
    TTF_Font* font = nullptr;
    // SDL_ttf reads from these bytes for as long as the font is open, which works because
    // FileBytes never drops an entry. The 1 makes it close the stream itself.
    if (bytes)
        font = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, px);
    else
        TTF_SetError("cannot read the file");
    if (!font) {
        // Copied before anything else can overwrite SDL's error text.
        const std::string why = TTF_GetError();
        lock.unlock();
        if (FirstTime("open " + path->second)) {
            LogWarning("Font " + path->second + " could not be opened: " + why);
        }
        return nullptr;
    }
    if (outlinePx > 0) TTF_SetFontOutline(font, outlinePx);
    impl_->lru.push_front({key, font});
    impl_->index[key] = impl_->lru.begin();
    // Evicting closes the font, so a pointer from an earlier Get may die here: with a capacity of
    // 32, the 33rd distinct font closes the one unused longest. The index entry goes first because
    // its key is read from the list node.
    while (impl_->lru.size() > impl_->capacity) {
        TTF_CloseFont(impl_->lru.back().font);
        impl_->index.erase(impl_->lru.back().key);
        impl_->lru.pop_back();
    }
    return font;
}
