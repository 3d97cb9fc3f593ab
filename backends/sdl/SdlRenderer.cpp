// Drawing a DrawList with SDL_Renderer; see SdlRenderer.h.
#include "backends/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/font.h"
#include "platform/png.h"
#include "platform/raster.h"

namespace tp {

namespace {

Uint8 ToByte(float v) {
  return static_cast<Uint8>(Clamp01(v) * 255.f + 0.5f);
}

SDL_Rect ToSdl(const PixelRect& r) {
  return {r.x, r.y, r.w, r.h};
}

SDL_FRect ToSdl(const FloatRect& r) {
  return {r.x, r.y, r.w, r.h};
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
    // Repacks RGBA bytes into one ARGB word: bytes 10, 20, 30, ff (hex) become 0xff102030.
    // Building it by shifts keeps it right on either byte order.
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
    // A reported maximum of 0 means the renderer names no limit, so the cache keeps its own.
    // Otherwise the smaller side bounds both width and height.
    if (info.max_texture_width > 0)
      sprites_.maxTextureSize = std::min(info.max_texture_width, info.max_texture_height);
    software_ =
        (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::string_view(info.name) == "software";
  }
}

// Empties the caches while all members are still alive, since Release reaches into baked_. The
// SDL_Renderer must still exist here.
SdlRenderer::~SdlRenderer() {
  ClearCache();
}

TextureHandle SdlRenderer::Upload(const Bitmap& bitmap) {
  return reinterpret_cast<TextureHandle>(MakeTexture(renderer_, bitmap));
}

void SdlRenderer::Release(TextureHandle texture) {
  if (!texture) return;
  // Baked pictures made from this texture go first. Its address seeds their key in DrawBaked, so a
  // later texture given the same address could otherwise pick up an old picture.
  DropBakedOf(Tex(texture));
  SDL_DestroyTexture(Tex(texture));
}

// Baked pictures and the layer are copies of sprite pixels, so they have to go along with the
// sprite cache. Resetting layerRules_ stops the next frame from relying on a layer that is gone.
// Only the counts of live textures return to zero; the running totals stay.
void SdlRenderer::ClearCache() {
  for (auto& [key, b] : baked_)
    if (b.texture) SDL_DestroyTexture(b.texture);
  baked_.clear();
  sprites_.Clear();
  texts_.Clear();
  if (layer_) SDL_DestroyTexture(layer_);
  layer_ = nullptr;
  layerW_ = layerH_ = 0;
  layerRules_.Reset();
  stats_.spriteTextures = stats_.textTextures = stats_.texturePixels = 0;
}

void SdlRenderer::Draw(const DrawList& list, const Sprites& sprites) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  Draw(list, sprites, SDL_Rect{0, 0, w, h});
}

// One frame: the layer stands in for the first commands if it can, the rest are drawn in list
// order, then the caches are trimmed. frame_ goes up first because the caches and baked pictures
// are stamped with it.
void SdlRenderer::Draw(const DrawList& list, const Sprites& sprites, const SDL_Rect& viewport) {
  ++frame_;
  ++stats_.frames;
  viewW_ = static_cast<float>(viewport.w);
  viewH_ = static_cast<float>(viewport.h);
  SDL_RenderSetViewport(renderer_, &viewport);
  // List units to viewport pixels, each axis on its own: a list 540 wide in a viewport 1080 wide
  // gives sx = 2. A list with no size is drawn at scale 1 rather than divided by zero.
  const float sx =
      list.width > 0 ? static_cast<float>(viewport.w) / static_cast<float>(list.width) : 1.f;
  const float sy =
      list.height > 0 ? static_cast<float>(viewport.h) / static_cast<float>(list.height) : 1.f;
  const size_t first = DrawLayer(list, sprites, viewport, sx, sy);
  stats_.layerCommands = first;
  // A drawn layer already covers the whole viewport, clear colour included, so clearing after it
  // would wipe it out.
  if (first == 0) Clear(list, sprites, sx, sy);
  // Lines are untextured geometry, which takes the renderer's draw blend mode, and Clear may have
  // left that at NONE.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  for (size_t i = first; i < list.cmds.size(); ++i) DrawCmdAt(list.cmds[i], sprites, sx, sy);
  sprites_.Evict(frame_);
  // Baked pictures are swept once in 60 frames. With kBakedKeep at 120, one goes between 121 and
  // 180 frames after its last use.
  if (frame_ % 60 == 0) EvictBaked();
  stats_.spritesRasterised = sprites_.rasterised;
  stats_.spriteTextures = sprites_.Textures();
  stats_.texturePixels = sprites_.Pixels();
  stats_.textsRendered = texts_.rendered;
  stats_.textTextures = texts_.Size();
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

// Skips the fill when the first command hides all of it, which saves painting every pixel twice.
// The check fetches that sprite through the cache, so a texture it makes is there for the draw
// that follows.
void SdlRenderer::Clear(const DrawList& list, const Sprites& sprites, float sx, float sy) {
  const bool backdrop = !list.cmds.empty() &&
                        CoversView(list.cmds.front(), static_cast<float>(list.width),
                                   static_cast<float>(list.height)) &&
                        OpaqueSprite(list.cmds.front(), sprites, sx, sy);
  if (backdrop) return;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, ToByte(list.clear.r), ToByte(list.clear.g),
                         ToByte(list.clear.b), 255);
  // A filled rect stays inside the viewport, whereas SDL_RenderClear would wipe the whole target,
  // beyond the viewport too.
  SDL_RenderFillRect(renderer_, nullptr);
}

// Returns how many leading commands are already on screen, and Draw goes on from that index: 6
// means cmds[6] is next. 0 means no layer was used, so Draw clears and draws everything itself.
size_t SdlRenderer::DrawLayer(const DrawList& list, const Sprites& sprites,
                              const SDL_Rect& viewport, float sx, float sy) {
  if (!useLayer || !SDL_RenderTargetSupported(renderer_)) return 0;
  const bool sizeFits = layer_ && layerW_ == viewport.w && layerH_ == viewport.h;
  const LayerRules::Plan plan = layerRules_.Next(list, sizeFits);
  if (plan.count == 0) return 0;
  if (plan.build) {
    if (!BuildLayer(list, sprites, viewport, plan.count, sx, sy)) return 0;
    // Recorded only after a successful build, so the rules never count on a layer that wasn't
    // drawn.
    layerRules_.Built(list, plan.count);
  }
  // The layer replaces what is there, so it is copied without blending. The null rects stretch it
  // over the viewport, whose size it matches, so pixels land one to one.
  SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(renderer_, layer_, nullptr, nullptr);
  ++stats_.layerFrames;
  return plan.count;
}

// Renders the clear colour and the first `count` commands into a texture of the viewport's size.
// The loop calls DrawSprite directly, so those commands must all be sprites. On failure the
// frame's target and viewport are as they were, and the caller can draw the ordinary way.
bool SdlRenderer::BuildLayer(const DrawList& list, const Sprites& sprites, const SDL_Rect& viewport,
                             size_t count, float sx, float sy) {
  if (!layer_ || layerW_ != viewport.w || layerH_ != viewport.h) {
    if (layer_) SDL_DestroyTexture(layer_);
    layer_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                               viewport.w, viewport.h);
    layerW_ = viewport.w;
    layerH_ = viewport.h;
    if (!layer_) {
      useLayer = false;  // this renderer cannot; draw everything every frame
      return false;
    }
    SDL_SetTextureScaleMode(layer_, SDL_ScaleModeNearest);
  }
  // The frame may itself be going into a texture such as an SdlTarget, so the target in use is
  // remembered rather than assumed to be the window.
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  if (SDL_SetRenderTarget(renderer_, layer_) != 0) return false;
  // The layer holds only the viewport's content, so drawing starts at its own corner and the
  // viewport's x and y play no part until the layer is copied.
  SDL_RenderSetViewport(renderer_, nullptr);
  Clear(list, sprites, sx, sy);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  for (size_t i = 0; i < count; ++i) DrawSprite(list.cmds[i], sprites, sx, sy);
  SDL_SetRenderTarget(renderer_, previous);
  // A texture made the target again gets a viewport over all of it, so the frame's own must be set
  // again before the remaining commands.
  SDL_RenderSetViewport(renderer_, &viewport);
  ++stats_.layerBuilds;
  return true;
}

// True only if a texture exists and is opaque. A sprite without a painter or texture counts as not
// opaque, so Clear fills behind it.
bool SdlRenderer::OpaqueSprite(const DrawCmd& c, const Sprites& sprites, float sx, float sy) {
  const SpriteDef* def = sprites.Get(c.sprite);
  if (!def || !def->paint) return false;
  SpriteTexture* e = sprites_.Get(c.sprite, *def, std::fabs(c.w * sx), std::fabs(c.h * sy), frame_);
  return e && e->texture && e->opaque;
}

// Finds the cached texture for the sprite's size on screen, then takes the cheapest way to draw
// it: a baked copy, a plain copy, a textured quad (software) or SDL's rotated copy. A command with
// nothing to show, or no texture to show it with, is dropped without being counted.
void SdlRenderer::DrawSprite(const DrawCmd& c, const Sprites& sprites, float sx, float sy) {
  float w = 0, h = 0;
  if (!SpriteSize(c, sx, sy, viewW_, viewH_, w, h)) return;
  const SpriteDef* def = sprites.Get(c.sprite);
  if (!def || !def->paint) return;
  SpriteTexture* e = sprites_.Get(c.sprite, *def, w, h, frame_);
  SpriteQuad q;
  if (!e || !e->texture || !PlaceSprite(c, *e, w, h, sx, sy, q)) return;
  SDL_Texture* t = Tex(e->texture);
  const SDL_Rect src = ToSdl(q.src);
  const SDL_FRect dst = ToSdl(q.dst);
  // Colour, alpha and blend mode belong to the texture, which several commands may share, so each
  // draw sets them afresh.
  SDL_SetTextureColorMod(t, ToByte(c.color.r), ToByte(c.color.g), ToByte(c.color.b));
  SDL_SetTextureAlphaMod(t, ToByte(c.color.a));
  // An opaque picture drawn opaque needs no blending, which matters most for the backdrop.
  SDL_SetTextureBlendMode(t,
                          e->opaque && c.color.a >= 1.f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  const int flip = (q.flipX ? SDL_FLIP_HORIZONTAL : 0) | (q.flipY ? SDL_FLIP_VERTICAL : 0);
  const bool plain = q.plain();
  const bool tinted = c.color.r < 1.f || c.color.g < 1.f || c.color.b < 1.f || c.color.a < 1.f;
  // The software renderer is slow at anything but plain copies (it turns a whole copy of the
  // surface for every rotated draw); a picture turned or tinted the same way frame after
  // frame is baked once, and otherwise a textured quad still beats its turning.
  const bool baked =
      software_ && bakeInSoftware && c.fill >= 1.f && (tinted || !plain) && DrawBaked(*e, c, q);
  if (!baked) {
    if (plain) {
      SDL_RenderCopyF(renderer_, t, &src, &dst);
    } else if (software_) {
      DrawQuad(*e, q, c.color);
    } else {
      // SDL wants the pivot relative to dst's top left: a centre at (100, 200) with dst at (80,
      // 150) gives (20, 50).
      const SDL_FPoint centre{q.centre.x - dst.x, q.centre.y - dst.y};  // the whole sprite's
      SDL_RenderCopyExF(renderer_, t, &src, &dst, c.rotation, &centre,
                        static_cast<SDL_RendererFlip>(flip));
    }
  }
  // Sprites in the layer count when it is built, not on each frame that copies it.
  ++stats_.spritesDrawn;
}

// Draws the quad as two triangles sharing the diagonal from corner 0 to corner 2. BakeOne uses the
// offsets to move it from viewport positions into the baked texture.
void SdlRenderer::DrawQuad(const SpriteTexture& e, const SpriteQuad& q, Color color, float offsetX,
                           float offsetY) {
  QuadCorner corners[4];
  QuadCorners(q, e.width, e.height, corners);
  const SDL_Color tint{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
  SDL_Vertex quad[4];
  for (int k = 0; k < 4; ++k)
    quad[k] = {
        {corners[k].x + offsetX, corners[k].y + offsetY}, tint, {corners[k].u, corners[k].v}};
  static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
  SDL_Texture* t = Tex(e.texture);
  SDL_SetTextureColorMod(t, 255, 255, 255);  // the vertices carry the tint
  SDL_SetTextureAlphaMod(t, 255);
  SDL_RenderGeometry(renderer_, t, quad, 4, kIndices, 6);
}

// Returns false while there is no baked picture, and DrawSprite then draws the ordinary way. Each
// key has an entry from its first request, which serves as a counter until the picture exists.
bool SdlRenderer::DrawBaked(const SpriteTexture& e, const DrawCmd& c, const SpriteQuad& q) {
  // One baked picture per texture, size, turn (tenths of a degree) and tint. Positions are
  // left out, so a drifting bubble keeps its picture; it lands on whole pixels.
  const Uint8 tint[4] = {ToByte(c.color.r), ToByte(c.color.g), ToByte(c.color.b),
                         ToByte(c.color.a)};
  // The parts are rounded and hashed together. Sizes go to quarter pixels, so widths 50.2 and 50.3
  // both give 201 and share a picture. A turn of 12.34 degrees gives 123, and the mask keeps a
  // negative turn within 16 bits: -1 degree gives 65526.
  uint64_t key = e.texture;
  for (const uint64_t part :
       {static_cast<uint64_t>(std::lround(q.dst.w * 4.f)),
        static_cast<uint64_t>(std::lround(q.dst.h * 4.f)),
        static_cast<uint64_t>(std::lround(c.rotation * 10.f) & 0xffff),
        static_cast<uint64_t>(tint[0]) << 24 | tint[1] << 16 | tint[2] << 8 | tint[3],
        static_cast<uint64_t>(q.flipX) << 1 | static_cast<uint64_t>(q.flipY)})
    key = (key ^ part) * 0x100000001b3ull;
  Baked& b = baked_[key];
  b.source = Tex(e.texture);
  // Only a picture asked for several frames running is worth baking: one that turns or
  // fades every frame would be baked and thrown away each time.
  if (!b.texture) {
    // Counts frames in a row, not draws: requests in frames 10, 11 and 12 give 1, 2 and 3, and the
    // third bakes. A second request in the same frame leaves the count alone, and a missed frame
    // starts it again at 1.
    b.streak = b.lastFrame + 1 == frame_ ? b.streak + 1 : (b.lastFrame == frame_ ? b.streak : 1);
    b.lastFrame = frame_;
    if (b.streak < kBakeAfter || !BakeOne(b, e, c, q)) return false;
  }
  b.lastFrame = frame_;
  // Turn and tint are already in the pixels, so only the place is worked out: centre 100.4 with
  // offset -21 gives 79.4, drawn at 79.
  const SDL_Rect to{static_cast<int>(std::lround(q.centre.x + b.offsetX)),
                    static_cast<int>(std::lround(q.centre.y + b.offsetY)), b.w, b.h};
  SDL_RenderCopy(renderer_, b.texture, nullptr, &to);
  return true;
}

// Renders the turned, tinted quad once into a transparent texture just large enough, then puts
// back the target and viewport. Returns false, leaving b without a picture, if the size is over
// the limit or SDL refuses; the next frame in the streak tries again.
bool SdlRenderer::BakeOne(Baked& b, const SpriteTexture& e, const DrawCmd& c, const SpriteQuad& q) {
  // The turned quad's bounds about the sprite's centre, with a pixel to spare.
  QuadCorner corners[4];
  QuadCorners(q, e.width, e.height, corners);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const QuadCorner& p : corners) {
    const float rx = p.x - q.centre.x, ry = p.y - q.centre.y;
    x0 = std::min(x0, rx), x1 = std::max(x1, rx), y0 = std::min(y0, ry), y1 = std::max(y1, ry);
  }
  // Bounds from -20.3 to 20.3 span 40.6, so w = 41 + 2 = 43. The origin below is floor(-20.3) - 1
  // = -22, which puts the edges at 1.7 and 42.3, inside the texture with room for softened edges.
  const int w = static_cast<int>(std::ceil(x1 - x0)) + 2,
            h = static_cast<int>(std::ceil(y1 - y0)) + 2;
  if (w > sprites_.maxTextureSize || h > sprites_.maxTextureSize) return false;
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!t) return false;
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  // Read before the switch, because changing the target changes the viewport too.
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
  SDL_Texture* source = Tex(e.texture);
  // Every failing return lies above this point, so when baking fails the source still has the tint
  // and blend mode DrawSprite gave it for the ordinary draw.
  SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
  const SDL_FPoint at{std::floor(x0) - 1.f, std::floor(y0) - 1.f};  // bake origin from centre
  // Subtracting the centre and then the bake origin places the quad in the texture: a left edge
  // 20.3 left of the centre lands at -20.3 + 22 = 1.7.
  DrawQuad(e, q, c.color, -q.centre.x - at.x, -q.centre.y - at.y);
  SDL_SetTextureBlendMode(source, SDL_BLENDMODE_BLEND);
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

// Entries that are still only counting go too, since source is set on every request. erase returns
// the next entry, so the walk goes on safely past a removed one.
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
    // lastFrame is never ahead of frame_, so the unsigned difference can't wrap.
    if (frame_ - it->second.lastFrame > kBakedKeep) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = baked_.erase(it);
    } else {
      ++it;
    }
  }
}

// Eight vertices and 18 indices make six triangles. Alpha varies by vertex, which gives the soft
// edges; c.color.a isn't applied here, so p.alpha must already include it.
void SdlRenderer::DrawLine(const DrawCmd& c, float sx, float sy) {
  LineVertex v[8];
  if (!LineQuads(c, sx, sy, v)) return;
  const Uint8 r = ToByte(c.color.r), g = ToByte(c.color.g), b = ToByte(c.color.b);
  // The vector is kept between calls, so its storage is reused instead of allocated for every
  // line.
  vertices_.clear();
  for (const LineVertex& p : v)
    vertices_.push_back({{p.x, p.y}, {r, g, b, ToByte(p.alpha)}, {0, 0}});
  SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                     kLineIndices, 18);
  ++stats_.linesDrawn;
}

// The cache isn't asked for a colour, so one rendered text serves every tint, applied here through
// the texture's colour and alpha. The blend mode is left as MakeTexture set it.
void SdlRenderer::DrawText(const DrawCmd& c, float sx, float sy) {
  TextRequest r;
  if (!RequestText(c, sy, r)) return;
  const TextTexture* t = texts_.Get(c.text, r.cachePx, c.align, r.wrapRatio);
  if (!t || !t->texture) return;
  const SpriteQuad q = PlaceText(c, *t, r, sx, sy);
  const SDL_FRect dst = ToSdl(q.dst);
  SDL_Texture* tex = Tex(t->texture);
  SDL_SetTextureColorMod(tex, ToByte(c.color.r), ToByte(c.color.g), ToByte(c.color.b));
  SDL_SetTextureAlphaMod(tex, ToByte(c.color.a));
  if (c.rotation == 0.f) {
    SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
  } else {
    const SDL_FPoint centre{q.centre.x - dst.x, q.centre.y - dst.y};
    SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, c.rotation, &centre, SDL_FLIP_NONE);
  }
  ++stats_.textsDrawn;
}

// With the viewport reset, rect counts from the target's top left. The viewport stays reset
// afterwards, which the next Draw puts right by setting its own. Once the size is known to be
// valid, out is replaced even if the read then fails.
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
  // Alpha is every fourth byte, starting at index 3.
  for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
  return true;
}

// If creation fails, texture_ stays null: Ok and Bind then return false, and Draw and Read do
// nothing.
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
    // Unbinds only if this target is the current one, so another that is bound stays bound.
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

// Leaves the target bound, so a caller that wants the window next must call Unbind; Read unbinds
// by itself.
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

// Tries the hidden window first in Auto, and any failed step leaves renderer_ null, which leads to
// the software path. If that fails too, drawer_ and target_ stay null, so check Ok before calling
// drawer() or target().
SdlHeadless::SdlHeadless(int width, int height, Kind kind) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (kind == Kind::Auto) {
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    // The hint must come before video starts, as the driver is chosen then. A driver named in
    // SDL_VIDEODRIVER is left alone.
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
  // The renderer goes before the surface or window it draws to, and video stops last, only if it
  // was started here.
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* SdlHeadless::RendererName() const {
  SDL_RendererInfo info;
  // The name is SDL's own string, so it outlives the local info.
  return renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "none";
}

void SdlHeadless::Draw(const DrawList& list, const Sprites& sprites) {
  if (!Ok()) return;
  target_->Draw(*drawer_, list, sprites);
  SDL_RenderFlush(renderer_);
}

// An empty encoding opens no file, so nothing already at that path is overwritten. Closing counts
// as part of the write, since buffered bytes may only reach the disk then.
bool SavePng(const std::string& path, const Bitmap& bitmap) {
  const std::vector<uint8_t> png = EncodePngRgba(bitmap);
  std::FILE* f = png.empty() ? nullptr : std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "tumbleplink: could not write %s\n", path.c_str());
  return ok;
}

}  // namespace tp
