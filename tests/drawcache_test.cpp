// The sprite cache paints smooth art at a fraction of its drawn size and still lays it over
// the whole place it is drawn at.
#include "platform/drawcache.h"

#include <gtest/gtest.h>

#include <vector>

namespace tp {
namespace {

class RecordingHost : public TextureHost {
 public:
  TextureHandle Upload(const Bitmap& b) override {
    sizes.push_back({b.width, b.height});
    return sizes.size();
  }
  void Release(TextureHandle) override { ++released; }
  struct Size {
    int w, h;
  };
  std::vector<Size> sizes;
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

}  // namespace
}  // namespace tp
