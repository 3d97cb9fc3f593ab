// The hero and the gift box of the level-complete celebration: their sprites (painted by
// code, in fractions of the bitmap, like scene/Art.cpp), their bones and slots, and their
// animations. Painters lay shapes out in the sprite's own world units, origin at the
// sprite's centre, y down as in the bitmap; bones are laid out in world units, y up.
// Dependencies: platform/raster (shapes), platform/skeleton.
#include "scene/Skeletons.h"

#include <algorithm>
#include <cmath>
#include <span>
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
//
// Both skeletons are tables: their sprites, bones, slots and attachments as rows in the
// order they are added (a bone's or slot's place in its table is its index), and each
// animation as a list of timelines whose keys follow one another in one key table.

struct SpriteRow {
  const char* name;
  Vec2 size;
  void (*paint)(Bitmap&);
};
struct BoneRow {
  const char* name;
  int8_t parent;  // -1 for the root
  Vec2 position{};
  Vec2 scale{1, 1};
};
struct SlotRow {
  const char* name;
  int8_t bone;
  const char* attachment;  // shown in the setup pose
  float alpha = 1;
};
struct AttachmentRow {
  const char* name;
  int8_t slot;
  int8_t sprite;  // a row of the skeleton's sprites
  Vec2 size{};    // zero: the sprite's own size
  Vec2 offset{};
};

// What a timeline animates: a bone's channel (BoneChannel's values), a slot's colour or a
// slot's attachment.
enum Channel : uint8_t { kTranslate, kRotate, kScale, kTint, kAttach };
static_assert(kTranslate == static_cast<uint8_t>(BoneChannel::Translate) &&
              kRotate == static_cast<uint8_t>(BoneChannel::Rotate) &&
              kScale == static_cast<uint8_t>(BoneChannel::Scale));
// A timeline: its next `keys` keys, from the key table (a tint's alpha is a key's x) or,
// for an attachment, from the swap table.
struct Line {
  Channel what;
  int8_t target;  // the bone, or the slot
  uint8_t keys;
};
struct Swap {
  float time;
  const char* attachment;
};
struct AnimationRows {
  const char* name;
  float duration;
  std::span<const Line> lines;
  const BoneKey* keys;
  const Swap* swaps;
  const char* event = nullptr;  // one named moment, or none
  float eventTime = 0;
};

// The keys the lines of a table read, counted, so that a table whose counts and keys part
// ways does not build.
constexpr size_t KeysRead(std::span<const Line> lines, bool swaps) {
  size_t n = 0;
  for (const Line& l : lines)
    if ((l.what == kAttach) == swaps) n += l.keys;
  return n;
}

Color Alpha(float a) {
  return {1, 1, 1, a};
}

void AddLines(SkeletonAnimationData& a, std::span<const Line> lines, const BoneKey* keys,
              const Swap* swaps) {
  for (const Line& l : lines) {
    if (l.what == kAttach) {
      AttachmentTimeline& t = a.attachments.emplace_back();
      t.slot = l.target;
      for (int k = 0; k < l.keys; ++k, ++swaps) t.keys.push_back({swaps->time, swaps->attachment});
    } else if (l.what == kTint) {
      ColorTimeline& t = a.colors.emplace_back();
      t.slot = l.target;
      for (int k = 0; k < l.keys; ++k, ++keys)
        t.keys.push_back({keys->time, Alpha(keys->value.x), keys->curve});
    } else {
      a.bones.push_back({l.target, static_cast<BoneChannel>(l.what), {keys, keys + l.keys}});
      keys += l.keys;
    }
  }
}

SkeletonAnimationData& AddAnimation(SkeletonData& d, const AnimationRows& rows) {
  SkeletonAnimationData& a = d.AddAnimation(rows.name, rows.duration);
  AddLines(a, rows.lines, rows.keys, rows.swaps);
  if (rows.event) a.Event(rows.eventTime, rows.event);
  return a;
}

Shared<SkeletonData> MakeSkeleton(Sprites& sprites, std::span<const SpriteRow> spriteRows,
                                           std::span<const BoneRow> bones,
                                           std::span<const SlotRow> slots,
                                           std::span<const AttachmentRow> attachments) {
  // The sprites are registered on first use: the shadow is both skeletons'.
  SpriteId ids[16];
  for (size_t i = 0; i < spriteRows.size(); ++i) {
    const SpriteRow& r = spriteRows[i];
    const SpriteId id = sprites.Find(r.name);
    ids[i] = id != kNoSprite ? id : sprites.Add(SpriteDef{r.name, r.size, r.paint});
  }
  auto d = MakeShared<SkeletonData>();
  for (const BoneRow& b : bones)
    d->AddBone({.name = b.name, .parent = b.parent, .position = b.position, .scale = b.scale});
  for (const SlotRow& s : slots)
    d->AddSlot(
        {.name = s.name, .bone = s.bone, .attachment = s.attachment, .color = Alpha(s.alpha)});
  for (const AttachmentRow& a : attachments)
    d->AddAttachment({.name = a.name,
                      .slot = a.slot,
                      .sprite = ids[a.sprite],
                      .size = a.size,
                      .offset = a.offset});
  return d;
}

// The parts are drawn at these scales of the sizes they are laid out in, so that the hero is
// a quarter of the view's width and the box a third.
constexpr float kHeroScale = 0.9f;
constexpr float kGiftScale = 1.25f;
constexpr SkeletonCurve kOut = SkeletonCurve::EaseOut;
constexpr SkeletonCurve kIn = SkeletonCurve::EaseIn;
constexpr SkeletonCurve kInOut = SkeletonCurve::EaseInOut;

// --- The hero.

namespace hero {

enum Sprite : int8_t {
  kBodyArt,
  kEyesArt,
  kSquintArt,
  kHappyArt,
  kMouthArt,
  kMouthOpenArt,
  kAntennaArt,
  kHandArt,
  kFootArt,
  kShadowArt
};
constexpr SpriteRow kSprites[] = {
    {"heroBody", kHeroBody, PaintHeroBody},
    {"heroEyes", kHeroEyes, PaintHeroEyes},
    {"heroEyesSquint", kHeroEyes, PaintHeroEyesSquint},
    {"heroEyesHappy", kHeroEyes, PaintHeroEyesHappy},
    {"heroMouth", kHeroMouth, PaintHeroMouth},
    {"heroMouthOpen", kHeroMouth, PaintHeroMouthOpen},
    {"heroAntenna", kHeroAntenna, PaintHeroAntenna},
    {"heroHand", kHeroHand, PaintHeroHand},
    {"heroFoot", kHeroFoot, PaintHeroFoot},
    {"skeletonShadow", {1, 0.25f}, PaintShadow},
};

// The root stands on the ground; everything but the shadow jumps with "jump". The body's
// bone is at its foot, so that it squashes onto the ground.
enum Bone : int8_t { kRoot, kShadow, kJump, kFootL, kFootR, kBody, kFace, kStalk, kArmL, kArmR };
constexpr BoneRow kBones[] = {
    {"root", -1, {}, {kHeroScale, kHeroScale}},
    {"shadow", kRoot},
    {"jump", kRoot},
    {"footL", kJump, {-0.36f, 0.14f}},
    {"footR", kJump, {0.36f, 0.14f}},
    {"body", kJump, {0, 0.14f}},
    {"face", kBody, {0, 0.8f}},
    {"antenna", kBody, {0, 1.4f}},
    {"armL", kBody, {-0.62f, 0.62f}},
    {"armR", kBody, {0.62f, 0.62f}},
};

enum Slot : int8_t {
  kShadowSlot,
  kFootLSlot,
  kFootRSlot,
  kAntennaSlot,
  kBodySlot,
  kEyesSlot,
  kMouthSlot,
  kHandLSlot,
  kHandRSlot
};
constexpr SlotRow kSlots[] = {
    {"shadow", kShadow, "shadow"},  {"footL", kFootL, "foot"}, {"footR", kFootR, "foot"},
    {"antenna", kStalk, "antenna"}, {"body", kBody, "body"},   {"eyes", kFace, "eyes"},
    {"mouth", kFace, "mouth"},      {"handL", kArmL, "hand"},  {"handR", kArmR, "hand"},
};

constexpr AttachmentRow kAttachments[] = {
    {"shadow", kShadowSlot, kShadowArt, {1.5f, 0.36f}},
    {"foot", kFootLSlot, kFootArt, kHeroFoot},
    {"foot", kFootRSlot, kFootArt, {-kHeroFoot.x, kHeroFoot.y}},
    {"antenna", kAntennaSlot, kAntennaArt, kHeroAntenna, {0, 0.33f}},
    {"body", kBodySlot, kBodyArt, kHeroBody, {0, 0.71f}},
    {"eyes", kEyesSlot, kEyesArt, kHeroEyes, {0, 0.08f}},
    {"squint", kEyesSlot, kSquintArt, {}, {0, 0.08f}},
    {"happy", kEyesSlot, kHappyArt, {}, {0, 0.08f}},
    {"mouth", kMouthSlot, kMouthArt, kHeroMouth, {0, -0.2f}},
    {"open", kMouthSlot, kMouthOpenArt, {}, {0, -0.2f}},
    {"hand", kHandLSlot, kHandArt, kHeroHand, {-0.14f, 0}},
    {"hand", kHandRSlot, kHandArt, {-kHeroHand.x, kHeroHand.y}, {0.14f, 0}},
};

// Idle: a crouch, a jump with the arms thrown up, and a landing that squashes and settles.
// The feet leave the ground at 0.26 s and touch it again at kLand.
constexpr float kLand = 0.8f;
constexpr Line kIdleLines[] = {
    {kTranslate, kJump, 4},  {kScale, kBody, 8},       {kTranslate, kFace, 6},
    {kTranslate, kArmL, 7},  {kTranslate, kArmR, 7},   {kRotate, kArmL, 6},
    {kRotate, kArmR, 6},     {kRotate, kStalk, 8},     {kRotate, kFootL, 3},
    {kRotate, kFootR, 3},    {kTranslate, kFootL, 3},  {kTranslate, kFootR, 3},
    {kAttach, kEyesSlot, 3}, {kAttach, kMouthSlot, 2}, {kScale, kShadow, 7},
    {kTint, kShadowSlot, 3},
};
constexpr BoneKey kIdleKeys[] = {
    // jump
    {0, {0, 0}},
    {0.24f, {0, 0}, kOut},
    {0.52f, {0, 1.3f}, kIn},
    {kLand, {0, 0}},
    // body
    {0, {1, 1}, kOut},
    {0.22f, {1.16f, 0.8f}},
    {0.32f, {0.86f, 1.16f}, kOut},
    {0.5f, {1, 1}},
    {0.74f, {0.94f, 1.07f}},
    {kLand + 0.05f, {1.18f, 0.82f}, kOut},
    {0.95f, {0.97f, 1.04f}, kInOut},
    {1.05f, {1, 1}},
    // face
    {0, {0, 0}},
    {0.22f, {0, -0.06f}},
    {0.4f, {0, 0.06f}},
    {kLand, {0, 0}},
    {kLand + 0.06f, {0, -0.05f}},
    {1.05f, {0, 0}},
    // The hands float up over his head as he jumps and come down as he lands.
    {0, {0, 0}, kOut},
    {0.22f, {0.05f, -0.12f}},
    {0.36f, {-0.06f, 0.72f}, kOut},
    {0.6f, {-0.1f, 0.82f}},
    {kLand, {0, 0.15f}},
    {kLand + 0.06f, {0.03f, -0.08f}, kInOut},
    {1.05f, {0, 0}},
    {0, {0, 0}, kOut},
    {0.22f, {-0.05f, -0.12f}},
    {0.36f, {0.06f, 0.72f}, kOut},
    {0.6f, {0.1f, 0.82f}},
    {kLand, {0, 0.15f}},
    {kLand + 0.06f, {-0.03f, -0.08f}, kInOut},
    {1.05f, {0, 0}},
    {0, {0}, kOut},
    {0.22f, {20}},
    {0.36f, {-35}, kOut},
    {0.6f, {-45}},
    {kLand, {-10}},
    {1.05f, {0}},
    {0, {0}, kOut},
    {0.22f, {-20}},
    {0.36f, {35}, kOut},
    {0.6f, {45}},
    {kLand, {10}},
    {1.05f, {0}},
    // the antenna
    {0, {0}},
    {0.2f, {10}},
    {0.34f, {-18}, kInOut},
    {0.56f, {12}, kInOut},
    {kLand, {-6}},
    {kLand + 0.08f, {16}, kInOut},
    {0.97f, {-6}, kInOut},
    {1.05f, {0}},
    // the feet
    {0.26f, {0}},
    {0.42f, {-18}, kInOut},
    {kLand - 0.04f, {0}},
    {0.26f, {0}},
    {0.42f, {18}, kInOut},
    {kLand - 0.04f, {0}},
    {0.26f, {0, 0}},
    {0.42f, {0.06f, 0.02f}, kInOut},
    {kLand - 0.04f, {0, 0}},
    {0.26f, {0, 0}},
    {0.42f, {-0.06f, 0.02f}, kInOut},
    {kLand - 0.04f, {0, 0}},
    // The shadow stays on the ground, shrinking and fading as he rises.
    {0, {1, 1}},
    {0.22f, {1.12f, 1}},
    {0.3f, {1, 1}, kOut},
    {0.52f, {0.55f, 0.55f}, kIn},
    {kLand, {1, 1}},
    {kLand + 0.05f, {1.15f, 1}},
    {1.05f, {1, 1}},
    {0.26f, {1}},
    {0.52f, {0.45f}},
    {kLand, {1}},
};
constexpr Swap kIdleSwaps[] = {
    {0.06f, "squint"}, {0.3f, "happy"},          {kLand + 0.1f, "eyes"},  // the eyes
    {0.3f, "open"},    {kLand + 0.12f, "mouth"},                          // the mouth
};
static_assert(KeysRead(kIdleLines, false) == std::size(kIdleKeys) &&
              KeysRead(kIdleLines, true) == std::size(kIdleSwaps));
constexpr AnimationRows kIdle{"idle",     1.05f,           kIdleLines, kIdleKeys,
                              kIdleSwaps, "end_animation", kLand};

}  // namespace hero

// --- The gift box.

namespace gift {

enum Sprite : int8_t { kClosedArt, kOpenArt, kLidArt, kBowArt, kGlowArt, kSparkleArt, kShadowArt };
constexpr SpriteRow kSprites[] = {
    {"giftBox", kBoxBody, PaintBoxClosed},
    {"giftBoxOpen", kBoxBody, PaintBoxOpen},
    {"giftLid", kBoxLid, PaintBoxLid},
    {"giftBow", kBoxBow, PaintBoxBow},
    {"giftGlow", {4, 4}, PaintGlow},
    {"giftSparkle", {0.5f, 0.5f}, PaintSparkle},
    {"skeletonShadow", {1, 0.25f}, PaintShadow},
};

// Sparkles burst from the opening to these places and twinkle there while it stays open.
struct Spark {
  Vec2 to;
  float size;
  float phase;  // of the twinkle, in loops
};
// Twinkle phases stay within a quarter loop of the ends, so a twinkle never wraps.
constexpr Spark kSparks[] = {{{-1.25f, 1.0f}, 0.55f, 0.25f},
                             {{1.3f, 0.75f}, 0.45f, 0.62f},
                             {{-0.8f, 2.0f}, 0.4f, 0.75f},
                             {{0.95f, 1.85f}, 0.6f, 0.4f},
                             {{0.15f, 2.45f}, 0.35f, 0.52f}};

// The root stands on the ground; the box's bone is at its foot, so it squashes onto it;
// the lid's bone is at the lid's centre, where it sits on the box. The sparkles start at
// the box's top.
constexpr float kTop = kFaceBottom - kFaceTop;  // the front face's height: the box top
enum Bone : int8_t { kRoot, kGlow, kBox, kLid, kBow, kShadow, kSpark0 };
constexpr BoneRow kBones[] = {
    {"root", -1, {}, {kGiftScale, kGiftScale}},
    {"glow", kRoot, {0, kTop}},
    {"box", kRoot},
    {"lid", kBox, {0, kTop + 0.12f}},
    {"bow", kLid, {0, 0.2f}},
    {"shadow", kRoot},
    {"spark0", kRoot, {0, kTop}},
    {"spark1", kRoot, {0, kTop}},
    {"spark2", kRoot, {0, kTop}},
    {"spark3", kRoot, {0, kTop}},
    {"spark4", kRoot, {0, kTop}},
};

enum Slot : int8_t { kGlowSlot, kShadowSlot, kBoxSlot, kLidSlot, kBowSlot, kSpark0Slot };
constexpr SlotRow kSlots[] = {
    {"glow", kGlow, "glow", 0},
    {"shadow", kShadow, "shadow"},
    {"box", kBox, "closed"},
    {"lid", kLid, "lid"},
    {"bow", kBow, "bow"},
    {"spark0", kSpark0, "spark", 0},
    {"spark1", kSpark0 + 1, "spark", 0},
    {"spark2", kSpark0 + 2, "spark", 0},
    {"spark3", kSpark0 + 3, "spark", 0},
    {"spark4", kSpark0 + 4, "spark", 0},
};
static_assert(std::size(kBones) == kSpark0 + std::size(kSparks) &&
              std::size(kSlots) == kSpark0Slot + std::size(kSparks));

constexpr Vec2 SparkSize(int i) {
  return {kSparks[i].size, kSparks[i].size};
}
constexpr AttachmentRow kAttachments[] = {
    {"glow", kGlowSlot, kGlowArt, {4.4f, 4.4f}},
    {"shadow", kShadowSlot, kShadowArt, {2.5f, 0.5f}},
    {"closed", kBoxSlot, kClosedArt, kBoxBody, {0, kFaceBottom}},
    {"open", kBoxSlot, kOpenArt, kBoxBody, {0, kFaceBottom}},
    {"lid", kLidSlot, kLidArt, kBoxLid},
    {"bow", kBowSlot, kBowArt, kBoxBow, {0, 0.24f}},
    {"spark", kSpark0Slot, kSparkleArt, SparkSize(0)},
    {"spark", kSpark0Slot + 1, kSparkleArt, SparkSize(1)},
    {"spark", kSpark0Slot + 2, kSparkleArt, SparkSize(2)},
    {"spark", kSpark0Slot + 3, kSparkleArt, SparkSize(3)},
    {"spark", kSpark0Slot + 4, kSparkleArt, SparkSize(4)},
};

// gift_2: three growing shakes with the lid rattling, a squash, and the burst: the lid
// flies off and hangs above the open box, light pours out, sparkles fly. The light comes
// in by its alpha more than by its size: a growing sprite is painted again as it grows.
constexpr float kBurst = 0.92f, kOpen = 1.38f;
constexpr Vec2 kLidUp{0.08f, 1.05f};
constexpr float kLidTurn = -12;
constexpr Line kBurstLines[] = {
    {kRotate, kBox, 8},    {kScale, kBox, 6},      {kTranslate, kLid, 10}, {kRotate, kLid, 3},
    {kRotate, kBow, 4},    {kAttach, kBoxSlot, 1}, {kScale, kGlow, 3},     {kRotate, kGlow, 2},
    {kTint, kGlowSlot, 3}, {kScale, kShadow, 4},
};
constexpr BoneKey kBurstKeys[] = {
    {0, {0}, kInOut},
    {0.08f, {-4}, kInOut},
    {0.18f, {4}, kInOut},
    {0.28f, {-6}, kInOut},
    {0.38f, {6}, kInOut},
    {0.5f, {-8}, kInOut},
    {0.62f, {8}, kInOut},
    {0.74f, {0}},
    // the box's squash
    {0, {1, 1}},
    {0.74f, {1, 1}, kOut},
    {0.88f, {1.13f, 0.84f}, kIn},
    {kBurst + 0.04f, {0.9f, 1.12f}, kOut},
    {1.12f, {1.04f, 0.97f}, kInOut},
    {1.26f, {1, 1}},
    // the lid
    {0, {0, 0}},
    {0.1f, {0, 0.07f}, kIn},
    {0.16f, {0, 0}},
    {0.32f, {0, 0.1f}, kIn},
    {0.38f, {0, 0}},
    {0.55f, {0, 0.14f}, kIn},
    {0.62f, {0, 0}},
    {kBurst, {0, -0.06f}, kOut},
    {1.12f, {kLidUp.x + 0.05f, kLidUp.y + 0.45f}, kInOut},
    {kOpen, kLidUp},
    {kBurst, {0}, kOut},
    {1.12f, {kLidTurn - 10}, kInOut},
    {kOpen, {kLidTurn}},
    // the bow
    {kBurst, {0}, kOut},
    {1.08f, {22}, kInOut},
    {1.24f, {-10}, kInOut},
    {kOpen, {0}},
    // the light
    {kBurst - 0.02f, {0.85f, 0.85f}, kOut},
    {1.14f, {1.12f, 1.12f}, kInOut},
    {1.5f, {1, 1}},
    {kBurst, {0}},
    {1.5f, {12}},
    {kBurst - 0.02f, {0}},
    {1.0f, {1}},
    {1.5f, {0.9f}},
    // the shadow
    {0.74f, {1, 1}},
    {0.88f, {1.1f, 1}},
    {1.0f, {0.95f, 1}},
    {1.2f, {1, 1}},
};
constexpr Swap kBurstSwaps[] = {{kBurst, "open"}};
static_assert(KeysRead(kBurstLines, false) == std::size(kBurstKeys) &&
              KeysRead(kBurstLines, true) == std::size(kBurstSwaps));
constexpr AnimationRows kBurstRows{"gift_2",    1.5f,    kBurstLines, kBurstKeys,
                                   kBurstSwaps, "blyam", kOpen};

// gift_2_idle: the open box breathes, the lid bobs above it, the light sways and swells
// and the sparkles twinkle.
constexpr float kLoop = 1.6f;
constexpr Line kIdleLines[] = {
    {kAttach, kBoxSlot, 1}, {kScale, kBox, 3},   {kTranslate, kLid, 3}, {kRotate, kLid, 3},
    {kScale, kGlow, 3},     {kRotate, kGlow, 3}, {kTint, kGlowSlot, 1},
};
constexpr BoneKey kIdleKeys[] = {
    {0, {1, 1}, kInOut},
    {kLoop * 0.5f, {1.025f, 0.98f}, kInOut},
    {kLoop, {1, 1}},
    {0, kLidUp, kInOut},
    {kLoop * 0.5f, {kLidUp.x, kLidUp.y + 0.12f}, kInOut},
    {kLoop, kLidUp},
    {0, {kLidTurn}, kInOut},
    {kLoop * 0.5f, {kLidTurn + 5}, kInOut},
    {kLoop, {kLidTurn}},
    {0, {1, 1}, kInOut},
    {kLoop * 0.5f, {1.07f, 1.07f}, kInOut},
    {kLoop, {1, 1}},
    {0, {12}, kInOut},
    {kLoop * 0.5f, {24}, kInOut},
    {kLoop, {12}},
    {0, {0.9f}},
};
constexpr Swap kIdleSwaps[] = {{0, "open"}};
static_assert(KeysRead(kIdleLines, false) == std::size(kIdleKeys) &&
              KeysRead(kIdleLines, true) == std::size(kIdleSwaps));
constexpr AnimationRows kIdleRows{"gift_2_idle", kLoop, kIdleLines, kIdleKeys, kIdleSwaps};

// gift_2_end: the lid drops back on, the light goes out, and the box pops and shrinks
// away; "gift_2_end" fires when it is gone.
constexpr float kShut = 0.22f, kGone = 0.75f;
constexpr Line kEndLines[] = {
    {kAttach, kBoxSlot, 2}, {kTranslate, kLid, 2}, {kRotate, kLid, 2},  {kRotate, kBow, 3},
    {kScale, kBox, 3},      {kScale, kGlow, 2},    {kRotate, kGlow, 1}, {kTint, kGlowSlot, 2},
    {kScale, kRoot, 3},     {kRotate, kRoot, 2},
};
constexpr BoneKey kEndKeys[] = {
    {0, kLidUp, kIn},
    {kShut, {0, 0}},
    {0, {kLidTurn}, kIn},
    {kShut, {0}},
    {kShut, {0}},
    {kShut + 0.08f, {-14}, kInOut},
    {kShut + 0.2f, {6}},
    {kShut, {1, 1}, kOut},
    {kShut + 0.06f, {1.12f, 0.86f}, kInOut},
    {kShut + 0.14f, {1, 1}},
    {0, {1, 1}, kIn},
    {kShut, {0.3f, 0.3f}},
    {0, {12}},
    {0, {0.9f}},
    {kShut, {0}},
    {0.4f, {1, 1}, kOut},
    {0.48f, {1.1f, 1.1f}, kIn},
    {kGone, {0, 0}},
    {0.48f, {0}, kIn},
    {kGone, {-20}},
};
constexpr Swap kEndSwaps[] = {{0, "open"}, {kShut, "closed"}};
static_assert(KeysRead(kEndLines, false) == std::size(kEndKeys) &&
              KeysRead(kEndLines, true) == std::size(kEndSwaps));
constexpr AnimationRows kEndRows{"gift_2_end", kGone,        kEndLines, kEndKeys,
                                 kEndSwaps,    "gift_2_end", kGone};

// A sparkle's keys in one animation: its bone's move and scale, then its slot's alpha.
struct SparkKeys {
  uint8_t move, grow, fade;
  BoneKey keys[8];
};

// Every sparkle moves, grows and fades by its own three timelines, after the box's own.
void AddSparks(SkeletonAnimationData& a, SparkKeys (*keysOf)(Vec2 to, float phase)) {
  for (int i = 0; i < static_cast<int>(std::size(kSparks)); ++i) {
    const SparkKeys k = keysOf({kSparks[i].to.x, kSparks[i].to.y - kTop}, kSparks[i].phase);
    const Line lines[] = {{kTranslate, static_cast<int8_t>(kSpark0 + i), k.move},
                          {kScale, static_cast<int8_t>(kSpark0 + i), k.grow},
                          {kTint, static_cast<int8_t>(kSpark0Slot + i), k.fade}};
    AddLines(a, lines, k.keys, nullptr);
  }
}

}  // namespace gift

}  // namespace

Shared<const SkeletonData> MakeHeroSkeleton(Sprites& sprites) {
  using namespace hero;
  auto d = MakeSkeleton(sprites, kSprites, kBones, kSlots, kAttachments);
  AddAnimation(*d, kIdle);
  return d;
}

Shared<const SkeletonData> MakeGiftBoxSkeleton(Sprites& sprites) {
  using namespace gift;
  auto d = MakeSkeleton(sprites, kSprites, kBones, kSlots, kAttachments);
  AddSparks(AddAnimation(*d, kBurstRows), [](Vec2 to, float) {
    return SparkKeys{2,
                     3,
                     2,
                     {{kBurst, {0, 0}, kOut},
                      {1.3f, to},
                      {kBurst, {0.2f, 0.2f}, kOut},
                      {1.08f, {1.3f, 1.3f}, kInOut},
                      {1.5f, {1, 1}},
                      {kBurst, {0}},
                      {kBurst + 0.05f, {1}}}};
  });
  AddSparks(AddAnimation(*d, kIdleRows), [](Vec2 to, float phase) {
    // Each twinkles once a loop, at its own moment: small and faint, then full again.
    const float at = phase * kLoop;
    const float lo = std::max(0.f, at - kLoop * 0.25f), hi = std::min(kLoop, at + kLoop * 0.25f);
    return SparkKeys{1,
                     3,
                     3,
                     {{0, to},
                      {lo, {1, 1}, kInOut},
                      {at, {0.45f, 0.45f}, kInOut},
                      {hi, {1, 1}},
                      {lo, {1}, kInOut},
                      {at, {0.35f}, kInOut},
                      {hi, {1}}}};
  });
  AddSparks(AddAnimation(*d, kEndRows), [](Vec2 to, float) {
    return SparkKeys{2,
                     2,
                     2,
                     {{0, to, kIn},
                      {kShut, {0, 0}},
                      {0, {1, 1}, kIn},
                      {kShut, {0.2f, 0.2f}},
                      {0, {1}},
                      {kShut, {0}}}};
  });
  return d;
}

namespace {

GameObject& MakeSkeletonObject(Scene& scene, GameObject* parent, std::string name,
                               Shared<const SkeletonData> data) {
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
