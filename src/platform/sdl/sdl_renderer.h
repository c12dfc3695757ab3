// The SDL back end for DrawList: on a window's renderer, or on an offscreen software surface
// that needs no display (screenshots, benchmarks, tests).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/sprite.h"

class SdlWindow;

// Texture cache sizes; the least recently drawn go first.
struct SdlRendererLimits {
    std::size_t spriteTextures = 512;
    std::size_t textTextures = 256;
    // Threads a frame composes its new texts on (1: the frame's own thread only).
    std::size_t composeThreads = 4;
};

class SdlRenderer : public Renderer {
  public:
    using Limits = SdlRendererLimits;

    // Software renderer on a surface sized by each list's view (no SDL video needed).
    static std::unique_ptr<SdlRenderer> CreateSoftware(std::string* error, Limits limits = {});
    // Accelerated renderer with vsync on an open window (falls back to any renderer it offers).
    static std::unique_ptr<SdlRenderer> CreateForWindow(SdlWindow& window, std::string* error,
                                                        Limits limits = {});
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void Prepare(const std::vector<PictureToPrepare>& pictures, float scale) override;
    void PrepareTexts(const std::vector<TextToPrepare>& texts, float scale) override;
    // Blocks until the pictures and texts asked for so far are made (tests and tools; never the
    // frame).
    void WaitPrepared();
    void Present(const DrawList& list) override;
    bool SavePng(const DrawList& list, const std::string& path, std::string* error) override;
    bool Capture(const DrawList& list, Pixels* out, std::string* error) override {
        return RenderToPixels(list, out, error);
    }
    // Draws the list offscreen at view.screenW x screenH times `pixelScale` (sharp high-resolution
    // shots, drawn as on a high-DPI window) and reads the result back.
    bool RenderToPixels(const DrawList& list, Pixels* out, std::string* error = nullptr,
                        float pixelScale = 1);

    // Composes texts on the calling thread, at `scale` window pixels per canvas unit, into what
    // every renderer shares: a renderer made later draws them without composing them. Any thread,
    // also before SDL's video starts.
    static void ComposeTexts(const std::vector<TextToPrepare>& texts, float scale);
    // Tests: lets go of the composed texts every renderer shares, so the next frames compose them.
    static void ForgetComposedTexts();
    // Tests: whether a renderer has composed the text of `command` (a text command of a list drawn
    // at its own size), so a frame drawing it composes nothing.
    static bool TextComposed(const DrawCommand& command);

    // Textures currently cached on the main target (sprites, texts).
    std::size_t cachedSpriteTextures() const;
    std::size_t cachedTextTextures() const;

  private:
    struct Impl;
    explicit SdlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
