// The hero and the gift box of the level-complete celebration: their sprites (painted by
// code, in fractions of the bitmap, like scene/Art.cpp), their bones and slots, and their
// animations. Painters lay shapes out in the sprite's own world units, origin at the
// sprite's centre, y down as in the bitmap; bones are laid out in world units, y up.
// Dependencies: platform/raster (shapes), platform/skeleton.
#include "scene/Skeletons.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/callback.h"
#include "platform/raster.h"

namespace tp {

namespace {

using raster::Paint;

constexpr float kPi = 3.14159265f;

// The game's palette: violets, golds and whites, with the backdrop's deep violet as ink.
const Color kInk = Color::Rgb(0x2A1B5E);
const Color kVioletLight = Color::Rgb(0xC9B2FF);
const Color kViolet = Color::Rgb(0x8E5CFF);
const Color kVioletDeep = Color::Rgb(0x5631C9);
const Color kGoldLight = Color::Rgb(0xFFEDA6);
const Color kGold = Color::Rgb(0xFFC83D);
const Color kGoldDeep = Color::Rgb(0xE08A1E);
const Color kBlush = Color::Rgb(0xFF8FC0);
const Color kWhite{1, 1, 1, 1};
Color White(float a) {
  return {1, 1, 1, a};
}

// A painter's view of its bitmap: sprite units to pixels about the centre.
struct Canvas {
  Bitmap& b;
  float u;  // pixels per world unit
  Vec2 c;
  Canvas(Bitmap& bitmap, Vec2 units)
      : b(bitmap),
        u(std::min(static_cast<float>(bitmap.width) / units.x,
                   static_cast<float>(bitmap.height) / units.y)),
        c{static_cast<float>(bitmap.width) * 0.5f, static_cast<float>(bitmap.height) * 0.5f} {}
  Vec2 P(float x, float y) const { return {c.x + x * u, c.y + y * u}; }
  Vec2 P(Vec2 p) const { return P(p.x, p.y); }
  float L(float units) const { return units * u; }
  float Edge() const { return std::max(1.f, 0.012f * u); }  // outline feather
  float W() const { return static_cast<float>(b.width); }
  float H() const { return static_cast<float>(b.height); }
  // Fills the shape whose signed distance (in pixels) sdf gives, over the whole bitmap: the
  // one loop of raster::FillShapeBy for every shape here, since these are painted once at a
  // celebration and a loop of each shape's own made the page's download 5.9 KB larger.
  template <class Sdf>
  void Fill(const Sdf& sdf, const Paint& paint, float feather = 1.f) {
    raster::FillShapeBy(
        b, 0, 0, W(), H(),
        [](const void* shape, float x, float y) { return (*static_cast<const Sdf*>(shape))(x, y); },
        &sdf, paint, feather);
  }
  // The shape with an ink outline of `outline` units around it, then its paint.
  template <class Sdf>
  void Inked(const Sdf& sdf, const Paint& paint, float outline = 0.045f) {
    const float o = L(outline);
    Fill([&](float x, float y) { return sdf(x, y) - o; }, Paint::Solid(kInk), Edge());
    Fill(sdf, paint, Edge());
  }
};

float SdStar(Vec2 p, Vec2 centre, float outer, float inner, int points, float turn) {
  std::vector<Vec2> pts;
  for (int k = 0; k < points * 2; ++k) {
    const float a = turn - kPi * 0.5f + static_cast<float>(k) * kPi / static_cast<float>(points);
    const float r = k % 2 == 0 ? outer : inner;
    pts.push_back({centre.x + std::cos(a) * r, centre.y + std::sin(a) * r});
  }
  return raster::SdPolygon(p, pts);
}

// --- The hero.

constexpr Vec2 kHeroBody{1.5f, 1.5f};

void PaintHeroBody(Bitmap& b) {
  Canvas k(b, kHeroBody);
  const Vec2 c = k.P(0, 0);
  const float r = k.L(0.69f);
  Paint fill = Paint::Radial(k.P(-0.24f, -0.3f), k.L(1.05f), kVioletLight, kVioletDeep);
  fill.With(0.45f, kViolet);
  k.Inked([&](float x, float y) { return raster::SdCircle({x, y}, c, r); }, fill);
  // The lighter belly and the light bounced up at the foot.
  raster::FillEllipse(b, k.P(0, 0.28f), {k.L(0.44f), k.L(0.3f)}, Paint::Solid(White(0.16f)),
                      k.L(0.08f));
  // Gloss over the crown and a bright spot.
  raster::FillEllipse(b, k.P(-0.08f, -0.42f), {k.L(0.42f), k.L(0.2f)},
                      Paint::Linear(k.P(0, -0.62f), k.P(0, -0.22f), White(0.55f), White(0.f)),
                      k.L(0.03f));
  raster::FillEllipse(b, k.P(-0.34f, -0.38f), {k.L(0.09f), k.L(0.06f)}, Paint::Solid(White(0.85f)),
                      k.L(0.02f));
  // Cheeks.
  for (float x : {-0.4f, 0.4f})
    raster::FillEllipse(b, k.P(x, 0.06f), {k.L(0.13f), k.L(0.075f)},
                        Paint::Solid(raster::WithAlpha(kBlush, 0.7f)), k.L(0.04f));
}

constexpr Vec2 kHeroEyes{0.8f, 0.44f};
constexpr float kEyeX = 0.2f;

void PaintHeroEyes(Bitmap& b) {
  Canvas k(b, kHeroEyes);
  for (float side : {-1.f, 1.f}) {
    const Vec2 e = k.P(side * kEyeX, 0);
    k.Inked(
        [&](float x, float y) {
          return raster::SdEllipse({x, y}, e, {k.L(0.12f), k.L(0.16f)});
        },
        Paint::Linear(k.P(0, -0.16f), k.P(0, 0.16f), kWhite, Color::Rgb(0xE4DCFF)), 0.03f);
    // Pupils look a little up and in, towards the player.
    const Vec2 pupil = k.P(side * (kEyeX - 0.025f), 0.035f);
    raster::FillEllipse(b, pupil, {k.L(0.075f), k.L(0.095f)}, Paint::Solid(kInk), k.Edge());
    raster::FillCircle(b, pupil + Vec2{-k.L(0.025f), -k.L(0.04f)}, k.L(0.03f), Paint::Solid(kWhite),
                       k.Edge());
  }
}

// Squeezed shut with effort: > <.
void PaintHeroEyesSquint(Bitmap& b) {
  Canvas k(b, kHeroEyes);
  const Paint ink = Paint::Solid(kInk);
  for (float side : {-1.f, 1.f}) {
    const float x0 = side * (kEyeX + 0.09f), x1 = side * (kEyeX - 0.07f);
    raster::StrokeLine(b, k.P(x0, -0.08f), k.P(x1, 0.f), k.L(0.055f), ink, k.Edge());
    raster::StrokeLine(b, k.P(x1, 0.f), k.P(x0, 0.08f), k.L(0.055f), ink, k.Edge());
  }
}

// Smiling shut with joy: ^ ^.
void PaintHeroEyesHappy(Bitmap& b) {
  Canvas k(b, kHeroEyes);
  for (float side : {-1.f, 1.f})
    raster::StrokeArc(b, k.P(side * kEyeX, 0.07f), k.L(0.1f), k.L(0.055f), kPi * 1.08f, kPi * 1.92f,
                      Paint::Solid(kInk), k.Edge());
}

constexpr Vec2 kHeroMouth{0.44f, 0.3f};

void PaintHeroMouth(Bitmap& b) {
  Canvas k(b, kHeroMouth);
  raster::StrokeArc(b, k.P(0, -0.07f), k.L(0.12f), k.L(0.045f), kPi * 0.2f, kPi * 0.8f,
                    Paint::Solid(kInk), k.Edge());
}

void PaintHeroMouthOpen(Bitmap& b) {
  Canvas k(b, kHeroMouth);
  const Vec2 c = k.P(0, -0.05f);
  // A half moon: the lower half of an ellipse with a flat top.
  auto mouth = [&](float x, float y) {
    return std::max(raster::SdEllipse({x, y}, c, {k.L(0.14f), k.L(0.15f)}), c.y - y);
  };
  k.Inked(mouth, Paint::Solid(Color::Rgb(0x5B1446)), 0.035f);
  // The tongue, kept inside the mouth.
  k.Fill(
      [&](float x, float y) {
        return std::max(mouth(x, y),
                        raster::SdEllipse({x, y}, k.P(0, 0.08f), {k.L(0.09f), k.L(0.06f)}));
      },
      Paint::Solid(Color::Rgb(0xFF6F9F)), k.Edge());
}

constexpr Vec2 kHeroAntenna{0.5f, 0.7f};

void PaintHeroAntenna(Bitmap& b) {
  Canvas k(b, kHeroAntenna);
  // The stalk grows from the bottom centre (where the bone is) to the star.
  const Vec2 base = k.P(0, 0.34f), top = k.P(0, -0.12f);
  raster::StrokeLine(b, base, top, k.L(0.1f), Paint::Solid(kInk), k.Edge());
  raster::StrokeLine(b, base, top, k.L(0.05f), Paint::Solid(kVioletDeep), k.Edge());
  const Vec2 s = k.P(0, -0.14f);
  auto star = [&](float x, float y) {
    return SdStar({x, y}, s, k.L(0.19f), k.L(0.09f), 5, 0) - k.L(0.02f);
  };
  k.Inked(star,
          Paint::Radial(k.P(-0.04f, -0.2f), k.L(0.22f), kGoldLight, kGoldDeep).With(0.5f, kGold),
          0.035f);
  raster::FillCircle(b, k.P(-0.05f, -0.2f), k.L(0.03f), Paint::Solid(White(0.9f)), k.Edge());
}

constexpr Vec2 kHeroHand{0.4f, 0.36f};

void PaintHeroHand(Bitmap& b) {
  Canvas k(b, kHeroHand);
  auto hand = [&](float x, float y) {
    const float palm = raster::SdEllipse({x, y}, k.P(0.02f, 0.02f), {k.L(0.14f), k.L(0.13f)});
    const float thumb = raster::SdCircle({x, y}, k.P(-0.1f, -0.08f), k.L(0.06f));
    return std::min(palm, thumb);
  };
  k.Inked(hand, Paint::Linear(k.P(0, -0.15f), k.P(0, 0.15f), kWhite, Color::Rgb(0xD9CCFF)), 0.035f);
}

constexpr Vec2 kHeroFoot{0.56f, 0.32f};

void PaintHeroFoot(Bitmap& b) {
  Canvas k(b, kHeroFoot);
  const Vec2 c = k.P(0.02f, 0.01f);
  k.Inked(
      [&](float x, float y) {
        return std::max(raster::SdEllipse({x, y}, c, {k.L(0.24f), k.L(0.13f)}), y - k.P(0, 0.1f).y);
      },
      Paint::Linear(k.P(0, -0.12f), k.P(0, 0.1f), kGold, kGoldDeep), 0.035f);
  raster::FillEllipse(b, k.P(-0.04f, -0.04f), {k.L(0.12f), k.L(0.04f)}, Paint::Solid(White(0.55f)),
                      k.L(0.02f));
}

// A soft shadow on the ground, drawn under both skeletons.
void PaintShadow(Bitmap& b) {
  const float w = static_cast<float>(b.width), h = static_cast<float>(b.height);
  raster::FillEllipse(b, {w * 0.5f, h * 0.5f}, {w * 0.4f, h * 0.32f},
                      Paint::Solid({0.04f, 0.02f, 0.16f, 0.45f}), std::max(1.f, h * 0.3f));
}

// --- The gift box.

constexpr Vec2 kBoxBody{2.0f, 1.7f};
// The front face of the box in the sprite's units; its foot is the sprite's foot.
constexpr float kFaceTop = -0.58f, kFaceBottom = 0.82f, kFaceHalf = 0.9f;

void PaintBoxFront(Canvas& k) {
  auto face = [&](float x, float y) {
    const Vec2 a = k.P(-kFaceHalf, kFaceTop);
    return raster::SdRoundRect({x, y}, a.x, a.y, k.L(2 * kFaceHalf), k.L(kFaceBottom - kFaceTop),
                               k.L(0.09f));
  };
  Paint fill =
      Paint::Linear(k.P(0, kFaceTop), k.P(0, kFaceBottom), Color::Rgb(0xA57BFF), kVioletDeep);
  k.Inked(face, fill, 0.05f);
  // The right side in shade, the left lit, and the lid's shadow across the top.
  k.Fill([&](float x, float y) { return std::max(face(x, y), k.P(0.55f, 0).x - x); },
         Paint::Solid(raster::WithAlpha(kInk, 0.18f)), k.Edge());
  k.Fill([&](float x, float y) { return std::max(face(x, y), x - k.P(-0.7f, 0).x); },
         Paint::Solid(White(0.12f)), k.Edge());
  k.Fill([&](float x, float y) { return std::max(face(x, y), y - k.P(0, kFaceTop + 0.14f).y); },
         Paint::Linear(k.P(0, kFaceTop), k.P(0, kFaceTop + 0.14f), raster::WithAlpha(kInk, 0.4f),
                       raster::WithAlpha(kInk, 0.f)),
         k.Edge());
  // The ribbon down the middle, with a lighter stripe.
  auto ribbon = [&](float x, float y) {
    return std::max(face(x, y), std::fabs(x - k.c.x) - k.L(0.19f));
  };
  k.Fill([&](float x, float y) { return ribbon(x, y) - k.L(0.03f); }, Paint::Solid(kInk), k.Edge());
  k.Fill(ribbon,
         Paint::Linear(k.P(-0.19f, 0), k.P(0.19f, 0), kGold, kGoldDeep).With(0.35f, kGoldLight),
         k.Edge());
  // Dots of the pattern, in pairs either side of the ribbon.
  for (float x : {-0.62f, -0.38f, 0.38f, 0.62f})
    for (float y : {-0.2f, 0.2f, 0.55f}) {
      const float dx = (y == 0.2f ? (x < 0 ? -0.12f : 0.12f) : 0.f);
      raster::FillCircle(k.b, k.P(x + dx, y), k.L(0.05f), Paint::Solid(White(0.28f)), k.Edge());
    }
}

void PaintBoxClosed(Bitmap& b) {
  Canvas k(b, kBoxBody);
  PaintBoxFront(k);
}

void PaintBoxOpen(Bitmap& b) {
  Canvas k(b, kBoxBody);
  // The inside: the far rim and the light from within, behind the front face.
  auto inside = [&](float x, float y) {
    const Vec2 a = k.P(-kFaceHalf + 0.04f, kFaceTop - 0.24f);
    return raster::SdRoundRect({x, y}, a.x, a.y, k.L(2 * kFaceHalf - 0.08f), k.L(0.5f), k.L(0.12f));
  };
  k.Inked(inside, Paint::Solid(Color::Rgb(0x3B2290)), 0.05f);
  raster::FillEllipse(
      b, k.P(0, kFaceTop - 0.02f), {k.L(0.75f), k.L(0.2f)},
      Paint::Radial(k.P(0, kFaceTop), k.L(0.75f), kGoldLight, raster::WithAlpha(kGold, 0.f))
          .With(0.4f, raster::WithAlpha(kGold, 0.8f)),
      k.L(0.05f));
  PaintBoxFront(k);
}

constexpr Vec2 kBoxLid{2.3f, 0.6f};

void PaintBoxLid(Bitmap& b) {
  Canvas k(b, kBoxLid);
  auto lid = [&](float x, float y) {
    const Vec2 a = k.P(-1.08f, -0.22f);
    return raster::SdRoundRect({x, y}, a.x, a.y, k.L(2.16f), k.L(0.44f), k.L(0.1f));
  };
  k.Inked(lid, Paint::Linear(k.P(0, -0.22f), k.P(0, 0.22f), Color::Rgb(0xBE9CFF), kViolet), 0.05f);
  k.Fill([&](float x, float y) { return std::max(lid(x, y), y - k.P(0, 0.12f).y); },
         Paint::Solid(White(0.f)), k.Edge());
  k.Fill([&](float x, float y) { return std::max(lid(x, y), k.P(0, 0.1f).y - y); },
         Paint::Solid(raster::WithAlpha(kInk, 0.2f)), k.Edge());
  raster::FillRoundRect(b, k.P(-0.95f, -0.17f).x, k.P(0, -0.17f).y, k.L(1.9f), k.L(0.07f),
                        k.L(0.035f), Paint::Solid(White(0.45f)), k.Edge());
  auto ribbon = [&](float x, float y) {
    return std::max(lid(x, y), std::fabs(x - k.c.x) - k.L(0.21f));
  };
  k.Fill([&](float x, float y) { return ribbon(x, y) - k.L(0.03f); }, Paint::Solid(kInk), k.Edge());
  k.Fill(ribbon,
         Paint::Linear(k.P(-0.21f, 0), k.P(0.21f, 0), kGold, kGoldDeep).With(0.35f, kGoldLight),
         k.Edge());
}

constexpr Vec2 kBoxBow{1.3f, 0.8f};

void PaintBoxBow(Bitmap& b) {
  Canvas k(b, kBoxBow);
  const Vec2 knot = k.P(0, 0.16f);
  auto loops = [&](float x, float y) {
    const Vec2 p{x, y};
    float d = raster::SdSegment(p, knot, k.P(-0.38f, -0.12f)) - k.L(0.17f);
    d = std::min(d, raster::SdSegment(p, knot, k.P(0.38f, -0.12f)) - k.L(0.17f));
    return d;
  };
  auto tails = [&](float x, float y) {
    const Vec2 p{x, y};
    return std::min(raster::SdSegment(p, knot, k.P(-0.26f, 0.3f)) - k.L(0.07f),
                    raster::SdSegment(p, knot, k.P(0.26f, 0.3f)) - k.L(0.07f));
  };
  const Paint gold =
      Paint::Linear(k.P(0, -0.3f), k.P(0, 0.3f), kGoldLight, kGoldDeep).With(0.4f, kGold);
  k.Inked(tails, gold, 0.04f);
  k.Inked(loops, gold, 0.045f);
  // The holes of the loops and the knot over them.
  for (float side : {-1.f, 1.f})
    raster::FillEllipse(b, k.P(side * 0.3f, -0.07f), {k.L(0.1f), k.L(0.06f)},
                        Paint::Solid(raster::WithAlpha(kGoldDeep, 0.9f)), k.Edge());
  k.Inked(
      [&](float x, float y) {
        return raster::SdCircle({x, y}, knot, k.L(0.11f));
      },
      gold, 0.04f);
  raster::FillEllipse(b, k.P(-0.2f, -0.16f), {k.L(0.07f), k.L(0.035f)}, Paint::Solid(White(0.7f)),
                      k.Edge());
}

// Rays of light behind the open box, written per pixel as it is a wide soft sprite. It is
// painted again whenever it grows on screen, so it keeps to plain arithmetic: the twelve
// rays are cos(12 a) of the pixel's angle a, taken as the real part of (x + iy)^12 / r^12.
void PaintGlow(Bitmap& b) {
  const float w = static_cast<float>(b.width), h = static_cast<float>(b.height);
  const float R = std::min(w, h) * 0.5f;
  for (int y = 0; y < b.height; ++y) {
    const float dy = (static_cast<float>(y) + 0.5f - h * 0.5f) / R;
    for (int x = 0; x < b.width; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f - w * 0.5f) / R;
      const float r2 = dx * dx + dy * dy;
      if (r2 >= 1.f || r2 <= 0.f) continue;
      const float r = std::sqrt(r2);
      // The unit direction raised to the 12th power: squared twice (4th), then 8th and 12th.
      float re = dx / r, im = dy / r;
      for (int k = 0; k < 2; ++k) {
        const float t = re * re - im * im;
        im = 2 * re * im;
        re = t;
      }
      const float re4 = re, im4 = im;
      const float re8 = re4 * re4 - im4 * im4, im8 = 2 * re4 * im4;
      const float cos12 = re8 * re4 - im8 * im4;
      const float half = 0.5f + 0.5f * cos12;
      const float ray = half * half * half;
      const float fall = (1.f - r) * (1.f - r);
      const float core = std::max(0.f, 1.f - r * 2.2f);
      const float a = std::min(1.f, ray * fall * 0.75f + core * core * 0.9f);
      // The bitmap starts clear: the pixel is written, not blended.
      const Color c = raster::Mix(kGoldLight, kWhite, core);
      uint8_t* px = &b.pixels[(static_cast<size_t>(y) * b.width + x) * 4];
      px[0] = static_cast<uint8_t>(c.r * 255.f + 0.5f);
      px[1] = static_cast<uint8_t>(c.g * 255.f + 0.5f);
      px[2] = static_cast<uint8_t>(c.b * 255.f + 0.5f);
      px[3] = static_cast<uint8_t>(a * 255.f + 0.5f);
    }
  }
}

void PaintSparkle(Bitmap& b) {
  Canvas k(b, {0.5f, 0.5f});
  raster::FillCircle(b, k.P(0, 0), k.L(0.16f), Paint::Solid(raster::WithAlpha(kGoldLight, 0.5f)),
                     k.L(0.1f));
  k.Fill(
      [&](float x, float y) {
        return SdStar({x, y}, k.P(0, 0), k.L(0.24f), k.L(0.05f), 4, 0);
      },
      Paint::Radial(k.P(0, 0), k.L(0.24f), kWhite, kGold), k.Edge());
}

// --- Registration and data.

SpriteId Sprite(Sprites& sprites, const std::string& name, Vec2 size,
                Callback<void(Bitmap&)> paint) {
  const SpriteId id = sprites.Find(name);
  return id != kNoSprite ? id : sprites.Add(SpriteDef{name, size, std::move(paint)});
}

using K = BoneKey;
// The parts are drawn at these scales of the sizes they are laid out in, so that the hero is
// a quarter of the view's width and the box a third.
constexpr float kHeroScale = 0.9f;
constexpr float kGiftScale = 1.25f;
constexpr SkeletonCurve kOut = SkeletonCurve::EaseOut;
constexpr SkeletonCurve kIn = SkeletonCurve::EaseIn;
constexpr SkeletonCurve kInOut = SkeletonCurve::EaseInOut;

Color Alpha(float a) {
  return {1, 1, 1, a};
}

}  // namespace

std::shared_ptr<const SkeletonData> MakeHeroSkeleton(Sprites& sprites) {
  const SpriteId body = Sprite(sprites, "heroBody", kHeroBody, PaintHeroBody);
  const SpriteId eyes = Sprite(sprites, "heroEyes", kHeroEyes, PaintHeroEyes);
  const SpriteId squint = Sprite(sprites, "heroEyesSquint", kHeroEyes, PaintHeroEyesSquint);
  const SpriteId happy = Sprite(sprites, "heroEyesHappy", kHeroEyes, PaintHeroEyesHappy);
  const SpriteId mouth = Sprite(sprites, "heroMouth", kHeroMouth, PaintHeroMouth);
  const SpriteId mouthOpen = Sprite(sprites, "heroMouthOpen", kHeroMouth, PaintHeroMouthOpen);
  const SpriteId antenna = Sprite(sprites, "heroAntenna", kHeroAntenna, PaintHeroAntenna);
  const SpriteId hand = Sprite(sprites, "heroHand", kHeroHand, PaintHeroHand);
  const SpriteId foot = Sprite(sprites, "heroFoot", kHeroFoot, PaintHeroFoot);
  const SpriteId shadow = Sprite(sprites, "skeletonShadow", {1, 0.25f}, PaintShadow);

  auto d = std::make_shared<SkeletonData>();
  // The root stands on the ground; everything but the shadow jumps with "jump". The body's
  // bone is at its foot, so that it squashes onto the ground.
  const int root = d->AddBone({.name = "root", .scale = {kHeroScale, kHeroScale}});
  const int shadowBone = d->AddBone({.name = "shadow", .parent = root});
  const int jump = d->AddBone({.name = "jump", .parent = root});
  const int footL = d->AddBone({.name = "footL", .parent = jump, .position = {-0.36f, 0.14f}});
  const int footR = d->AddBone({.name = "footR", .parent = jump, .position = {0.36f, 0.14f}});
  const int bodyBone = d->AddBone({.name = "body", .parent = jump, .position = {0, 0.14f}});
  const int face = d->AddBone({.name = "face", .parent = bodyBone, .position = {0, 0.8f}});
  const int stalk = d->AddBone({.name = "antenna", .parent = bodyBone, .position = {0, 1.4f}});
  const int armL = d->AddBone({.name = "armL", .parent = bodyBone, .position = {-0.62f, 0.62f}});
  const int armR = d->AddBone({.name = "armR", .parent = bodyBone, .position = {0.62f, 0.62f}});

  auto slot = [&](const char* name, int bone, const char* shown, SpriteId sprite, Vec2 size,
                  Vec2 offset = {}) {
    const int s = d->AddSlot({.name = name, .bone = bone, .attachment = shown});
    d->AddAttachment({.name = shown, .slot = s, .sprite = sprite, .size = size, .offset = offset});
    return s;
  };
  const int shadowSlot = slot("shadow", shadowBone, "shadow", shadow, {1.5f, 0.36f});
  slot("footL", footL, "foot", foot, kHeroFoot);
  slot("footR", footR, "foot", foot, {-kHeroFoot.x, kHeroFoot.y});
  slot("antenna", stalk, "antenna", antenna, kHeroAntenna, {0, 0.33f});
  slot("body", bodyBone, "body", body, kHeroBody, {0, 0.71f});
  const int eyesSlot = slot("eyes", face, "eyes", eyes, kHeroEyes, {0, 0.08f});
  d->AddAttachment({.name = "squint", .slot = eyesSlot, .sprite = squint, .offset = {0, 0.08f}});
  d->AddAttachment({.name = "happy", .slot = eyesSlot, .sprite = happy, .offset = {0, 0.08f}});
  const int mouthSlot = slot("mouth", face, "mouth", mouth, kHeroMouth, {0, -0.2f});
  d->AddAttachment({.name = "open", .slot = mouthSlot, .sprite = mouthOpen, .offset = {0, -0.2f}});
  slot("handL", armL, "hand", hand, kHeroHand, {-0.14f, 0});
  slot("handR", armR, "hand", hand, {-kHeroHand.x, kHeroHand.y}, {0.14f, 0});

  // Idle: a crouch, a jump with the arms thrown up, and a landing that squashes and settles.
  // The feet leave the ground at 0.26 s and touch it again at kLand.
  constexpr float kLand = 0.8f;
  SkeletonAnimationData& idle = d->AddAnimation("idle", 1.05f);
  idle.Translate(jump,
                 {{0, {0, 0}}, {0.24f, {0, 0}, kOut}, {0.52f, {0, 1.3f}, kIn}, {kLand, {0, 0}}})
      .Scale(bodyBone, {{0, {1, 1}, kOut},
                        {0.22f, {1.16f, 0.8f}},
                        {0.32f, {0.86f, 1.16f}, kOut},
                        {0.5f, {1, 1}},
                        {0.74f, {0.94f, 1.07f}},
                        {kLand + 0.05f, {1.18f, 0.82f}, kOut},
                        {0.95f, {0.97f, 1.04f}, kInOut},
                        {1.05f, {1, 1}}})
      .Translate(face, {{0, {0, 0}},
                        {0.22f, {0, -0.06f}},
                        {0.4f, {0, 0.06f}},
                        {kLand, {0, 0}},
                        {kLand + 0.06f, {0, -0.05f}},
                        {1.05f, {0, 0}}})
      // The hands float up over his head as he jumps and come down as he lands.
      .Translate(armL, {{0, {0, 0}, kOut},
                        {0.22f, {0.05f, -0.12f}},
                        {0.36f, {-0.06f, 0.72f}, kOut},
                        {0.6f, {-0.1f, 0.82f}},
                        {kLand, {0, 0.15f}},
                        {kLand + 0.06f, {0.03f, -0.08f}, kInOut},
                        {1.05f, {0, 0}}})
      .Translate(armR, {{0, {0, 0}, kOut},
                        {0.22f, {-0.05f, -0.12f}},
                        {0.36f, {0.06f, 0.72f}, kOut},
                        {0.6f, {0.1f, 0.82f}},
                        {kLand, {0, 0.15f}},
                        {kLand + 0.06f, {-0.03f, -0.08f}, kInOut},
                        {1.05f, {0, 0}}})
      .Rotate(armL, {{0, {0}, kOut},
                     {0.22f, {20}},
                     {0.36f, {-35}, kOut},
                     {0.6f, {-45}},
                     {kLand, {-10}},
                     {1.05f, {0}}})
      .Rotate(armR, {{0, {0}, kOut},
                     {0.22f, {-20}},
                     {0.36f, {35}, kOut},
                     {0.6f, {45}},
                     {kLand, {10}},
                     {1.05f, {0}}})
      .Rotate(stalk, {{0, {0}},
                      {0.2f, {10}},
                      {0.34f, {-18}, kInOut},
                      {0.56f, {12}, kInOut},
                      {kLand, {-6}},
                      {kLand + 0.08f, {16}, kInOut},
                      {0.97f, {-6}, kInOut},
                      {1.05f, {0}}})
      .Rotate(footL, {{0.26f, {0}}, {0.42f, {-18}, kInOut}, {kLand - 0.04f, {0}}})
      .Rotate(footR, {{0.26f, {0}}, {0.42f, {18}, kInOut}, {kLand - 0.04f, {0}}})
      .Translate(footL, {{0.26f, {0, 0}}, {0.42f, {0.06f, 0.02f}, kInOut}, {kLand - 0.04f, {0, 0}}})
      .Translate(footR,
                 {{0.26f, {0, 0}}, {0.42f, {-0.06f, 0.02f}, kInOut}, {kLand - 0.04f, {0, 0}}})
      .Attach(eyesSlot, {{0.06f, "squint"}, {0.3f, "happy"}, {kLand + 0.1f, "eyes"}})
      .Attach(mouthSlot, {{0.3f, "open"}, {kLand + 0.12f, "mouth"}})
      .Event(kLand, "end_animation");
  // The shadow stays on the ground, shrinking and fading as he rises.
  idle.Scale(shadowBone, {{0, {1, 1}},
                          {0.22f, {1.12f, 1}},
                          {0.3f, {1, 1}, kOut},
                          {0.52f, {0.55f, 0.55f}, kIn},
                          {kLand, {1, 1}},
                          {kLand + 0.05f, {1.15f, 1}},
                          {1.05f, {1, 1}}})
      .Tint(shadowSlot, {{0.26f, Alpha(1)}, {0.52f, Alpha(0.45f)}, {kLand, Alpha(1)}});
  return d;
}

std::shared_ptr<const SkeletonData> MakeGiftBoxSkeleton(Sprites& sprites) {
  const SpriteId closed = Sprite(sprites, "giftBox", kBoxBody, PaintBoxClosed);
  const SpriteId open = Sprite(sprites, "giftBoxOpen", kBoxBody, PaintBoxOpen);
  const SpriteId lidSprite = Sprite(sprites, "giftLid", kBoxLid, PaintBoxLid);
  const SpriteId bowSprite = Sprite(sprites, "giftBow", kBoxBow, PaintBoxBow);
  const SpriteId glowSprite = Sprite(sprites, "giftGlow", {4, 4}, PaintGlow);
  const SpriteId sparkle = Sprite(sprites, "giftSparkle", {0.5f, 0.5f}, PaintSparkle);
  const SpriteId shadow = Sprite(sprites, "skeletonShadow", {1, 0.25f}, PaintShadow);

  auto d = std::make_shared<SkeletonData>();
  // The root stands on the ground; the box's bone is at its foot, so it squashes onto it;
  // the lid's bone is at the lid's centre, where it sits on the box.
  constexpr float kTop = kFaceBottom - kFaceTop;  // the front face's height: the box top
  const int root = d->AddBone({.name = "root", .scale = {kGiftScale, kGiftScale}});
  const int glow = d->AddBone({.name = "glow", .parent = root, .position = {0, kTop}});
  const int box = d->AddBone({.name = "box", .parent = root});
  const int lid = d->AddBone({.name = "lid", .parent = box, .position = {0, kTop + 0.12f}});
  const int bow = d->AddBone({.name = "bow", .parent = lid, .position = {0, 0.2f}});
  const int shadowBone = d->AddBone({.name = "shadow", .parent = root});

  const int glowSlot =
      d->AddSlot({.name = "glow", .bone = glow, .attachment = "glow", .color = Alpha(0)});
  d->AddAttachment({.name = "glow", .slot = glowSlot, .sprite = glowSprite, .size = {4.4f, 4.4f}});
  const int shadowSlot = d->AddSlot({.name = "shadow", .bone = shadowBone, .attachment = "shadow"});
  d->AddAttachment({.name = "shadow", .slot = shadowSlot, .sprite = shadow, .size = {2.5f, 0.5f}});
  const int boxSlot = d->AddSlot({.name = "box", .bone = box, .attachment = "closed"});
  d->AddAttachment({.name = "closed",
                    .slot = boxSlot,
                    .sprite = closed,
                    .size = kBoxBody,
                    .offset = {0, kFaceBottom}});
  d->AddAttachment({.name = "open",
                    .slot = boxSlot,
                    .sprite = open,
                    .size = kBoxBody,
                    .offset = {0, kFaceBottom}});
  const int lidSlot = d->AddSlot({.name = "lid", .bone = lid, .attachment = "lid"});
  d->AddAttachment({.name = "lid", .slot = lidSlot, .sprite = lidSprite, .size = kBoxLid});
  const int bowSlot = d->AddSlot({.name = "bow", .bone = bow, .attachment = "bow"});
  d->AddAttachment(
      {.name = "bow", .slot = bowSlot, .sprite = bowSprite, .size = kBoxBow, .offset = {0, 0.24f}});

  // Sparkles burst from the opening to these places and twinkle there while it stays open.
  struct Spark {
    Vec2 to;
    float size;
    float phase;  // of the twinkle, in loops
  };
  // Twinkle phases stay within a quarter loop of the ends, so a twinkle never wraps.
  const Spark sparks[] = {{{-1.25f, 1.0f}, 0.55f, 0.25f},
                          {{1.3f, 0.75f}, 0.45f, 0.62f},
                          {{-0.8f, 2.0f}, 0.4f, 0.75f},
                          {{0.95f, 1.85f}, 0.6f, 0.4f},
                          {{0.15f, 2.45f}, 0.35f, 0.52f}};
  std::vector<int> sparkBones, sparkSlots;
  for (size_t i = 0; i < std::size(sparks); ++i) {
    const std::string name = "spark" + std::to_string(i);
    const int b = d->AddBone({.name = name, .parent = root, .position = {0, kTop}});
    const int s = d->AddSlot({.name = name, .bone = b, .attachment = "spark", .color = Alpha(0)});
    d->AddAttachment(
        {.name = "spark", .slot = s, .sprite = sparkle, .size = {sparks[i].size, sparks[i].size}});
    sparkBones.push_back(b);
    sparkSlots.push_back(s);
  }

  // gift_2: three growing shakes with the lid rattling, a squash, and the burst: the lid
  // flies off and hangs above the open box, light pours out, sparkles fly. The light comes
  // in by its alpha more than by its size: a growing sprite is painted again as it grows.
  constexpr float kBurst = 0.92f, kOpen = 1.38f;
  constexpr Vec2 kLidUp{0.08f, 1.05f};
  constexpr float kLidTurn = -12;
  SkeletonAnimationData& g = d->AddAnimation("gift_2", 1.5f);
  g.Rotate(box, {{0, {0}, kInOut},
                 {0.08f, {-4}, kInOut},
                 {0.18f, {4}, kInOut},
                 {0.28f, {-6}, kInOut},
                 {0.38f, {6}, kInOut},
                 {0.5f, {-8}, kInOut},
                 {0.62f, {8}, kInOut},
                 {0.74f, {0}}})
      .Scale(box, {{0, {1, 1}},
                   {0.74f, {1, 1}, kOut},
                   {0.88f, {1.13f, 0.84f}, kIn},
                   {kBurst + 0.04f, {0.9f, 1.12f}, kOut},
                   {1.12f, {1.04f, 0.97f}, kInOut},
                   {1.26f, {1, 1}}})
      .Translate(lid, {{0, {0, 0}},
                       {0.1f, {0, 0.07f}, kIn},
                       {0.16f, {0, 0}},
                       {0.32f, {0, 0.1f}, kIn},
                       {0.38f, {0, 0}},
                       {0.55f, {0, 0.14f}, kIn},
                       {0.62f, {0, 0}},
                       {kBurst, {0, -0.06f}, kOut},
                       {1.12f, {kLidUp.x + 0.05f, kLidUp.y + 0.45f}, kInOut},
                       {kOpen, kLidUp}})
      .Rotate(lid, {{kBurst, {0}, kOut}, {1.12f, {kLidTurn - 10}, kInOut}, {kOpen, {kLidTurn}}})
      .Rotate(bow,
              {{kBurst, {0}, kOut}, {1.08f, {22}, kInOut}, {1.24f, {-10}, kInOut}, {kOpen, {0}}})
      .Attach(boxSlot, {{kBurst, "open"}})
      .Scale(
          glow,
          {{kBurst - 0.02f, {0.85f, 0.85f}, kOut}, {1.14f, {1.12f, 1.12f}, kInOut}, {1.5f, {1, 1}}})
      .Rotate(glow, {{kBurst, {0}}, {1.5f, {12}}})
      .Tint(glowSlot, {{kBurst - 0.02f, Alpha(0)}, {1.0f, Alpha(1)}, {1.5f, Alpha(0.9f)}})
      .Scale(shadowBone, {{0.74f, {1, 1}}, {0.88f, {1.1f, 1}}, {1.0f, {0.95f, 1}}, {1.2f, {1, 1}}})
      .Event(kOpen, "blyam");
  for (size_t i = 0; i < std::size(sparks); ++i) {
    const Vec2 to{sparks[i].to.x, sparks[i].to.y - kTop};
    g.Translate(sparkBones[i], {{kBurst, {0, 0}, kOut}, {1.3f, to}})
        .Scale(sparkBones[i],
               {{kBurst, {0.2f, 0.2f}, kOut}, {1.08f, {1.3f, 1.3f}, kInOut}, {1.5f, {1, 1}}})
        .Tint(sparkSlots[i], {{kBurst, Alpha(0)}, {kBurst + 0.05f, Alpha(1)}});
  }

  // gift_2_idle: the open box breathes, the lid bobs above it, the light sways and swells
  // and the sparkles twinkle.
  constexpr float kLoop = 1.6f;
  SkeletonAnimationData& i = d->AddAnimation("gift_2_idle", kLoop);
  i.Attach(boxSlot, {{0, "open"}})
      .Scale(box, {{0, {1, 1}, kInOut}, {kLoop * 0.5f, {1.025f, 0.98f}, kInOut}, {kLoop, {1, 1}}})
      .Translate(lid, {{0, kLidUp, kInOut},
                       {kLoop * 0.5f, {kLidUp.x, kLidUp.y + 0.12f}, kInOut},
                       {kLoop, kLidUp}})
      .Rotate(
          lid,
          {{0, {kLidTurn}, kInOut}, {kLoop * 0.5f, {kLidTurn + 5}, kInOut}, {kLoop, {kLidTurn}}})
      .Scale(glow, {{0, {1, 1}, kInOut}, {kLoop * 0.5f, {1.07f, 1.07f}, kInOut}, {kLoop, {1, 1}}})
      .Rotate(glow, {{0, {12}, kInOut}, {kLoop * 0.5f, {24}, kInOut}, {kLoop, {12}}})
      .Tint(glowSlot, {{0, Alpha(0.9f)}});
  for (size_t s = 0; s < std::size(sparks); ++s) {
    const Vec2 to{sparks[s].to.x, sparks[s].to.y - kTop};
    // Each twinkles once a loop, at its own moment: small and faint, then full again.
    const float at = sparks[s].phase * kLoop;
    const float lo = std::max(0.f, at - kLoop * 0.25f), hi = std::min(kLoop, at + kLoop * 0.25f);
    i.Translate(sparkBones[s], {{0, to}})
        .Scale(sparkBones[s], {{lo, {1, 1}, kInOut}, {at, {0.45f, 0.45f}, kInOut}, {hi, {1, 1}}})
        .Tint(sparkSlots[s], {{lo, Alpha(1), kInOut}, {at, Alpha(0.35f), kInOut}, {hi, Alpha(1)}});
  }

  // gift_2_end: the lid drops back on, the light goes out, and the box pops and shrinks
  // away; "gift_2_end" fires when it is gone.
  constexpr float kShut = 0.22f, kGone = 0.75f;
  SkeletonAnimationData& e = d->AddAnimation("gift_2_end", kGone);
  e.Attach(boxSlot, {{0, "open"}, {kShut, "closed"}})
      .Translate(lid, {{0, kLidUp, kIn}, {kShut, {0, 0}}})
      .Rotate(lid, {{0, {kLidTurn}, kIn}, {kShut, {0}}})
      .Rotate(bow, {{kShut, {0}}, {kShut + 0.08f, {-14}, kInOut}, {kShut + 0.2f, {6}}})
      .Scale(
          box,
          {{kShut, {1, 1}, kOut}, {kShut + 0.06f, {1.12f, 0.86f}, kInOut}, {kShut + 0.14f, {1, 1}}})
      .Scale(glow, {{0, {1, 1}, kIn}, {kShut, {0.3f, 0.3f}}})
      .Rotate(glow, {{0, {12}}})
      .Tint(glowSlot, {{0, Alpha(0.9f)}, {kShut, Alpha(0)}})
      .Scale(root, {{0.4f, {1, 1}, kOut}, {0.48f, {1.1f, 1.1f}, kIn}, {kGone, {0, 0}}})
      .Rotate(root, {{0.48f, {0}, kIn}, {kGone, {-20}}})
      .Event(kGone, "gift_2_end");
  for (size_t s = 0; s < std::size(sparks); ++s) {
    const Vec2 to{sparks[s].to.x, sparks[s].to.y - kTop};
    e.Translate(sparkBones[s], {{0, to, kIn}, {kShut, {0, 0}}})
        .Scale(sparkBones[s], {{0, {1, 1}, kIn}, {kShut, {0.2f, 0.2f}}})
        .Tint(sparkSlots[s], {{0, Alpha(1)}, {kShut, Alpha(0)}});
  }
  return d;
}

namespace {

GameObject& MakeSkeletonObject(Scene& scene, GameObject* parent, std::string name,
                               std::shared_ptr<const SkeletonData> data) {
  GameObject& o = scene.CreateObject(std::move(name), parent);
  o.AddComponent<SkeletonAnimation>().SetSkeleton(std::move(data));
  return o;
}

}  // namespace

GameObject& MakeHero(Scene& scene, GameObject* parent) {
  return MakeSkeletonObject(scene, parent, "Hero", MakeHeroSkeleton(scene.sprites()));
}

GameObject& MakeGiftBox(Scene& scene, GameObject* parent) {
  return MakeSkeletonObject(scene, parent, "GiftBox", MakeGiftBoxSkeleton(scene.sprites()));
}

}  // namespace tp
