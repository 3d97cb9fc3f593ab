// What every drawing backend does the same way, whatever its GPU interface: sprites and
// texts rasterised into bitmaps and kept as textures by size, a layer for the leading
// sprites that hold still, and where each command's quad lands. A backend only uploads a
// bitmap as a texture (TextureHost) and draws textured, tinted quads in the list's order.
//
// Sprites: rasterised by their own painters into textures cached per sprite and shape (width
// to height). A texture is reused while the drawn size stays near it, so scale animations
// stretch it instead of repainting every frame; it is repainted when the size grows past it
// or stays well below it for a while (a resize). A texture repainted at a size a little
// past it (a pop) keeps the one before as a spare, and the two are swapped whenever the
// drawn size comes back to the other: a ball's pops, after its value's first, paint
// nothing. A cache told to paint drafts (a page's first frame, which must come soon) paints a
// sprite met for the first time at a fraction of its size, stretched where it is drawn, and
// paints it at its own size later, a few at a time between frames (Refine): once none is
// left the textures are those it would have painted at once. Only a texture's inked part is
// drawn, and
// a sprite drawn at its texture's size lands on whole pixels: crisp, and a renderer's fast
// unscaled path.
// Texts: rendered white, cached per string and size (quarter pixels), tinted when drawn;
// drafts as sprites' are.
// Lines: anti-aliased quads, a solid core with one pixel fringes fading to clear.
// Layer: leading sprites that stay the same (the backdrop and the column tracks) are worth
// compositing once into a view-sized texture and copying in one go; LayerRules says when.
// Every cache is bounded. Not thread-safe.
// Dependencies: platform/raster (edge bleeding), platform/font, the engine's DrawList.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render.h"

namespace tp {

// A backend's texture, 0 for none.
using TextureHandle = uint64_t;

class TextureHost {
 public:
  virtual ~TextureHost() = default;
  // A texture of the bitmap's straight RGBA pixels, linearly filtered; 0 on failure.
  virtual TextureHandle Upload(const Bitmap& bitmap) = 0;
  virtual void Release(TextureHandle texture) = 0;
};

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};
struct FloatRect {
  float x = 0, y = 0, w = 0, h = 0;
};

// The bounding box of the pixels with any alpha, grown by one pixel for filtering.
PixelRect InkRect(const Bitmap& b);
// Whether a sprite command paints the whole view opaquely where its picture is opaque (the
// backdrop), which makes clearing the view first a wasted full-screen fill.
bool CoversView(const DrawCmd& c, float viewW, float viewH);
// The same sprite drawn the same way.
bool SameSprite(const DrawCmd& a, const DrawCmd& b);

struct SpriteTexture {
  TextureHandle texture = 0;
  int width = 0, height = 0;
  PixelRect ink;  // the part that is not fully transparent; only it is drawn
  bool opaque = false;
  // The texture it had before a repaint at a size a little past it, kept to be swapped back.
  struct Spare {
    TextureHandle texture = 0;
    int width = 0, height = 0;
    PixelRect ink;
    bool opaque = false;
  } spare;
  uint64_t lastFrame = 0;
  // A draft: painted at a fraction of the size it is drawn at, until Refine paints it at
  // wantW x wantH (the size it was last drawn at).
  bool draft = false;
  int wantW = 0, wantH = 0;
  int smallUses = 0;             // consecutive draws well below the texture's size
  float smallW = 0, smallH = 0;  // the largest size asked for during those draws
};

class SpriteCache {
 public:
  explicit SpriteCache(TextureHost& host) : host_(host) {}
  ~SpriteCache() { Clear(); }
  SpriteCache(const SpriteCache&) = delete;
  SpriteCache& operator=(const SpriteCache&) = delete;

  // The texture for the sprite drawn at w x h pixels this frame, painted or repainted as the
  // rules above say; null when the painter or the upload fails.
  SpriteTexture* Get(SpriteId id, const SpriteDef& def, float w, float h, uint64_t frame);
  // Drops the textures least recently used while over the bounds (not this frame's).
  void Evict(uint64_t frame);
  void Clear();
  // Paints drafts at their own size, the most recently drawn first, until `seconds` have
  // gone (one at least, all of them for infinity); returns how many it painted. A draft whose
  // sprite is gone from `sprites` is dropped.
  int Refine(const Sprites& sprites, double seconds);
  size_t Drafts() const { return drafts_; }

  // Below 1: a sprite met for the first time is painted as a draft at this fraction of its
  // size (never below a texel, and not when that saves nothing).
  float draft = 1;
  size_t maxPixels = size_t{24} << 20;
  size_t maxTextures = 512;
  int maxTextureSize = 4096;
  uint64_t rasterised = 0;  // painter runs, over the cache's life
  size_t Textures() const { return textures_; }
  size_t Pixels() const { return pixels_; }

 private:
  // keepSpare: the texture it replaces becomes the spare (the spare before is dropped).
  bool Rasterise(SpriteTexture& e, const SpriteDef& def, int w, int h, bool keepSpare = false);
  // Swaps in the spare when the drawn size suits it; false when there is none or it does not.
  static bool SwapSpare(SpriteTexture& e, float w, float h);
  void Drop(SpriteTexture& e);  // the texture and its spare
  void DropSpare(SpriteTexture& e);
  TextureHost& host_;
  // Ordered maps: the page has std::map's code already, where a hash table brought its own
  // (with Refine's second sort of pairs, 3 KB of the page's download).
  std::map<uint64_t, SpriteTexture> entries_;
  size_t textures_ = 0, pixels_ = 0, drafts_ = 0;
};

struct TextTexture {
  TextureHandle texture = 0;
  int width = 0, height = 0;
  float anchorX = 0, anchorY = 0;
  float px = 0;  // the size it was rendered at
  // A draft: rendered at a fraction of wantPx and stretched, until Refine renders it whole.
  bool draft = false;
  float wantPx = 0;
  TextAlign align = TextAlign::Center;
  float wrapRatio = 0;
};

class TextCache {
 public:
  explicit TextCache(TextureHost& host) : host_(host) {}
  ~TextCache() { Clear(); }
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The text rendered white at px (already rounded, see TextRequest) with its wrap ratio.
  const TextTexture* Get(std::string_view text, float px, TextAlign align, float wrapRatio);
  void Clear();
  // Renders drafts whole, the most recently drawn first, until `seconds` have gone (one at
  // least); returns how many it rendered.
  int Refine(double seconds);
  size_t Drafts() const { return drafts_; }

  // Below 1: a text met for the first time is rendered as a draft at this fraction of its
  // size (not below kDraftPx), stretched where it is drawn.
  float draft = 1;
  static constexpr float kDraftPx = 6;
  size_t maxTextures = 256;
  uint64_t rendered = 0;
  size_t Size() const { return texts_.size(); }

 private:
  using TextList = std::list<std::pair<std::string, TextTexture>>;
  TextureHost& host_;
  TextList texts_;  // most recently used first
  std::map<std::string, TextList::iterator, std::less<>> index_;
  std::string key_;
  size_t drafts_ = 0;
  // Renders the entry's text at px into its texture (none when nothing shows or the upload
  // fails).
  void Render(const std::string& key, TextTexture& t, float px);
};

// Where a sprite command's quad goes in view pixels.
struct SpriteQuad {
  PixelRect src;  // texels of the texture
  FloatRect dst;  // where src lands, before the turn
  Vec2 centre;    // the whole sprite's centre, which the turn is about
  float rotation = 0;
  bool flipX = false, flipY = false;
  bool plain() const { return rotation == 0.f && !flipX && !flipY; }
};
// The drawn size of a sprite command in pixels, false when nothing of it shows (clear,
// empty, too small, or off the view).
bool SpriteSize(const DrawCmd& c, float sx, float sy, float viewW, float viewH, float& w, float& h);
// The quad of a sprite command drawn w x h from its texture; false when its fill shows none.
bool PlaceSprite(const DrawCmd& c, const SpriteTexture& e, float w, float h, float sx, float sy,
                 SpriteQuad& out);

// A corner of a turned, flipped quad: position in view pixels and texture coordinates.
struct QuadCorner {
  float x, y, u, v;
};
// The four corners (top left, top right, bottom right, bottom left before the turn) of the
// quad for a texture of tw x th texels.
void QuadCorners(const SpriteQuad& q, int tw, int th, QuadCorner out[4]);

// The size a text command is rendered at and its wrap ratio; false when it shows nothing.
struct TextRequest {
  float px = 0;         // exact size in pixels
  float cachePx = 0;    // rounded to a quarter pixel
  float wrapRatio = 0;  // wrap width in font sizes, 0 for none
};
bool RequestText(const DrawCmd& c, float sy, TextRequest& out);
// The quad of a rendered text: unscaled on whole pixels unless turned or a draft.
SpriteQuad PlaceText(const DrawCmd& c, const TextTexture& t, const TextRequest& r, float sx,
                     float sy);

// An anti-aliased line as three strips over four rows of two vertices; alpha 0 on the
// fringes. False when it draws nothing.
struct LineVertex {
  float x, y;
  float alpha;  // 0..1, the line colour's alpha times the coverage
};
inline constexpr int kLineIndices[18] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6};
bool LineQuads(const DrawCmd& c, float sx, float sy, LineVertex out[8]);

// When the leading sprites may be drawn from a layer: they must be the same for a few frames
// before one is built, a layer is used while they stay the same, and after one went stale a
// while passes before another is trusted.
class LayerRules {
 public:
  struct Plan {
    size_t count = 0;    // how many leading commands the layer stands for, 0 for none
    bool build = false;  // it must be (re)built from them first
  };
  // sizeFits: the backend's layer texture has the view's size.
  Plan Next(const DrawList& list, bool sizeFits);
  // After the backend built the layer from the list's first count commands.
  void Built(const DrawList& list, size_t count);
  // Forgets the layer and the last frame's leading sprites.
  void Reset();

  static constexpr size_t kMin = 2;     // fewer is not worth a full-view copy
  static constexpr int kStable = 2;     // frames they must hold still first
  static constexpr int kCooldown = 30;  // frames to wait after a layer went stale

 private:
  std::vector<DrawCmd> layer_;     // the leading sprite commands the layer holds
  std::vector<DrawCmd> lastLead_;  // last frame's leading sprite commands
  size_t lastCommon_ = 0;
  int stableFrames_ = 0;
  int cooldown_ = 0;
};

}  // namespace tp
