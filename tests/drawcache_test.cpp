// The sprite cache paints smooth art at a fraction of its drawn size and still lays it over
// the whole place it is drawn at; drafts are stretched over their place and painted whole
// later, to the very texture a cache without drafts paints.
#include "platform/drawcache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tp {
namespace {

// A new bitmap is clear, and the ink's box is the inked pixels' bounds grown by one pixel
// within the bitmap, wherever the ink lies: none, one pixel in a corner or the middle, two far
// apart (the left-most found on a lower row than the right-most), the whole bitmap.
TEST(InkRectTest, BoundsTheInkGrownByOnePixelInsideTheBitmap) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> inked;  // (x, y) of 10 x 6
    PixelRect want;
  };
  const Case cases[] = {
      {"none", {}, {0, 0, 0, 0}},
      {"top left corner", {{0, 0}}, {0, 0, 2, 2}},
      {"bottom right corner", {{9, 5}}, {8, 4, 2, 2}},
      {"middle", {{4, 2}}, {3, 1, 3, 3}},
      {"far apart", {{7, 1}, {2, 4}}, {1, 0, 8, 6}},
  };
  for (const Case& c : cases) {
    Bitmap b(10, 6);
    ASSERT_EQ(b.pixels.size(), 10u * 6 * 4);
    for (uint8_t v : b.pixels) ASSERT_EQ(v, 0) << c.name;
    for (auto [x, y] : c.inked) b.pixels[(static_cast<size_t>(y) * 10 + x) * 4 + 3] = 1;
    const PixelRect r = InkRect(b);
    EXPECT_EQ(r.x, c.want.x) << c.name;
    EXPECT_EQ(r.y, c.want.y) << c.name;
    EXPECT_EQ(r.w, c.want.w) << c.name;
    EXPECT_EQ(r.h, c.want.h) << c.name;
  }
  Bitmap whole(10, 6);
  for (size_t i = 3; i < whole.pixels.size(); i += 4) whole.pixels[i] = 255;
  const PixelRect r = InkRect(whole);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.w, 10);
  EXPECT_EQ(r.h, 6);
}

class RecordingHost : public TextureHost {
 public:
  TextureHandle Upload(const Bitmap& b) override {
    sizes.push_back({b.width, b.height});
    pixels.push_back(b.pixels);
    return sizes.size();
  }
  void Release(TextureHandle) override { ++released; }
  struct Size {
    int w, h;
  };
  std::vector<Size> sizes;
  std::vector<std::vector<uint8_t>> pixels;  // of each upload, by handle - 1
  int released = 0;
};

SpriteDef Flat(float detail) {
  SpriteDef def{
      "flat", {1, 1}, [](Bitmap& b) { std::fill(b.pixels.begin(), b.pixels.end(), 255); }};
  def.detail = detail;
  return def;
}

TEST(SpriteCacheTest, PaintsAtItsDetailAndCoversTheWholeDrawnRect) {
  struct Case {
    float detail, w, h;
    int texW, texH;
  };
  const Case cases[] = {
      {1.f, 100, 50, 100, 50},
      {0.5f, 1170, 2080, 585, 1040},
      {1.f / 64, 1170, 2080, 19, 33},
      {1.f / 64, 20, 10, 1, 1},  // never below a texel
  };
  for (const Case& c : cases) {
    RecordingHost host;
    SpriteCache cache(host);
    const SpriteDef def = Flat(c.detail);
    const SpriteTexture* e = cache.Get(1, def, c.w, c.h, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->width, c.texW) << c.detail << " " << c.w;
    EXPECT_EQ(e->height, c.texH) << c.detail << " " << c.h;
    DrawCmd cmd;
    cmd.kind = DrawCmd::Kind::Sprite;
    cmd.x = c.w / 2;
    cmd.y = c.h / 2;
    cmd.w = c.w;
    cmd.h = c.h;
    SpriteQuad q;
    ASSERT_TRUE(PlaceSprite(cmd, *e, c.w, c.h, 1, 1, q));
    EXPECT_NEAR(q.dst.x, 0, 1e-3);
    EXPECT_NEAR(q.dst.y, 0, 1e-3);
    EXPECT_NEAR(q.dst.w, c.w, 1e-3);
    EXPECT_NEAR(q.dst.h, c.h, 1e-3);
  }
}

TEST(SpriteCacheTest, RepaintsSmoothArtByItsTexelsNotItsPixels) {
  RecordingHost host;
  SpriteCache cache(host);
  const SpriteDef def = Flat(0.5f);
  cache.Get(1, def, 400, 200, 1);
  cache.Get(1, def, 420, 210, 2);  // within the slack a texture serves: no new painting
  ASSERT_EQ(host.sizes.size(), 1u);
  cache.Get(1, def, 800, 400, 3);  // a view twice the size: painted anew, at half of it
  ASSERT_EQ(host.sizes.size(), 2u);
  EXPECT_EQ(host.sizes.back().w, 400);
  EXPECT_EQ(host.sizes.back().h, 200);
}

TEST(SpriteCacheTest, APopPaintsItsLargerSizeOnceAndLaterPopsPaintNothing) {
  RecordingHost host;
  SpriteCache cache(host);
  const SpriteDef def = Flat(1.f);
  uint64_t frame = 0;
  // A ball of 100 pixels grows to 126 and back, as a merge's pop does, three times over.
  auto pop = [&] {
    for (float s : {100.f, 110.f, 118.f, 126.f, 118.f, 110.f, 100.f}) {
      const SpriteTexture* e = cache.Get(1, def, s, s, ++frame);
      ASSERT_NE(e, nullptr);
      // Never stretched past its slack nor drawn well below its size.
      EXPECT_LE(s, static_cast<float>(e->width) * 1.08f) << s;
      EXPECT_GE(s, static_cast<float>(e->width) * 0.8f) << s;
    }
  };
  pop();
  ASSERT_EQ(host.sizes.size(), 2u) << "the ball, then its pop's size";
  EXPECT_EQ(cache.Get(1, def, 100, 100, ++frame)->width, 100) << "back on the first texture";
  pop();
  pop();
  EXPECT_EQ(host.sizes.size(), 2u) << "later pops paint nothing";
  EXPECT_EQ(host.released, 0);
  EXPECT_EQ(cache.Textures(), 2u);
  EXPECT_EQ(cache.Pixels(), 100u * 100u + static_cast<size_t>(host.sizes[1].w) * host.sizes[1].h);

  // A view made twice the size is painted anew and keeps neither old texture.
  cache.Get(1, def, 200, 200, ++frame);
  EXPECT_EQ(cache.Textures(), 1u);
  EXPECT_EQ(host.released, 2);
  cache.Clear();
  EXPECT_EQ(host.released, static_cast<int>(host.sizes.size()));
  EXPECT_EQ(cache.Pixels(), 0u);
}

// A painting that differs wherever it is looked at: any stretch or shift shows.
void Ramp(Bitmap& b) {
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      uint8_t* p = &b.pixels[(static_cast<size_t>(y) * b.width + x) * 4];
      p[0] = static_cast<uint8_t>(x * 255 / b.width);
      p[1] = static_cast<uint8_t>(y * 255 / b.height);
      p[2] = static_cast<uint8_t>((x * 7 + y * 3) & 255);
      p[3] = (x + y) % 5 == 0 ? 0 : 255;
    }
}

DrawCmd SpriteAt(SpriteId id, float w, float h) {
  DrawCmd cmd;
  cmd.kind = DrawCmd::Kind::Sprite;
  cmd.sprite = id;
  cmd.x = w / 2;
  cmd.y = h / 2;
  cmd.w = w;
  cmd.h = h;
  return cmd;
}

TEST(SpriteCacheTest, ADraftCoversItsPlaceAndRefinesToTheTextureOfACacheWithoutDrafts) {
  struct Case {
    float detail, w, h;
  };
  // Sharp art, smooth art at half its size, and a size that a third does not divide.
  for (const Case c : {Case{1.f, 300, 150}, Case{0.5f, 1170, 2532}, Case{1.f, 191, 191}}) {
    Sprites sprites;
    const SpriteId id = sprites.Add(SpriteDef{"ramp", {1, 1}, Ramp, c.detail});
    const SpriteDef& def = *sprites.Get(id);
    RecordingHost whole, drafted;
    SpriteCache plain(whole), cache(drafted);
    const SpriteTexture* want = plain.Get(id, def, c.w, c.h, 1);
    cache.draft = 1.f / 3;
    const SpriteTexture* e = cache.Get(id, def, c.w, c.h, 1);
    cache.draft = 1;
    ASSERT_TRUE(want && e);
    EXPECT_TRUE(e->draft);
    EXPECT_EQ(cache.Drafts(), 1u);
    EXPECT_EQ(e->width, static_cast<int>(std::ceil(c.w * c.detail * (1.f / 3)))) << c.w;
    EXPECT_EQ(e->height, static_cast<int>(std::ceil(c.h * c.detail * (1.f / 3)))) << c.h;
    SpriteQuad q;
    ASSERT_TRUE(PlaceSprite(SpriteAt(id, c.w, c.h), *e, c.w, c.h, 1, 1, q));
    // The ink rect is grown by a pixel for filtering, so the quad may reach a little past.
    const float texel = c.w / static_cast<float>(e->width);
    EXPECT_NEAR(q.dst.x, 0, texel);
    EXPECT_NEAR(q.dst.x + q.dst.w, c.w, texel);
    EXPECT_NEAR(q.dst.y + q.dst.h, c.h, texel);
    // Drawn again meanwhile, it stays a draft: the grow and shrink rules wait for its
    // painting, and nothing is painted in a frame.
    cache.Get(id, def, c.w, c.h, 2);
    EXPECT_EQ(drafted.sizes.size(), 1u);

    EXPECT_EQ(cache.Refine(sprites, std::numeric_limits<double>::infinity()), 1);
    EXPECT_FALSE(e->draft);
    EXPECT_EQ(cache.Drafts(), 0u);
    EXPECT_EQ(e->width, want->width);
    EXPECT_EQ(e->height, want->height);
    EXPECT_EQ(e->ink.x, want->ink.x);
    EXPECT_EQ(e->ink.w, want->ink.w);
    EXPECT_EQ(e->ink.h, want->ink.h);
    EXPECT_EQ(drafted.pixels.back(), whole.pixels.back()) << "the same painting";
    EXPECT_EQ(drafted.released, 1) << "the draft's texture";
    EXPECT_EQ(cache.Pixels(), plain.Pixels());
    EXPECT_EQ(cache.Textures(), 1u);
    EXPECT_EQ(cache.Refine(sprites, 1), 0) << "nothing left";
  }
}

TEST(SpriteCacheTest, RefineWorksThroughTheNewestDraftsFirstWithinItsTimeAndDropsLostOnes) {
  Sprites sprites;
  std::vector<SpriteId> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(sprites.Add(SpriteDef{"ramp", {1, 1}, Ramp}));
  RecordingHost host;
  SpriteCache cache(host);
  cache.draft = 0.25f;
  // Drawn in frames 1 to 4; the first one again at a larger size in frame 5, and a sprite
  // too small to save anything by a draft is painted whole at once.
  for (int i = 0; i < 4; ++i) cache.Get(ids[i], *sprites.Get(ids[i]), 80, 40, i + 1);
  cache.Get(ids[0], *sprites.Get(ids[0]), 160, 80, 5);
  const SpriteId tiny = sprites.Add(SpriteDef{"dot", {1, 1}, Ramp});
  EXPECT_FALSE(cache.Get(tiny, *sprites.Get(tiny), 1, 1, 5)->draft);
  EXPECT_EQ(cache.Drafts(), 4u);
  ASSERT_EQ(host.sizes.size(), 5u);
  EXPECT_EQ(host.sizes[0].w, 20) << "a quarter of 80";

  // No time at all still paints one a call: the newest, at the size it was drawn at last.
  EXPECT_EQ(cache.Refine(sprites, 0), 1);
  EXPECT_EQ(host.sizes.back().w, 160);
  EXPECT_EQ(host.sizes.back().h, 80);
  EXPECT_EQ(cache.Refine(sprites, 0), 1);
  EXPECT_EQ(cache.Get(ids[3], *sprites.Get(ids[3]), 80, 40, 6)->width, 80) << "frame 4's";
  EXPECT_EQ(cache.Drafts(), 2u);

  // A draft whose sprite is gone (another game's sprites) is dropped, not painted.
  Sprites fewer;
  fewer.Add(SpriteDef{"ramp", {1, 1}, Ramp});
  const size_t uploads = host.sizes.size();
  const int released = host.released;
  EXPECT_EQ(cache.Refine(fewer, std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(cache.Drafts(), 0u);
  EXPECT_EQ(host.sizes.size(), uploads);
  EXPECT_EQ(host.released, released + 2);
  EXPECT_EQ(cache.Textures(), 3u) << "the two refined and the tiny one";
  cache.Clear();
  EXPECT_EQ(host.released, static_cast<int>(host.sizes.size()));
  EXPECT_EQ(cache.Pixels(), 0u);
}

TEST(TextCacheTest, ADraftIsStretchedOverItsPlaceAndRefinesToTheTextRenderedWhole) {
  RecordingHost whole, drafted;
  TextCache plain(whole), cache(drafted);
  DrawCmd cmd;
  cmd.kind = DrawCmd::Kind::Text;
  cmd.text = "Play 2048";
  cmd.fontPx = 60;
  cmd.x = 200;
  cmd.y = 100;
  TextRequest r;
  ASSERT_TRUE(RequestText(cmd, 1, r));
  const TextTexture* want = plain.Get(cmd.text, r.cachePx, cmd.align, r.wrapRatio);
  cache.draft = 1.f / 3;
  const TextTexture* t = cache.Get(cmd.text, r.cachePx, cmd.align, r.wrapRatio);
  // Too small to be worth a draft: rendered whole at once.
  EXPECT_FALSE(cache.Get("9", 12, TextAlign::Center, 0)->draft);
  cache.draft = 1;
  ASSERT_TRUE(want && t && want->texture && t->texture);
  EXPECT_TRUE(t->draft);
  EXPECT_EQ(cache.Drafts(), 1u);
  EXPECT_FLOAT_EQ(t->px, 20);
  // Stretched over the place of the whole text: the same centre, the size but for its
  // empty border (a pixel of the draft is three of the whole) and its pixel rounding.
  const SpriteQuad wq = PlaceText(cmd, *want, r, 1, 1), dq = PlaceText(cmd, *t, r, 1, 1);
  EXPECT_NEAR(dq.dst.x + dq.dst.w / 2, wq.dst.x + wq.dst.w / 2, 2);
  EXPECT_NEAR(dq.dst.y + dq.dst.h / 2, wq.dst.y + wq.dst.h / 2, 2);
  EXPECT_NEAR(dq.dst.w, wq.dst.w, 10);
  EXPECT_NEAR(dq.dst.h, wq.dst.h, 10);
  EXPECT_EQ(cache.Get(cmd.text, r.cachePx, cmd.align, r.wrapRatio), t) << "met again: the same";

  EXPECT_EQ(cache.Refine(0), 1);
  EXPECT_EQ(cache.Drafts(), 0u);
  EXPECT_FALSE(t->draft);
  EXPECT_EQ(drafted.pixels.back(), whole.pixels.back()) << "the same rendering";
  const SpriteQuad q = PlaceText(cmd, *t, r, 1, 1);
  EXPECT_EQ(q.dst.x, wq.dst.x);
  EXPECT_EQ(q.dst.y, wq.dst.y);
  EXPECT_EQ(q.dst.w, wq.dst.w);
  EXPECT_EQ(q.dst.h, wq.dst.h);
  EXPECT_EQ(drafted.released, 1);
  EXPECT_EQ(cache.Refine(1), 0);
}

}  // namespace
}  // namespace tp
