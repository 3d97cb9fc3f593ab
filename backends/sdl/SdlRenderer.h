// Draws the engine's DrawList with SDL2's SDL_Renderer, into a window or an offscreen target.
//
// The caching and placement rules (sprite and text bitmaps by size, the layer of leading
// sprites, where each quad lands, anti-aliased lines) are the drawing backends' shared ones
// in platform/drawcache.h; this file uploads bitmaps as SDL textures and draws the quads.
// Lines go through SDL_RenderGeometry. On the software renderer, sprites turned or tinted
// the same way frame after frame are baked into textures of their own and then copied
// unscaled, its fastest path. Every cache is bounded.
// Limits: one SDL_Renderer per SdlRenderer; its textures belong to it, so destroy this first.
// Dependencies: SDL2 (2.0.18 or later), platform/drawcache, platform/font, platform/png.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/drawcache.h"
#include "platform/render.h"

namespace tp {

struct SdlRenderStats {
  uint64_t frames = 0;
  uint64_t spritesDrawn = 0;
  uint64_t textsDrawn = 0;
  uint64_t linesDrawn = 0;
  uint64_t spritesRasterised = 0;  // painter runs, over the renderer's life
  uint64_t textsRendered = 0;
  size_t spriteTextures = 0;  // live now
  size_t textTextures = 0;
  size_t texturePixels = 0;  // live sprite texture pixels
  uint64_t layerFrames = 0;  // frames whose leading sprites came from the layer
  uint64_t layerBuilds = 0;
  size_t layerCommands = 0;  // how many leading commands the layer stood for last frame
  uint64_t baked = 0;        // software renderer: turned or tinted pictures baked
};

class SdlRenderer : private TextureHost {
 public:
  explicit SdlRenderer(SDL_Renderer* renderer);  // not owned
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  // Draws the list into the renderer's current target (the window or a target texture)
  // inside `viewport`, clearing the viewport to the list's clear colour first. A list built
  // for another size is scaled to the viewport.
  void Draw(const DrawList& list, const Sprites& sprites, const SDL_Rect& viewport);
  // The same over the whole current target.
  void Draw(const DrawList& list, const Sprites& sprites);

  // Reads the current target's pixels (RGBA, alpha forced opaque); rect null for all of it.
  bool ReadPixels(Bitmap& out, const SDL_Rect* rect = nullptr);
  // Drops every cached texture (say, after the sprite table changed).
  void ClearCache();

  SDL_Renderer* sdl() const { return renderer_; }
  const SdlRenderStats& stats() const { return stats_; }

  // Whether leading sprites that stay the same from frame to frame (the backdrop and the
  // column tracks) are composited once into a layer texture and copied in one go.
  bool useLayer = true;
  // Software renderer: whether sprites turned or tinted the same way frame after frame are
  // baked into textures of their own (see DrawBaked).
  bool bakeInSoftware = true;
  // Cache bounds.
  SpriteCache& spriteCache() { return sprites_; }
  TextCache& textCache() { return texts_; }

 private:
  TextureHandle Upload(const Bitmap& bitmap) override;
  void Release(TextureHandle texture) override;
  static SDL_Texture* Tex(TextureHandle t) { return reinterpret_cast<SDL_Texture*>(t); }

  void DrawCmdAt(const DrawCmd& c, const Sprites& sprites, float sx, float sy);
  void Clear(const DrawList& list, const Sprites& sprites, float sx, float sy);
  // Draws the layer if it holds the list's leading commands, building it once they have
  // held still for a few frames; returns how many commands it stood for.
  size_t DrawLayer(const DrawList& list, const Sprites& sprites, const SDL_Rect& viewport, float sx,
                   float sy);
  bool BuildLayer(const DrawList& list, const Sprites& sprites, const SDL_Rect& viewport,
                  size_t count, float sx, float sy);
  void DrawSprite(const DrawCmd& c, const Sprites& sprites, float sx, float sy);
  bool OpaqueSprite(const DrawCmd& c, const Sprites& sprites, float sx, float sy);
  void DrawLine(const DrawCmd& c, float sx, float sy);
  void DrawText(const DrawCmd& c, float sx, float sy);
  void DrawQuad(const SpriteTexture& e, const SpriteQuad& q, Color color, float offsetX = 0,
                float offsetY = 0);
  // Software renderer only: a sprite drawn turned or tinted the same way frame after frame
  // is baked so into a texture of its own and then copied unscaled, its fastest path.
  struct Baked {
    SDL_Texture* texture = nullptr;
    SDL_Texture* source = nullptr;
    int w = 0, h = 0;
    float offsetX = 0, offsetY = 0;  // top left relative to the sprite's centre
    uint64_t lastFrame = 0;
    int streak = 0;  // frames in a row it was asked for, while not baked
  };
  bool DrawBaked(const SpriteTexture& e, const DrawCmd& c, const SpriteQuad& q);
  bool BakeOne(Baked& b, const SpriteTexture& e, const DrawCmd& c, const SpriteQuad& q);
  void DropBakedOf(SDL_Texture* texture);
  void EvictBaked();
  static constexpr int kBakeAfter = 3;
  static constexpr uint64_t kBakedKeep = 120;  // frames unused before a baked picture goes
  std::unordered_map<uint64_t, Baked> baked_;

  SDL_Renderer* renderer_;
  float viewW_ = 0, viewH_ = 0;  // the viewport being drawn, for culling
  bool software_ = false;
  SDL_Texture* layer_ = nullptr;
  int layerW_ = 0, layerH_ = 0;
  LayerRules layerRules_;
  uint64_t frame_ = 0;
  SpriteCache sprites_{*this};
  TextCache texts_{*this};
  std::vector<SDL_Vertex> vertices_;
  SdlRenderStats stats_;
};

// An offscreen picture to draw into, e.g. 1080 x 1920 for benchmarks and screenshots.
// Works with any SDL_Renderer that supports target textures, including the software one
// from SDL_CreateSoftwareRenderer, which needs no window or display.
class SdlTarget {
 public:
  SdlTarget(SDL_Renderer* renderer, int width, int height);
  ~SdlTarget();
  SdlTarget(const SdlTarget&) = delete;
  SdlTarget& operator=(const SdlTarget&) = delete;

  bool Ok() const { return texture_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  SDL_Texture* texture() const { return texture_; }
  // Makes this the renderer's target; Unbind goes back to the window (or the surface).
  bool Bind();
  void Unbind();
  // Draws the list into the whole target.
  void Draw(SdlRenderer& renderer, const DrawList& list, const Sprites& sprites);
  // Reads the target's pixels (binds it for the read and unbinds after).
  bool Read(Bitmap& out);

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int width_, height_;
};

// A renderer without a visible window, for benchmarks and screenshots, drawing into an
// SdlTarget. Auto: a hidden window's accelerated renderer (with SDL's "offscreen" video
// driver when there is no display), falling back to software; Software: SDL's software
// renderer on a memory surface, which needs no video at all.
class SdlHeadless {
 public:
  enum class Kind { Auto, Software };
  explicit SdlHeadless(int width = 1080, int height = 1920, Kind kind = Kind::Auto);
  ~SdlHeadless();
  SdlHeadless(const SdlHeadless&) = delete;
  SdlHeadless& operator=(const SdlHeadless&) = delete;

  bool Ok() const { return target_ != nullptr && target_->Ok(); }
  const char* RendererName() const;
  SDL_Renderer* renderer() const { return renderer_; }
  SdlRenderer& drawer() { return *drawer_; }
  SdlTarget& target() { return *target_; }
  // Draws the list into the target and hands every command to the driver (a Read then
  // waits for the picture itself).
  void Draw(const DrawList& list, const Sprites& sprites);
  bool Read(Bitmap& out) { return Ok() && target_->Read(out); }

 private:
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlRenderer> drawer_;
  std::unique_ptr<SdlTarget> target_;
};

// Writes an RGBA bitmap as PNG; false (and one log line) on failure.
bool SavePng(const std::string& path, const Bitmap& bitmap);

}  // namespace tp
