/*
 * Builds the settings icons from distance functions and registers an on and an off sprite for
 * each. A glyph gives the signed distance from a point to its shape, negative inside; std::min
 * joins shapes and std::max with a negated distance cuts one out. Add stores the glyph in a
 * painter, and PaintGlyph later maps pixels to the unit square and fills the shape.
 */
#include "scene/ArtToggles.h"

#include <algorithm>
#include <cmath>

#include "platform/callback.h"
#include "platform/raster.h"

namespace tp {

using namespace raster;

namespace {

// A glyph is a signed distance in units of the icon's side, on a square from 0 to 1.
using Glyph = Callback<float(Vec2)>;

float Stroke(float d, float width) {
  return std::fabs(d) - width * 0.5f;
}

float Speaker(Vec2 p) {
  const Vec2 cone[] = {{0.16f, 0.38f}, {0.3f, 0.38f}, {0.5f, 0.2f},
                       {0.5f, 0.8f},   {0.3f, 0.62f}, {0.16f, 0.62f}};
  return SdPolygon(p, cone) - 0.015f;
}

float SpeakerWaves(Vec2 p) {
  const Vec2 c{0.5f, 0.5f};
  return std::min(SdArc(p, c, 0.14f, -0.8f, 0.8f) - 0.035f,
                  SdArc(p, c, 0.27f, -0.8f, 0.8f) - 0.035f);
}

float Notes(Vec2 p) {
  auto head = [&](Vec2 c) {
    // A note head tilted up to the right.
    const float a = -0.35f, cs = std::cos(a), sn = std::sin(a);
    const Vec2 d{p.x - c.x, p.y - c.y};
    return SdEllipse({d.x * cs - d.y * sn, d.x * sn + d.y * cs}, {0, 0}, {0.11f, 0.08f});
  };
  const float heads = std::min(head({0.3f, 0.72f}), head({0.66f, 0.64f}));
  // The stems stand 0.09 right of the heads' centres, and their tops end inside the beam, whose
  // sides at 0.36 and 0.78 are flush with the stems' outer edges.
  const float stems = std::min(SdSegment(p, {0.39f, 0.7f}, {0.39f, 0.26f}),
                               SdSegment(p, {0.75f, 0.62f}, {0.75f, 0.18f})) -
                      0.03f;
  const Vec2 beam[] = {{0.36f, 0.22f}, {0.78f, 0.13f}, {0.78f, 0.25f}, {0.36f, 0.34f}};
  return std::min({heads, stems, SdPolygon(p, beam)});
}

float Phone(Vec2 p) {
  const float body = Stroke(SdRoundRect(p, 0.34f, 0.16f, 0.32f, 0.68f, 0.07f), 0.06f);
  const float button = SdCircle(p, {0.5f, 0.74f}, 0.035f);
  return std::min(body, button);
}

float PhoneBuzz(Vec2 p) {
  float d = 1e9f;
  for (float side : {-1.f, 1.f}) {
    const float x = 0.5f + side * 0.24f;
    d = std::min(d, SdSegment(p, {x, 0.36f}, {x, 0.64f}) - 0.028f);
    const float x2 = 0.5f + side * 0.34f;
    d = std::min(d, SdSegment(p, {x2, 0.42f}, {x2, 0.58f}) - 0.028f);
  }
  return d;
}

float Slash(Vec2 p) {
  return SdSegment(p, {0.14f, 0.14f}, {0.86f, 0.86f}) - 0.045f;
}

// Paints the glyph in white; crossed, a slash over it with a clear gap cut around the slash.
void PaintGlyph(Bitmap& b, const Glyph& glyph, bool crossed) {
  const float s = static_cast<float>(std::min(b.width, b.height));
  // Also keeps an empty bitmap from reaching the division by s below.
  if (s < 2) return;
  const Vec2 o{(b.width - s) * 0.5f, (b.height - s) * 0.5f};
  auto unit = [&](float x, float y) { return Vec2{(x - o.x) / s, (y - o.y) / s}; };
  const Paint white = Paint::Solid({1, 1, 1, 1});
  const float w = static_cast<float>(b.width), h = static_cast<float>(b.height);
  FillShape(
      b, 0, 0, w, h,
      [&](float x, float y) {
        const Vec2 p = unit(x, y);
        float d = glyph(p);
        // Cuts the slash, grown by 0.05, out of the glyph. The slash is just as white, so without
        // this gap it would merge with the glyph; at a side of 100 it leaves 5 pixels clear on
        // both sides.
        if (crossed) d = std::max(d, -(Slash(p) - 0.05f));
        // Back from icon units to pixels, the units of the coordinates passed in.
        return d * s;
      },
      white);
  if (crossed)
    FillShape(
        b, 0, 0, w, h, [&](float x, float y) { return Slash(unit(x, y)) * s; }, white);
}

SpriteId Add(Sprites& sprites, const char* name, Glyph glyph, bool crossed) {
  // The painter owns its glyph, because it runs after this call has returned.
  return sprites.Add({name, {1, 1}, [glyph = std::move(glyph), crossed](Bitmap& b) {
                        PaintGlyph(b, glyph, crossed);
                      }});
}

}  // namespace

ToggleArt RegisterToggleArt(Sprites& sprites) {
  ToggleArt a;
  const Glyph speakerOn = [](Vec2 p) { return std::min(Speaker(p), SpeakerWaves(p)); };
  a.soundOn = Add(sprites, "iconSoundOn", speakerOn, false);
  // The off icons for sound and vibration leave out the waves and the buzz bars; the music icon
  // keeps the same notes in both states.
  a.soundOff = Add(sprites, "iconSoundOff", Speaker, true);
  a.musicOn = Add(sprites, "iconMusicOn", Notes, false);
  a.musicOff = Add(sprites, "iconMusicOff", Notes, true);
  const Glyph buzzing = [](Vec2 p) { return std::min(Phone(p), PhoneBuzz(p)); };
  a.vibroOn = Add(sprites, "iconVibroOn", buzzing, false);
  a.vibroOff = Add(sprites, "iconVibroOff", Phone, true);
  return a;
}

}  // namespace tp
