// Drawing a DrawList with SDL_Renderer; see SdlRenderer.h.
#include "backends/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/font.h"
#include "platform/raster.h"

// The single-header library is not written for our warning set; keep its noise out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace tp {

namespace {

// A texture may serve sizes up to this much larger than itself before it is repainted...
constexpr float kGrowSlack = 1.08f;
// ...and when it is, it is painted this much larger, so a growing pop repaints a few times
// rather than every frame.
constexpr float kGrowAhead = 1.2f;
// Draws below this fraction of a texture's size count as "small"; after this many in a row
// the texture is repainted at the size actually used (a window made smaller).
constexpr float kShrinkBelow = 0.8f;
constexpr int kShrinkAfter = 45;

Uint8 ToByte(float v) {
  return static_cast<Uint8>(Clamp01(v) * 255.f + 0.5f);
}

uint64_t SpriteKey(SpriteId id, float w, float h) {
  // Width-to-height ratios in steps of about 4%: a panel stretched to another shape gets its own
  // texture with undistorted corners.
  const int shape = static_cast<int>(std::lround(std::log2(w / h) * 16.f));
  return (static_cast<uint64_t>(static_cast<uint32_t>(id)) << 32) |
         static_cast<uint32_t>(shape + (1 << 20));
}

// Text is rendered at its size to a quarter pixel, so that it is drawn unscaled.
float TextSize(float px) {
  return std::round(px * 4.f) / 4.f;
}

// The bounding box of the pixels with any alpha, grown by one pixel for filtering.
SDL_Rect InkRect(const Bitmap& b) {
  int x0 = b.width, y0 = b.height, x1 = -1, y1 = -1;
  for (int y = 0; y < b.height; ++y) {
    const uint8_t* row = &b.pixels[static_cast<size_t>(y) * b.width * 4];
    for (int x = 0; x < b.width; ++x)
      if (row[x * 4 + 3]) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = y;
      }
  }
  if (x1 < 0) return {0, 0, 0, 0};
  x0 = std::max(0, x0 - 1);
  y0 = std::max(0, y0 - 1);
  x1 = std::min(b.width - 1, x1 + 1);
  y1 = std::min(b.height - 1, y1 + 1);
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Whether a sprite command paints the whole viewport opaquely (the backdrop), which makes
// clearing it first a wasted full-screen fill.
bool CoversView(const DrawCmd& c, float viewW, float viewH) {
  return c.kind == DrawCmd::Kind::Sprite && c.rotation == 0.f && c.fill >= 1.f &&
         c.color.a >= 1.f && c.x - c.w * 0.5f <= 0.5f && c.y - c.h * 0.5f <= 0.5f &&
         c.x + c.w * 0.5f >= viewW - 0.5f && c.y + c.h * 0.5f >= viewH - 0.5f;
}

// Textures are ARGB8888: every renderer takes it natively and the software renderer's
// blend and modulate blitters run fastest on it.
SDL_Texture* MakeTexture(SDL_Renderer* r, const Bitmap& b) {
  SDL_Texture* t =
      SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, b.width, b.height);
  if (!t) return nullptr;
  std::vector<Uint32> argb(static_cast<size_t>(b.width) * b.height);
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint8_t* p = &b.pixels[i * 4];
    argb[i] = (Uint32{p[3]} << 24) | (Uint32{p[0]} << 16) | (Uint32{p[1]} << 8) | p[2];
  }
  SDL_UpdateTexture(t, nullptr, argb.data(), b.width * 4);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_RendererInfo info;
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) {
    if (info.max_texture_width > 0)
      maxTextureSize_ = std::min(info.max_texture_width, info.max_texture_height);
    software_ =
        (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::string_view(info.name) == "software";
  }
}

SdlRenderer::~SdlRenderer() {
  ClearCache();
}

void SdlRenderer::ClearCache() {
  for (auto& [key, e] : sprites_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  sprites_.clear();
  for (auto& [key, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  texts_.clear();
  textIndex_.clear();
  if (layer_.texture) SDL_DestroyTexture(layer_.texture);
  layer_ = {};
  for (auto& [key, b] : baked_)
    if (b.texture) SDL_DestroyTexture(b.texture);
  baked_.clear();
  lastLead_.clear();
  stats_.spriteTextures = stats_.textTextures = stats_.texturePixels = 0;
}

void SdlRenderer::Draw(const DrawList& list, const Sprites& sprites) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  Draw(list, sprites, SDL_Rect{0, 0, w, h});
}

void SdlRenderer::Draw(const DrawList& list, const Sprites& sprites, const SDL_Rect& viewport) {
  ++frame_;
  ++stats_.frames;
  viewW_ = static_cast<float>(viewport.w);
  viewH_ = static_cast<float>(viewport.h);
  SDL_RenderSetViewport(renderer_, &viewport);
  const float sx =
      list.width > 0 ? static_cast<float>(viewport.w) / static_cast<float>(list.width) : 1.f;
  const float sy =
      list.height > 0 ? static_cast<float>(viewport.h) / static_cast<float>(list.height) : 1.f;
  const size_t first = DrawLayer(list, sprites, viewport, sx, sy);
  stats_.layerCommands = first;
  if (first == 0) Clear(list, sprites, sx, sy);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  for (size_t i = first; i < list.cmds.size(); ++i) DrawCmdAt(list.cmds[i], sprites, sx, sy);
  EvictSprites();
  if (frame_ % 60 == 0) EvictBaked();
}

void SdlRenderer::DrawCmdAt(const DrawCmd& c, const Sprites& sprites, float sx, float sy) {
  switch (c.kind) {
    case DrawCmd::Kind::Sprite:
      DrawSprite(c, sprites, sx, sy);
      break;
    case DrawCmd::Kind::Line:
      DrawLine(c, sx, sy);
      break;
    case DrawCmd::Kind::Text:
      DrawText(c, sx, sy);
      break;
  }
}

void SdlRenderer::Clear(const DrawList& list, const Sprites& sprites, float sx, float sy) {
  const bool backdrop = !list.cmds.empty() &&
                        CoversView(list.cmds.front(), static_cast<float>(list.width),
                                   static_cast<float>(list.height)) &&
                        OpaqueSprite(list.cmds.front(), sprites, sx, sy);
  if (backdrop) return;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, ToByte(list.clear.r), ToByte(list.clear.g),
                         ToByte(list.clear.b), 255);
  SDL_RenderFillRect(renderer_, nullptr);
}

namespace {

bool SameSprite(const DrawCmd& a, const DrawCmd& b) {
  return a.kind == DrawCmd::Kind::Sprite && b.kind == DrawCmd::Kind::Sprite &&
         a.sprite == b.sprite && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h &&
         a.rotation == b.rotation && a.fill == b.fill && a.color == b.color;
}

}  // namespace

size_t SdlRenderer::DrawLayer(const DrawList& list, const Sprites& sprites,
                              const SDL_Rect& viewport, float sx, float sy) {
  if (!useLayer || !SDL_RenderTargetSupported(renderer_)) return 0;
  // The leading sprites that are the same as last frame's.
  size_t common = 0;
  while (common < list.cmds.size() && common < lastLead_.size() &&
         SameSprite(list.cmds[common], lastLead_[common]))
    ++common;
  stableFrames_ = (common >= kLayerMin && common == lastCommon_) ? stableFrames_ + 1 : 0;
  lastCommon_ = common;
  lastLead_.clear();
  for (const DrawCmd& c : list.cmds) {
    if (c.kind != DrawCmd::Kind::Sprite) break;
    lastLead_.push_back(c);
  }
  if (cooldown_ > 0) --cooldown_;

  const bool sizeFits = layer_.texture && layer_.w == viewport.w && layer_.h == viewport.h;
  bool holds = sizeFits && !layer_.cmds.empty() && layer_.cmds.size() <= list.cmds.size();
  for (size_t i = 0; holds && i < layer_.cmds.size(); ++i)
    holds = SameSprite(layer_.cmds[i], list.cmds[i]);
  if (!holds && !layer_.cmds.empty()) {
    layer_.cmds.clear();  // it went stale: wait a while before trusting a new one
    cooldown_ = kLayerCooldown;
  }
  if (!holds) {
    if (common < kLayerMin || stableFrames_ < kLayerStable || cooldown_ > 0) return 0;
    if (!BuildLayer(list, sprites, viewport, common, sx, sy)) return 0;
  }
  SDL_SetTextureBlendMode(layer_.texture, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(renderer_, layer_.texture, nullptr, nullptr);
  ++stats_.layerFrames;
  return layer_.cmds.size();
}

bool SdlRenderer::BuildLayer(const DrawList& list, const Sprites& sprites, const SDL_Rect& viewport,
                             size_t count, float sx, float sy) {
  if (!layer_.texture || layer_.w != viewport.w || layer_.h != viewport.h) {
    if (layer_.texture) SDL_DestroyTexture(layer_.texture);
    layer_.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, viewport.w, viewport.h);
    layer_.w = viewport.w;
    layer_.h = viewport.h;
    if (!layer_.texture) {
      useLayer = false;  // this renderer cannot; draw everything every frame
      return false;
    }
    SDL_SetTextureScaleMode(layer_.texture, SDL_ScaleModeNearest);
  }
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  if (SDL_SetRenderTarget(renderer_, layer_.texture) != 0) return false;
  SDL_RenderSetViewport(renderer_, nullptr);
  Clear(list, sprites, sx, sy);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  for (size_t i = 0; i < count; ++i) DrawSprite(list.cmds[i], sprites, sx, sy);
  SDL_SetRenderTarget(renderer_, previous);
  SDL_RenderSetViewport(renderer_, &viewport);
  layer_.cmds.assign(list.cmds.begin(), list.cmds.begin() + static_cast<ptrdiff_t>(count));
  ++stats_.layerBuilds;
  return true;
}

bool SdlRenderer::OpaqueSprite(const DrawCmd& c, const Sprites& sprites, float sx, float sy) {
  const SpriteDef* def = sprites.Get(c.sprite);
  if (!def || !def->paint) return false;
  SpriteTexture* e = SpriteFor(c.sprite, *def, std::fabs(c.w * sx), std::fabs(c.h * sy));
  return e && e->texture && e->opaque;
}

void SdlRenderer::DrawSprite(const DrawCmd& c, const Sprites& sprites, float sx, float sy) {
  if (c.color.a <= 0.f || c.fill <= 0.f) return;
  const SpriteDef* def = sprites.Get(c.sprite);
  if (!def || !def->paint) return;
  const float w = std::fabs(c.w * sx), h = std::fabs(c.h * sy);
  if (w < 0.5f || h < 0.5f) return;
  // Off the view (a bubble drifting in from below): the half diagonal bounds any turn.
  const float reach = c.rotation == 0.f ? 0.f : 0.5f * std::sqrt(w * w + h * h);
  const float rx = std::max(w * 0.5f, reach), ry = std::max(h * 0.5f, reach);
  if (c.x * sx + rx < 0.f || c.y * sy + ry < 0.f || c.x * sx - rx > viewW_ ||
      c.y * sy - ry > viewH_)
    return;
  SpriteTexture* e = SpriteFor(c.sprite, *def, w, h);
  if (!e || !e->texture || e->ink.w <= 0) return;
  // Where the whole sprite goes; at its texture's size it lands on whole pixels.
  const float cx = c.x * sx, cy = c.y * sy;
  SDL_FRect full{cx - w * 0.5f, cy - h * 0.5f, w, h};
  if (c.rotation == 0.f && std::fabs(w - static_cast<float>(e->width)) < 1.f &&
      std::fabs(h - static_cast<float>(e->height)) < 1.f) {
    full = {std::round(full.x), std::round(full.y), static_cast<float>(e->width),
            static_cast<float>(e->height)};
  }
  // Only the inked part, and of that only what the fill shows.
  SDL_Rect src = e->ink;
  if (c.fill < 1.f) {
    const int shownTo = static_cast<int>(std::lround(static_cast<float>(e->width) * c.fill));
    src.w = std::min(src.w, shownTo - src.x);
    if (src.w <= 0) return;
  }
  const bool flipX = c.w < 0, flipY = c.h < 0;
  const float kx = full.w / static_cast<float>(e->width),
              ky = full.h / static_cast<float>(e->height);
  const float left =
      flipX ? static_cast<float>(e->width - src.x - src.w) : static_cast<float>(src.x);
  const float top =
      flipY ? static_cast<float>(e->height - src.y - src.h) : static_cast<float>(src.y);
  const SDL_FRect dst{full.x + left * kx, full.y + top * ky, static_cast<float>(src.w) * kx,
                      static_cast<float>(src.h) * ky};
  SDL_SetTextureColorMod(e->texture, ToByte(c.color.r), ToByte(c.color.g), ToByte(c.color.b));
  SDL_SetTextureAlphaMod(e->texture, ToByte(c.color.a));
  // An opaque picture drawn opaque needs no blending, which matters most for the backdrop.
  SDL_SetTextureBlendMode(e->texture,
                          e->opaque && c.color.a >= 1.f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  const bool plain = c.rotation == 0.f && flip == 0;
  const bool tinted = c.color.r < 1.f || c.color.g < 1.f || c.color.b < 1.f || c.color.a < 1.f;
  // The software renderer is slow at anything but plain copies (it turns a whole copy of the
  // surface for every rotated draw); a picture turned or tinted the same way frame after
  // frame is baked once, and otherwise a textured quad still beats its turning.
  const bool baked = software_ && bakeInSoftware && c.fill >= 1.f && (tinted || !plain) &&
                     DrawBaked(*e, c, src, dst, {cx, cy}, flipX, flipY);
  if (!baked) {
    if (plain) {
      SDL_RenderCopyF(renderer_, e->texture, &src, &dst);
    } else if (software_) {
      DrawQuad(*e, src, dst, {cx, cy}, c.rotation, flipX, flipY, c.color);
    } else {
      const SDL_FPoint centre{cx - dst.x, cy - dst.y};  // the whole sprite's, even when cropped
      SDL_RenderCopyExF(renderer_, e->texture, &src, &dst, c.rotation, &centre,
                        static_cast<SDL_RendererFlip>(flip));
    }
  }
  ++stats_.spritesDrawn;
}

void SdlRenderer::DrawQuad(const SpriteTexture& e, const SDL_Rect& src, const SDL_FRect& dst,
                           SDL_FPoint centre, float degrees, bool flipX, bool flipY, Color color) {
  const float a = degrees * 3.14159265f / 180.f;
  const float cs = std::cos(a), sn = std::sin(a);  // clockwise on screen, y down
  const float tw = static_cast<float>(e.width), th = static_cast<float>(e.height);
  float u0 = static_cast<float>(src.x) / tw, u1 = static_cast<float>(src.x + src.w) / tw;
  float v0 = static_cast<float>(src.y) / th, v1 = static_cast<float>(src.y + src.h) / th;
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(v0, v1);
  const SDL_Color tint{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
  const float xs[4] = {dst.x, dst.x + dst.w, dst.x + dst.w, dst.x};
  const float ys[4] = {dst.y, dst.y, dst.y + dst.h, dst.y + dst.h};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  SDL_Vertex quad[4];
  for (int k = 0; k < 4; ++k) {
    const float dx = xs[k] - centre.x, dy = ys[k] - centre.y;
    quad[k] = {{centre.x + dx * cs - dy * sn, centre.y + dx * sn + dy * cs}, tint, {us[k], vs[k]}};
  }
  static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
  SDL_SetTextureColorMod(e.texture, 255, 255, 255);  // the vertices carry the tint
  SDL_SetTextureAlphaMod(e.texture, 255);
  SDL_RenderGeometry(renderer_, e.texture, quad, 4, kIndices, 6);
}

bool SdlRenderer::DrawBaked(const SpriteTexture& e, const DrawCmd& c, const SDL_Rect& src,
                            const SDL_FRect& dst, SDL_FPoint centre, bool flipX, bool flipY) {
  // One baked picture per texture, size, turn (tenths of a degree) and tint. Positions are
  // left out, so a drifting bubble keeps its picture; it lands on whole pixels.
  const Uint8 tint[4] = {ToByte(c.color.r), ToByte(c.color.g), ToByte(c.color.b),
                         ToByte(c.color.a)};
  uint64_t key = reinterpret_cast<uintptr_t>(e.texture);
  for (const uint64_t part :
       {static_cast<uint64_t>(std::lround(dst.w * 4.f)),
        static_cast<uint64_t>(std::lround(dst.h * 4.f)),
        static_cast<uint64_t>(std::lround(c.rotation * 10.f) & 0xffff),
        static_cast<uint64_t>(tint[0]) << 24 | tint[1] << 16 | tint[2] << 8 | tint[3],
        static_cast<uint64_t>(flipX) << 1 | static_cast<uint64_t>(flipY)})
    key = (key ^ part) * 0x100000001b3ull;
  Baked& b = baked_[key];
  b.source = e.texture;
  // Only a picture asked for several frames running is worth baking: one that turns or
  // fades every frame would be baked and thrown away each time.
  if (!b.texture) {
    b.streak = b.lastFrame + 1 == frame_ ? b.streak + 1 : (b.lastFrame == frame_ ? b.streak : 1);
    b.lastFrame = frame_;
    if (b.streak < kBakeAfter || !BakeOne(b, e, c, src, dst, centre, flipX, flipY)) return false;
  }
  b.lastFrame = frame_;
  const SDL_Rect to{static_cast<int>(std::lround(centre.x + b.offsetX)),
                    static_cast<int>(std::lround(centre.y + b.offsetY)), b.w, b.h};
  SDL_RenderCopy(renderer_, b.texture, nullptr, &to);
  return true;
}

bool SdlRenderer::BakeOne(Baked& b, const SpriteTexture& e, const DrawCmd& c, const SDL_Rect& src,
                          const SDL_FRect& dst, SDL_FPoint centre, bool flipX, bool flipY) {
  // The turned quad's bounds about the sprite's centre, with a pixel to spare.
  const float a = c.rotation * 3.14159265f / 180.f;
  const float cs = std::cos(a), sn = std::sin(a);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const SDL_FPoint p :
       {SDL_FPoint{dst.x, dst.y}, SDL_FPoint{dst.x + dst.w, dst.y},
        SDL_FPoint{dst.x + dst.w, dst.y + dst.h}, SDL_FPoint{dst.x, dst.y + dst.h}}) {
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    const float rx = dx * cs - dy * sn, ry = dx * sn + dy * cs;
    x0 = std::min(x0, rx), x1 = std::max(x1, rx), y0 = std::min(y0, ry), y1 = std::max(y1, ry);
  }
  const int w = static_cast<int>(std::ceil(x1 - x0)) + 2,
            h = static_cast<int>(std::ceil(y1 - y0)) + 2;
  if (w > maxTextureSize_ || h > maxTextureSize_) return false;
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!t) return false;
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  SDL_Rect previousViewport;
  SDL_RenderGetViewport(renderer_, &previousViewport);
  if (SDL_SetRenderTarget(renderer_, t) != 0) {
    SDL_DestroyTexture(t);
    return false;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  // Copied, not blended: the baked pixels keep straight alpha, tint and all.
  SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_NONE);
  const SDL_FPoint at{std::floor(x0) - 1.f, std::floor(y0) - 1.f};  // bake origin from centre
  const SDL_FRect local{dst.x - centre.x - at.x, dst.y - centre.y - at.y, dst.w, dst.h};
  DrawQuad(e, src, local, {-at.x, -at.y}, c.rotation, flipX, flipY, c.color);
  SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
  SDL_SetRenderTarget(renderer_, previous);
  SDL_RenderSetViewport(renderer_, &previousViewport);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  b.texture = t;
  b.w = w;
  b.h = h;
  b.offsetX = at.x;
  b.offsetY = at.y;
  ++stats_.baked;
  return true;
}

void SdlRenderer::DropBakedOf(SDL_Texture* texture) {
  for (auto it = baked_.begin(); it != baked_.end();) {
    if (it->second.source == texture) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = baked_.erase(it);
    } else {
      ++it;
    }
  }
}

void SdlRenderer::EvictBaked() {
  for (auto it = baked_.begin(); it != baked_.end();) {
    if (frame_ - it->second.lastFrame > kBakedKeep) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = baked_.erase(it);
    } else {
      ++it;
    }
  }
}

SdlRenderer::SpriteTexture* SdlRenderer::SpriteFor(SpriteId id, const SpriteDef& def, float w,
                                                   float h) {
  const uint64_t key = SpriteKey(id, w, h);
  auto [it, fresh] = sprites_.try_emplace(key);
  SpriteTexture& e = it->second;
  e.lastFrame = frame_;
  const auto need = [](float v) { return static_cast<int>(std::ceil(v)); };
  if (fresh || !e.texture) {
    if (!Rasterise(e, def, need(w), need(h))) {
      sprites_.erase(it);
      return nullptr;
    }
    return &e;
  }
  const float tw = static_cast<float>(e.width), th = static_cast<float>(e.height);
  if (w > tw * kGrowSlack || h > th * kGrowSlack) {
    // Far past it (a resize): paint at the size asked; a little past (a pop): paint ahead.
    const float k = (w > tw * 1.5f || h > th * 1.5f) ? 1.f : kGrowAhead;
    Rasterise(e, def, need(w * k), need(h * k));
    return &e;
  }
  if (w < tw * kShrinkBelow && h < th * kShrinkBelow) {
    e.smallW = std::max(e.smallW, w);
    e.smallH = std::max(e.smallH, h);
    if (++e.smallUses >= kShrinkAfter) Rasterise(e, def, need(e.smallW), need(e.smallH));
  } else {
    e.smallUses = 0;
    e.smallW = e.smallH = 0;
  }
  return &e;
}

bool SdlRenderer::Rasterise(SpriteTexture& e, const SpriteDef& def, int w, int h) {
  w = std::clamp(w, 1, maxTextureSize_);
  h = std::clamp(h, 1, maxTextureSize_);
  Bitmap bitmap(w, h);
  def.paint(bitmap);
  if (bitmap.width != w || bitmap.height != h ||
      bitmap.pixels.size() != static_cast<size_t>(w) * h * 4)
    return false;  // a painter must fill the bitmap it was given, not replace it
  raster::BleedEdges(bitmap);
  SDL_Texture* t = MakeTexture(renderer_, bitmap);
  if (!t) return false;
  if (e.texture) {
    DropBakedOf(e.texture);
    SDL_DestroyTexture(e.texture);
    stats_.texturePixels -= static_cast<size_t>(e.width) * e.height;
    --stats_.spriteTextures;
  }
  e.texture = t;
  e.width = w;
  e.height = h;
  e.opaque = raster::IsOpaque(bitmap);
  e.ink = InkRect(bitmap);
  e.smallUses = 0;
  e.smallW = e.smallH = 0;
  stats_.texturePixels += static_cast<size_t>(w) * h;
  ++stats_.spriteTextures;
  ++stats_.spritesRasterised;
  return true;
}

void SdlRenderer::EvictSprites() {
  if (stats_.texturePixels <= maxSpritePixels && sprites_.size() <= maxSpriteTextures) return;
  std::vector<std::pair<uint64_t, uint64_t>> byAge;  // (last frame, key)
  for (const auto& [key, e] : sprites_)
    if (e.lastFrame != frame_) byAge.emplace_back(e.lastFrame, key);
  std::sort(byAge.begin(), byAge.end());
  for (const auto& [age, key] : byAge) {
    if (stats_.texturePixels <= maxSpritePixels && sprites_.size() <= maxSpriteTextures) break;
    auto it = sprites_.find(key);
    DropBakedOf(it->second.texture);
    SDL_DestroyTexture(it->second.texture);
    stats_.texturePixels -= static_cast<size_t>(it->second.width) * it->second.height;
    --stats_.spriteTextures;
    sprites_.erase(it);
  }
}

void SdlRenderer::DrawLine(const DrawCmd& c, float sx, float sy) {
  if (c.color.a <= 0.f || c.lineWidth <= 0.f) return;
  const SDL_FPoint a{c.x * sx, c.y * sy}, b{c.w * sx, c.h * sy};
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len < 1e-3f) return;
  const float width = c.lineWidth * sy;
  // Normal across the line; the solid core is half a pixel narrower each side and a one
  // pixel fringe fades to clear, which anti-aliases the edge.
  const float nx = -dy / len, ny = dx / len;
  const float inner = std::max(0.f, width * 0.5f - 0.5f), outer = width * 0.5f + 0.5f;
  const Uint8 alpha = ToByte(c.color.a * std::min(1.f, width));
  const SDL_Color solid{ToByte(c.color.r), ToByte(c.color.g), ToByte(c.color.b), alpha};
  const SDL_Color clear{solid.r, solid.g, solid.b, 0};
  const float offsets[4] = {-outer, -inner, inner, outer};
  vertices_.clear();
  for (int k = 0; k < 4; ++k) {
    const SDL_Color col = (k == 0 || k == 3) ? clear : solid;
    vertices_.push_back({{a.x + nx * offsets[k], a.y + ny * offsets[k]}, col, {0, 0}});
    vertices_.push_back({{b.x + nx * offsets[k], b.y + ny * offsets[k]}, col, {0, 0}});
  }
  // Strips between offset rows k and k+1: vertices 2k, 2k+1 (row k) and 2k+2, 2k+3.
  static constexpr int kIndices[18] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6};
  SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                     kIndices, 18);
  ++stats_.linesDrawn;
}

void SdlRenderer::DrawText(const DrawCmd& c, float sx, float sy) {
  if (c.color.a <= 0.f || c.text.empty()) return;
  const float px = c.fontPx * sy;
  if (px < 1.f) return;
  // Wrapping depends on the box in font sizes, which a uniform scale does not change.
  const bool wraps = c.text.find(' ') != std::string_view::npos && c.w > 0.f && c.fontPx > 0.f;
  const float wrapRatio = wraps ? std::round(c.w / c.fontPx * 8.f) / 8.f : 0.f;
  const TextTexture* t = TextFor(c.text, TextSize(px), c.align, wrapRatio);
  if (!t || !t->texture) return;
  const float k = px / t->px;
  float ax = c.x * sx;
  if (c.align == TextAlign::Left) ax -= c.w * sx * 0.5f;
  if (c.align == TextAlign::Right) ax += c.w * sx * 0.5f;
  const float ay = c.y * sy;
  SDL_FRect dst{ax - t->anchorX * k, ay - t->anchorY * k, static_cast<float>(t->width) * k,
                static_cast<float>(t->height) * k};
  if (c.rotation == 0.f) {  // unscaled, on whole pixels: crisp
    dst = {std::round(dst.x), std::round(dst.y), static_cast<float>(t->width),
           static_cast<float>(t->height)};
  }
  SDL_SetTextureColorMod(t->texture, ToByte(c.color.r), ToByte(c.color.g), ToByte(c.color.b));
  SDL_SetTextureAlphaMod(t->texture, ToByte(c.color.a));
  if (c.rotation == 0.f) {
    SDL_RenderCopyF(renderer_, t->texture, nullptr, &dst);
  } else {
    const SDL_FPoint centre{c.x * sx - dst.x, ay - dst.y};
    SDL_RenderCopyExF(renderer_, t->texture, nullptr, &dst, c.rotation, &centre, SDL_FLIP_NONE);
  }
  ++stats_.textsDrawn;
}

const SdlRenderer::TextTexture* SdlRenderer::TextFor(std::string_view text, float px,
                                                     TextAlign align, float wrapRatio) {
  keyScratch_.assign(text);
  keyScratch_ += '\x1f';
  keyScratch_ += std::to_string(static_cast<int>(std::lround(px * 64.f)));
  keyScratch_ += static_cast<char>('0' + static_cast<int>(align));
  if (wrapRatio > 0.f) keyScratch_ += std::to_string(static_cast<int>(wrapRatio * 8.f));
  if (auto it = textIndex_.find(keyScratch_); it != textIndex_.end()) {
    texts_.splice(texts_.begin(), texts_, it->second);
    return &it->second->second;
  }
  const TextImage img = Font::Default().Render(text, px, align, wrapRatio * px, 1);
  TextTexture t;
  t.px = px;
  if (img.bitmap.width > 0) {
    t.texture = MakeTexture(renderer_, img.bitmap);
    t.width = img.bitmap.width;
    t.height = img.bitmap.height;
    t.anchorX = img.anchorX;
    t.anchorY = img.anchorY;
  }
  ++stats_.textsRendered;
  texts_.emplace_front(keyScratch_, t);
  textIndex_[keyScratch_] = texts_.begin();
  while (texts_.size() > maxTextTextures) {
    auto& last = texts_.back();
    if (last.second.texture) SDL_DestroyTexture(last.second.texture);
    textIndex_.erase(last.first);
    texts_.pop_back();
  }
  stats_.textTextures = texts_.size();
  return &texts_.front().second;
}

bool SdlRenderer::ReadPixels(Bitmap& out, const SDL_Rect* rect) {
  int w = 0, h = 0;
  if (rect) {
    w = rect->w;
    h = rect->h;
  } else if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) {
    return false;
  }
  if (w <= 0 || h <= 0) return false;
  // Reads are relative to the viewport; read the target as a whole.
  SDL_RenderSetViewport(renderer_, nullptr);
  out = Bitmap(w, h);
  if (SDL_RenderReadPixels(renderer_, rect, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), w * 4) != 0)
    return false;
  for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
  return true;
}

SdlTarget::SdlTarget(SDL_Renderer* renderer, int width, int height)
    : renderer_(renderer), width_(width), height_(height) {
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width,
                               height);
  if (!texture_)
    std::fprintf(stderr, "tumbleplink: no %dx%d render target: %s\n", width, height,
                 SDL_GetError());
}

SdlTarget::~SdlTarget() {
  if (texture_) {
    if (SDL_GetRenderTarget(renderer_) == texture_) SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(texture_);
  }
}

bool SdlTarget::Bind() {
  return texture_ && SDL_SetRenderTarget(renderer_, texture_) == 0;
}

void SdlTarget::Unbind() {
  SDL_SetRenderTarget(renderer_, nullptr);
}

void SdlTarget::Draw(SdlRenderer& renderer, const DrawList& list, const Sprites& sprites) {
  if (!Bind()) return;
  renderer.Draw(list, sprites, SDL_Rect{0, 0, width_, height_});
}

bool SdlTarget::Read(Bitmap& out) {
  if (!Bind()) return false;
  out = Bitmap(width_, height_);
  SDL_RenderSetViewport(renderer_, nullptr);
  const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32,
                                       out.pixels.data(), width_ * 4) == 0;
  for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
  Unbind();
  return ok;
}

SdlHeadless::SdlHeadless(int width, int height, Kind kind) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (kind == Kind::Auto) {
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!display && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    videoStarted_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (videoStarted_)
      window_ = SDL_CreateWindow("tumbleplink offscreen", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    if (window_)
      renderer_ =
          SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!renderer_) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  }
  if (!renderer_) {
    std::fprintf(stderr, "tumbleplink: no offscreen renderer: %s\n", SDL_GetError());
    return;
  }
  drawer_ = std::make_unique<SdlRenderer>(renderer_);
  target_ = std::make_unique<SdlTarget>(renderer_, width, height);
}

SdlHeadless::~SdlHeadless() {
  drawer_.reset();  // textures go before their renderer
  target_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* SdlHeadless::RendererName() const {
  SDL_RendererInfo info;
  return renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "none";
}

void SdlHeadless::Draw(const DrawList& list, const Sprites& sprites) {
  if (!Ok()) return;
  target_->Draw(*drawer_, list, sprites);
  SDL_RenderFlush(renderer_);
}

bool SavePng(const std::string& path, const Bitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0 ||
      !stbi_write_png(path.c_str(), bitmap.width, bitmap.height, 4, bitmap.pixels.data(),
                      bitmap.width * 4)) {
    std::fprintf(stderr, "tumbleplink: could not write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace tp
