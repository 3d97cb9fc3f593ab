// Bitmap caches, layer rules and quad placement shared by the drawing backends; see
// drawcache.h.
#include "platform/drawcache.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "platform/font.h"
#include "platform/raster.h"
#include "platform/sort.h"

namespace tp {

namespace {

// A texture may serve sizes up to this much larger than itself before it is repainted...
constexpr float kGrowSlack = 1.08f;
// ...and when it is, it is painted this much larger, so a growing pop repaints a few times
// rather than every frame.
constexpr float kGrowAhead = 1.2f;
// Draws below this fraction of a texture's size count as "small"; after this many in a row
// the texture is repainted at the size actually used (a view made smaller).
constexpr float kShrinkBelow = 0.8f;
constexpr int kShrinkAfter = 45;

uint64_t SpriteKey(SpriteId id, float w, float h) {
  // Width-to-height ratios in steps of about 4%: a panel stretched to another shape gets its own
  // texture with undistorted corners.
  const int shape = static_cast<int>(std::lround(std::log2(w / h) * 16.f));
  return (static_cast<uint64_t>(static_cast<uint32_t>(id)) << 32) |
         static_cast<uint32_t>(shape + (1 << 20));
}

}  // namespace

// The page builds this file for size (apps/web/CMakeLists.txt), where std::min and std::max
// stay calls: the loop a pixel compares on its own.
PixelRect InkRect(const Bitmap& b) {
  int x0 = b.width, y0 = b.height, x1 = -1, y1 = -1;
  for (int y = 0; y < b.height; ++y) {
    const uint8_t* row = &b.pixels[static_cast<size_t>(y) * b.width * 4];
    for (int x = 0; x < b.width; ++x)
      if (row[x * 4 + 3]) {
        x0 = x < x0 ? x : x0;
        x1 = x > x1 ? x : x1;
        y0 = y < y0 ? y : y0;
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

bool CoversView(const DrawCmd& c, float viewW, float viewH) {
  return c.kind == DrawCmd::Kind::Sprite && c.rotation == 0.f && c.fill >= 1.f &&
         c.color.a >= 1.f && c.x - c.w * 0.5f <= 0.5f && c.y - c.h * 0.5f <= 0.5f &&
         c.x + c.w * 0.5f >= viewW - 0.5f && c.y + c.h * 0.5f >= viewH - 0.5f;
}

bool SameSprite(const DrawCmd& a, const DrawCmd& b) {
  return a.kind == DrawCmd::Kind::Sprite && b.kind == DrawCmd::Kind::Sprite &&
         a.sprite == b.sprite && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h &&
         a.rotation == b.rotation && a.fill == b.fill && a.color == b.color;
}

SpriteTexture* SpriteCache::Get(SpriteId id, const SpriteDef& def, float w, float h,
                                uint64_t frame) {
  w = std::max(1.f, w * def.detail);
  h = std::max(1.f, h * def.detail);
  const uint64_t key = SpriteKey(id, w, h);
  auto [it, fresh] = entries_.try_emplace(key);
  SpriteTexture& e = it->second;
  e.lastFrame = frame;
  const auto need = [](float v) { return static_cast<int>(std::ceil(v)); };
  if (fresh || !e.texture) {
    const int dw = need(std::max(1.f, w * draft)), dh = need(std::max(1.f, h * draft));
    const bool sketch = draft < 1.f && (dw < need(w) || dh < need(h));
    if (!Rasterise(e, def, sketch ? dw : need(w), sketch ? dh : need(h))) {
      entries_.erase(it);
      return nullptr;
    }
    if (sketch) {
      e.draft = true;
      e.wantW = need(w);
      e.wantH = need(h);
      ++drafts_;
    }
    return &e;
  }
  if (e.draft) {  // stretched until Refine paints it, at the size it is drawn at by then
    e.wantW = need(w);
    e.wantH = need(h);
    return &e;
  }
  const float tw = static_cast<float>(e.width), th = static_cast<float>(e.height);
  const bool past = w > tw * kGrowSlack || h > th * kGrowSlack;
  const bool below = w < tw * kShrinkBelow && h < th * kShrinkBelow;
  if ((past || below) && SwapSpare(e, w, h)) return &e;
  if (past) {
    // Far past it (a resize): paint at the size asked; a little past (a pop): paint ahead,
    // keeping this one for when the size comes back.
    const bool far = w > tw * 1.5f || h > th * 1.5f;
    const float k = far ? 1.f : kGrowAhead;
    Rasterise(e, def, need(w * k), need(h * k), !far);
    return &e;
  }
  if (below) {
    e.smallW = std::max(e.smallW, w);
    e.smallH = std::max(e.smallH, h);
    // Back from a pop the larger texture is worth keeping; after a view made much smaller
    // (below 60%) it is not.
    if (++e.smallUses >= kShrinkAfter)
      Rasterise(e, def, need(e.smallW), need(e.smallH), e.smallW > tw * 0.6f);
  } else {
    e.smallUses = 0;
    e.smallW = e.smallH = 0;
  }
  return &e;
}

bool SpriteCache::SwapSpare(SpriteTexture& e, float w, float h) {
  SpriteTexture::Spare& s = e.spare;
  if (!s.texture) return false;
  const float sw = static_cast<float>(s.width), sh = static_cast<float>(s.height);
  if (w > sw * kGrowSlack || h > sh * kGrowSlack) return false;
  if (w < sw * kShrinkBelow && h < sh * kShrinkBelow) return false;
  std::swap(e.texture, s.texture);
  std::swap(e.width, s.width);
  std::swap(e.height, s.height);
  std::swap(e.ink, s.ink);
  std::swap(e.opaque, s.opaque);
  e.smallUses = 0;
  e.smallW = e.smallH = 0;
  return true;
}

bool SpriteCache::Rasterise(SpriteTexture& e, const SpriteDef& def, int w, int h, bool keepSpare) {
  w = std::clamp(w, 1, maxTextureSize);
  h = std::clamp(h, 1, maxTextureSize);
  Bitmap bitmap(w, h);
  def.paint(bitmap);
  if (bitmap.width != w || bitmap.height != h ||
      bitmap.pixels.size() != static_cast<size_t>(w) * h * 4)
    return false;  // a painter must fill the bitmap it was given, not replace it
  raster::BleedEdges(bitmap);
  const TextureHandle t = host_.Upload(bitmap);
  if (!t) return false;
  if (e.draft) {
    e.draft = false;
    --drafts_;
  }
  if (keepSpare && e.texture) {
    DropSpare(e);
    e.spare = {e.texture, e.width, e.height, e.ink, e.opaque};
    e.texture = 0;
  } else {
    Drop(e);
  }
  e.texture = t;
  e.width = w;
  e.height = h;
  e.opaque = raster::IsOpaque(bitmap);
  e.ink = e.opaque ? PixelRect{0, 0, w, h} : InkRect(bitmap);
  e.smallUses = 0;
  e.smallW = e.smallH = 0;
  pixels_ += static_cast<size_t>(w) * h;
  ++textures_;
  ++rasterised;
  return true;
}

void SpriteCache::Drop(SpriteTexture& e) {
  DropSpare(e);
  if (e.draft) {
    e.draft = false;
    --drafts_;
  }
  if (!e.texture) return;
  host_.Release(e.texture);
  e.texture = 0;
  pixels_ -= static_cast<size_t>(e.width) * e.height;
  --textures_;
}

void SpriteCache::DropSpare(SpriteTexture& e) {
  SpriteTexture::Spare& s = e.spare;
  if (!s.texture) return;
  host_.Release(s.texture);
  s.texture = 0;
  pixels_ -= static_cast<size_t>(s.width) * s.height;
  --textures_;
}

namespace {

// A texture by the frame it was last drawn in, the oldest first (the keys differ).
struct Aged {
  uint64_t frame, key;
};
std::vector<Aged> ByAge(const std::map<uint64_t, SpriteTexture>& entries, bool drafts,
                        uint64_t skipFrame) {
  std::vector<Aged> aged;
  for (const auto& [key, e] : entries)
    if (drafts ? e.draft : e.lastFrame != skipFrame) aged.push_back({e.lastFrame, key});
  SortTotal(aged, [](const Aged& a, const Aged& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.key < b.key;
  });
  return aged;
}

}  // namespace

void SpriteCache::Evict(uint64_t frame) {
  if (pixels_ <= maxPixels && entries_.size() <= maxTextures) return;
  for (const auto& [age, key] : ByAge(entries_, false, frame)) {
    if (pixels_ <= maxPixels && entries_.size() <= maxTextures) break;
    auto it = entries_.find(key);
    Drop(it->second);
    entries_.erase(it);
  }
}

int SpriteCache::Refine(const Sprites& sprites, double seconds) {
  if (drafts_ == 0) return 0;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const std::vector<Aged> order = ByAge(entries_, true, 0);  // the drafts
  int painted = 0;
  for (auto at = order.rbegin(); at != order.rend(); ++at) {  // the newest first
    const uint64_t key = at->key;
    if (painted > 0 && std::chrono::duration<double>(Clock::now() - start).count() >= seconds)
      break;
    auto it = entries_.find(key);
    SpriteTexture& e = it->second;
    const SpriteDef* def = sprites.Get(static_cast<SpriteId>(key >> 32));
    if (!def || !def->paint || !Rasterise(e, *def, e.wantW, e.wantH)) {
      Drop(e);  // keeps no draft it cannot finish: met again, it is painted anew
      entries_.erase(it);
      continue;
    }
    ++painted;
  }
  return painted;
}

void SpriteCache::Clear() {
  for (auto& [key, e] : entries_) Drop(e);
  entries_.clear();
}

const TextTexture* TextCache::Get(std::string_view text, float px, TextAlign align,
                                  float wrapRatio) {
  key_.assign(text);
  key_ += '\x1f';
  key_ += std::to_string(static_cast<int>(std::lround(px * 64.f)));
  key_ += static_cast<char>('0' + static_cast<int>(align));
  if (wrapRatio > 0.f) key_ += std::to_string(static_cast<int>(wrapRatio * 8.f));
  if (auto it = index_.find(key_); it != index_.end()) {
    texts_.splice(texts_.begin(), texts_, it->second);
    return &it->second->second;
  }
  TextTexture t;
  t.wantPx = px;
  t.align = align;
  t.wrapRatio = wrapRatio;
  const bool sketch = draft < 1.f && px * draft >= kDraftPx;
  Render(key_, t, sketch ? px * draft : px);
  if (sketch && t.texture) {
    t.draft = true;
    ++drafts_;
  }
  ++rendered;
  texts_.emplace_front(key_, t);
  index_[key_] = texts_.begin();
  while (texts_.size() > maxTextures) {
    auto& last = texts_.back();
    if (last.second.texture) host_.Release(last.second.texture);
    if (last.second.draft) --drafts_;
    index_.erase(last.first);
    texts_.pop_back();
  }
  return &texts_.front().second;
}

void TextCache::Render(const std::string& key, TextTexture& t, float px) {
  const std::string_view text(key.data(), key.rfind('\x1f'));
  const TextImage img = Font::Default().Render(text, px, t.align, t.wrapRatio * px, 1);
  t.px = px;
  t.texture = 0;
  t.width = t.height = 0;
  if (img.bitmap.width > 0) {
    t.texture = host_.Upload(img.bitmap);
    t.width = img.bitmap.width;
    t.height = img.bitmap.height;
    t.anchorX = img.anchorX;
    t.anchorY = img.anchorY;
  }
}

int TextCache::Refine(double seconds) {
  if (drafts_ == 0) return 0;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  int rendered = 0;
  for (auto& [key, t] : texts_) {  // most recently used first
    if (!t.draft) continue;
    if (rendered > 0 && std::chrono::duration<double>(Clock::now() - start).count() >= seconds)
      break;
    if (t.texture) host_.Release(t.texture);
    Render(key, t, t.wantPx);
    t.draft = false;
    --drafts_;
    ++rendered;
  }
  return rendered;
}

void TextCache::Clear() {
  for (auto& [key, t] : texts_)
    if (t.texture) host_.Release(t.texture);
  texts_.clear();
  index_.clear();
  drafts_ = 0;
}

bool SpriteSize(const DrawCmd& c, float sx, float sy, float viewW, float viewH, float& w,
                float& h) {
  if (c.color.a <= 0.f || c.fill <= 0.f) return false;
  w = std::fabs(c.w * sx);
  h = std::fabs(c.h * sy);
  if (w < 0.5f || h < 0.5f) return false;
  // Off the view (a bubble drifting in from below): the half diagonal bounds any turn.
  const float reach = c.rotation == 0.f ? 0.f : 0.5f * std::sqrt(w * w + h * h);
  const float rx = std::max(w * 0.5f, reach), ry = std::max(h * 0.5f, reach);
  return !(c.x * sx + rx < 0.f || c.y * sy + ry < 0.f || c.x * sx - rx > viewW ||
           c.y * sy - ry > viewH);
}

bool PlaceSprite(const DrawCmd& c, const SpriteTexture& e, float w, float h, float sx, float sy,
                 SpriteQuad& out) {
  if (e.ink.w <= 0) return false;
  // Where the whole sprite goes; at its texture's size it lands on whole pixels.
  const float cx = c.x * sx, cy = c.y * sy;
  FloatRect full{cx - w * 0.5f, cy - h * 0.5f, w, h};
  if (c.rotation == 0.f && std::fabs(w - static_cast<float>(e.width)) < 1.f &&
      std::fabs(h - static_cast<float>(e.height)) < 1.f) {
    full = {std::round(full.x), std::round(full.y), static_cast<float>(e.width),
            static_cast<float>(e.height)};
  }
  // Only the inked part, and of that only what the fill shows.
  PixelRect src = e.ink;
  if (c.fill < 1.f) {
    const int shownTo = static_cast<int>(std::lround(static_cast<float>(e.width) * c.fill));
    src.w = std::min(src.w, shownTo - src.x);
    if (src.w <= 0) return false;
  }
  out.flipX = c.w < 0;
  out.flipY = c.h < 0;
  const float kx = full.w / static_cast<float>(e.width), ky = full.h / static_cast<float>(e.height);
  const float left =
      out.flipX ? static_cast<float>(e.width - src.x - src.w) : static_cast<float>(src.x);
  const float top =
      out.flipY ? static_cast<float>(e.height - src.y - src.h) : static_cast<float>(src.y);
  out.src = src;
  out.dst = {full.x + left * kx, full.y + top * ky, static_cast<float>(src.w) * kx,
             static_cast<float>(src.h) * ky};
  out.centre = {cx, cy};
  out.rotation = c.rotation;
  return true;
}

void QuadCorners(const SpriteQuad& q, int texW, int texH, QuadCorner out[4]) {
  const float a = q.rotation * 3.14159265f / 180.f;
  const float cs = std::cos(a), sn = std::sin(a);  // clockwise on screen, y down
  const float tw = static_cast<float>(texW), th = static_cast<float>(texH);
  float u0 = static_cast<float>(q.src.x) / tw, u1 = static_cast<float>(q.src.x + q.src.w) / tw;
  float v0 = static_cast<float>(q.src.y) / th, v1 = static_cast<float>(q.src.y + q.src.h) / th;
  if (q.flipX) std::swap(u0, u1);
  if (q.flipY) std::swap(v0, v1);
  const FloatRect& d = q.dst;
  const float xs[4] = {d.x, d.x + d.w, d.x + d.w, d.x};
  const float ys[4] = {d.y, d.y, d.y + d.h, d.y + d.h};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int k = 0; k < 4; ++k) {
    const float dx = xs[k] - q.centre.x, dy = ys[k] - q.centre.y;
    out[k] = {q.centre.x + dx * cs - dy * sn, q.centre.y + dx * sn + dy * cs, us[k], vs[k]};
  }
}

bool RequestText(const DrawCmd& c, float sy, TextRequest& out) {
  if (c.color.a <= 0.f || c.text.empty()) return false;
  out.px = c.fontPx * sy;
  if (out.px < 1.f) return false;
  // Text is rendered at its size to a quarter pixel, so that it is drawn unscaled.
  out.cachePx = std::round(out.px * 4.f) / 4.f;
  // Wrapping depends on the box in font sizes, which a uniform scale does not change.
  const bool wraps = c.text.find(' ') != std::string_view::npos && c.w > 0.f && c.fontPx > 0.f;
  out.wrapRatio = wraps ? std::round(c.w / c.fontPx * 8.f) / 8.f : 0.f;
  return true;
}

SpriteQuad PlaceText(const DrawCmd& c, const TextTexture& t, const TextRequest& r, float sx,
                     float sy) {
  const float k = r.px / t.px;
  float ax = c.x * sx;
  if (c.align == TextAlign::Left) ax -= c.w * sx * 0.5f;
  if (c.align == TextAlign::Right) ax += c.w * sx * 0.5f;
  const float ay = c.y * sy;
  SpriteQuad q;
  q.src = {0, 0, t.width, t.height};
  q.dst = {ax - t.anchorX * k, ay - t.anchorY * k, static_cast<float>(t.width) * k,
           static_cast<float>(t.height) * k};
  q.rotation = c.rotation;
  if (c.rotation == 0.f && !t.draft) {  // unscaled, on whole pixels: crisp
    q.dst = {std::round(q.dst.x), std::round(q.dst.y), static_cast<float>(t.width),
             static_cast<float>(t.height)};
  }
  q.centre = {c.x * sx, ay};
  return q;
}

bool LineQuads(const DrawCmd& c, float sx, float sy, LineVertex out[8]) {
  if (c.color.a <= 0.f || c.lineWidth <= 0.f) return false;
  const Vec2 a{c.x * sx, c.y * sy}, b{c.w * sx, c.h * sy};
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len < 1e-3f) return false;
  const float width = c.lineWidth * sy;
  // Normal across the line; the solid core is half a pixel narrower each side and a one
  // pixel fringe fades to clear, which anti-aliases the edge.
  const float nx = -dy / len, ny = dx / len;
  const float inner = std::max(0.f, width * 0.5f - 0.5f), outer = width * 0.5f + 0.5f;
  const float alpha = c.color.a * std::min(1.f, width);
  const float offsets[4] = {-outer, -inner, inner, outer};
  for (int k = 0; k < 4; ++k) {
    const float al = (k == 0 || k == 3) ? 0.f : alpha;
    out[2 * k] = {a.x + nx * offsets[k], a.y + ny * offsets[k], al};
    out[2 * k + 1] = {b.x + nx * offsets[k], b.y + ny * offsets[k], al};
  }
  return true;
}

LayerRules::Plan LayerRules::Next(const DrawList& list, bool sizeFits) {
  // The leading sprites that are the same as last frame's.
  size_t common = 0;
  while (common < list.cmds.size() && common < lastLead_.size() &&
         SameSprite(list.cmds[common], lastLead_[common]))
    ++common;
  stableFrames_ = (common >= kMin && common == lastCommon_) ? stableFrames_ + 1 : 0;
  lastCommon_ = common;
  lastLead_.clear();
  for (const DrawCmd& c : list.cmds) {
    if (c.kind != DrawCmd::Kind::Sprite) break;
    lastLead_.push_back(c);
  }
  if (cooldown_ > 0) --cooldown_;

  bool holds = sizeFits && !layer_.empty() && layer_.size() <= list.cmds.size();
  for (size_t i = 0; holds && i < layer_.size(); ++i) holds = SameSprite(layer_[i], list.cmds[i]);
  if (!holds && !layer_.empty()) {
    layer_.clear();  // it went stale: wait a while before trusting a new one
    cooldown_ = kCooldown;
  }
  if (holds) return {layer_.size(), false};
  if (common < kMin || stableFrames_ < kStable || cooldown_ > 0) return {};
  return {common, true};
}

void LayerRules::Built(const DrawList& list, size_t count) {
  layer_.assign(list.cmds.begin(), list.cmds.begin() + static_cast<ptrdiff_t>(count));
}

void LayerRules::Reset() {
  layer_.clear();
  lastLead_.clear();
}

}  // namespace tp
