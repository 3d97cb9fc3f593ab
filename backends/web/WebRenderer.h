// Draws the engine's DrawList with WebGL 2 into the page's canvas.
//
// The caching and placement rules are the drawing backends' shared ones (platform/drawcache.h),
// so the page shows what the desktop shows: this file uploads bitmaps as textures and draws
// the tinted quads in the list's order, batched while they use the same texture. Textures
// hold straight alpha and blend as such, as the desktop's do. The leading sprites that hold
// still are drawn from a layer (a framebuffer texture) as on the desktop; a layer holding a
// draft is built anew once the draft is painted whole.
// Limits: one GL context, made current before Init; WebGL 2 (GLES 3 through emscripten's -lGL).
// Dependencies: platform/drawcache, the engine's DrawList and Sprites.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <vector>

#include "platform/drawcache.h"
#include "platform/render.h"

namespace tp {

class WebRenderer : private TextureHost {
 public:
  WebRenderer();
  ~WebRenderer() override;
  WebRenderer(const WebRenderer&) = delete;
  WebRenderer& operator=(const WebRenderer&) = delete;

  // Compiles the shaders; false (and one log line) when the context cannot.
  bool Init();
  // Init in two halves: Start hands the shaders to the GPU and returns at once; Ready waits
  // for them (false, with the log, when they do not link). Work done between the two
  // overlaps the GPU's compiling.
  void Start();
  bool Ready();
  // Draws the list over the whole canvas (cleared to the list's clear colour first unless
  // its backdrop covers it).
  void Draw(const DrawList& list, const Sprites& sprites, int canvasW, int canvasH);
  // Below 1: the sprites and texts met from now on are painted as drafts at this fraction of
  // their size (platform/drawcache.h), the first frame's so that it comes soon; 1 paints them
  // whole.
  void PaintDrafts(float fraction) { sprites_.draft = texts_.draft = fraction; }
  // Paints drafts at their own size for about `seconds` (all of them for infinity); true
  // when it painted any, so that the picture on screen is no longer the one drawn next.
  bool Refine(const Sprites& sprites, double seconds);
  size_t Drafts() const { return sprites_.Drafts() + texts_.Drafts(); }

 private:
  TextureHandle Upload(const Bitmap& bitmap) override;
  void Release(TextureHandle texture) override;

  struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
  };
  void Target(int w, int h);  // the pixel size of what is drawn into
  void Use(GLuint texture);
  void Flush();
  void Quad(const QuadCorner c[4], Color tint);
  void DrawCmdAt(const DrawCmd& c, const Sprites& sprites, float sx, float sy);
  void DrawSprite(const DrawCmd& c, const Sprites& sprites, float sx, float sy);
  void DrawText(const DrawCmd& c, float sx, float sy);
  void DrawLine(const DrawCmd& c, float sx, float sy);
  size_t DrawLayer(const DrawList& list, const Sprites& sprites, int w, int h, float sx, float sy);

  GLuint program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
  GLuint vs_ = 0, fs_ = 0;  // between Start and Ready
  GLint scaleLoc_ = -1;
  GLuint layerTexture_ = 0, layerFbo_ = 0;
  int layerW_ = 0, layerH_ = 0;
  LayerRules layerRules_;
  GLuint current_ = 0;
  std::vector<Vertex> batch_;
  float viewW_ = 0, viewH_ = 0;
  uint64_t frame_ = 0;
  SpriteCache sprites_{*this};
  TextCache texts_{*this};
};

}  // namespace tp
