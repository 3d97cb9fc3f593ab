// Drawing a DrawList with SDL_Renderer; see SdlRenderer.h.
#include "backends/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

Uint8 ToByte(float v) { return static_cast<Uint8>(Clamp01(v) * 255.f + 0.5f); }

uint64_t SpriteKey(SpriteId id, float w, float h) {
  // Aspect ratios in steps of about 4%: a panel stretched to another shape gets its own
  // texture with undistorted corners.
  const int aspect = static_cast<int>(std::lround(std::log2(w / h) * 16.f));
  return (static_cast<uint64_t>(static_cast<uint32_t>(id)) << 32) |
         static_cast<uint32_t>(aspect + (1 << 20));
}

// Text is rendered at a size bucket at or above the one asked for and scaled down a little;
// whole pixels for small text, then steps of 4%.
float TextBucket(float px) {
  if (px <= 24.f) return std::ceil(px);
  const float k = std::ceil(std::log(px) / std::log(1.04f) - 1e-4f);
  return std::pow(1.04f, k);
}

SDL_Texture* MakeTexture(SDL_Renderer* r, const Bitmap& b) {
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                     b.width, b.height);
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, b.pixels.data(), b.width * 4);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_RendererInfo info;
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0)
    maxTextureSize_ = std::min(info.max_texture_width, info.max_texture_height);
}

SdlRenderer::~SdlRenderer() { ClearCache(); }

void SdlRenderer::ClearCache() {
  for (auto& [key, e] : sprites_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  sprites_.clear();
  for (auto& [key, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  texts_.clear();
  textIndex_.clear();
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
  SDL_RenderSetViewport(renderer_, &viewport);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, ToByte(list.clear.r), ToByte(list.clear.g),
                         ToByte(list.clear.b), 255);
  SDL_RenderFillRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  const float sx = list.width > 0 ? static_cast<float>(viewport.w) / static_cast<float>(list.width) : 1.f;
  const float sy = list.height > 0 ? static_cast<float>(viewport.h) / static_cast<float>(list.height) : 1.f;
  for (const DrawCmd& c : list.cmds) {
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
  EvictSprites();
}

void SdlRenderer::DrawSprite(const DrawCmd& c, const Sprites& sprites, float sx, float sy) {
  if (c.color.a <= 0.f || c.fill <= 0.f) return;
  const SpriteDef* def = sprites.Get(c.sprite);
  if (!def || !def->paint) return;
  const float w = std::fabs(c.w * sx), h = std::fabs(c.h * sy);
  if (w < 0.5f || h < 0.5f) return;
  SpriteTexture* e = SpriteFor(c.sprite, *def, w, h);
  if (!e || !e->texture) return;
  const float fill = Clamp01(c.fill);
  SDL_Rect src{0, 0, e->width, e->height};
  float shown = 1.f;
  if (fill < 1.f) {
    src.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(e->width) * fill)));
    shown = static_cast<float>(src.w) / static_cast<float>(e->width);
  }
  const SDL_FRect dst{c.x * sx - w * 0.5f, c.y * sy - h * 0.5f, w * shown, h};
  SDL_SetTextureColorMod(e->texture, ToByte(c.color.r), ToByte(c.color.g), ToByte(c.color.b));
  SDL_SetTextureAlphaMod(e->texture, ToByte(c.color.a));
  // An opaque picture drawn opaque needs no blending, which matters most for the backdrop.
  SDL_SetTextureBlendMode(e->texture, e->opaque && c.color.a >= 1.f ? SDL_BLENDMODE_NONE
                                                                     : SDL_BLENDMODE_BLEND);
  const int flip = (c.w < 0 ? SDL_FLIP_HORIZONTAL : 0) | (c.h < 0 ? SDL_FLIP_VERTICAL : 0);
  if (c.rotation == 0.f && flip == 0) {
    SDL_RenderCopyF(renderer_, e->texture, &src, &dst);
  } else {
    const SDL_FPoint centre{w * 0.5f, h * 0.5f};  // the whole sprite's, even when part-filled
    SDL_RenderCopyExF(renderer_, e->texture, &src, &dst, c.rotation, &centre,
                      static_cast<SDL_RendererFlip>(flip));
  }
  ++stats_.spritesDrawn;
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
    SDL_DestroyTexture(e.texture);
    stats_.texturePixels -= static_cast<size_t>(e.width) * e.height;
    --stats_.spriteTextures;
  }
  e.texture = t;
  e.width = w;
  e.height = h;
  e.opaque = raster::IsOpaque(bitmap);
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
  const TextTexture* t = TextFor(c.text, TextBucket(px), c.align, wrapRatio);
  if (!t || !t->texture) return;
  const float k = px / t->px;
  float ax = c.x * sx;
  if (c.align == TextAlign::Left) ax -= c.w * sx * 0.5f;
  if (c.align == TextAlign::Right) ax += c.w * sx * 0.5f;
  const float ay = c.y * sy;
  const SDL_FRect dst{ax - t->anchorX * k, ay - t->anchorY * k,
                      static_cast<float>(t->width) * k, static_cast<float>(t->height) * k};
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
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                               width, height);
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

bool SdlTarget::Bind() { return texture_ && SDL_SetRenderTarget(renderer_, texture_) == 0; }

void SdlTarget::Unbind() { SDL_SetRenderTarget(renderer_, nullptr); }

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
