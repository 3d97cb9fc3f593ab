/*
 * Draws the pictures for the top bar, the counters and several buttons, and registers them as
 * sprites. A constant table pairs a sprite's name with the HudArt field that receives its id and
 * with a painter; RegisterHudArt walks it once and hands the rows to the sprite table. The
 * painters run later, when a backend rasterises, and share no state: they scale their shapes to
 * the bitmap they are given. Later shapes cover earlier ones, so backgrounds come first.
 */
#include "scene/ArtHud.h"

#include <algorithm>

#include "platform/raster.h"

namespace tp {

using namespace raster;

namespace {

// The sprites in the order they are registered, each on a square of one unit.
struct HudRow {
  const char* name;
  // Says which field takes the id, so one loop can fill the whole struct; a field without a row
  // would stay kNoSprite.
  SpriteId HudArt::*id;
  // A plain function pointer: the painters' lambdas can't capture anything, which also lets the
  // table be constexpr.
  void (*paint)(Bitmap&);
};
constexpr HudRow kHudRows[] = {
    {"coin", &HudArt::coin,
     [](Bitmap& b) {
       // The shorter side is the unit of length and y grows downwards, so the coin stays round
       // even in a bitmap that isn't square.
       const float s = static_cast<float>(std::min(b.width, b.height));
       const Vec2 c{b.width * 0.5f, b.height * 0.5f};
       FillCircle(b, c, s * 0.48f, Paint::Solid(Color::Rgb(0xb8860b)));
       // A 0.42 disc over the 0.48 one leaves a dark rim 0.06 of the side wide, 6 pixels at a side
       // of 100.
       FillCircle(b, c, s * 0.42f,
                  Paint::Linear({c.x, c.y - s * 0.4f}, {c.x, c.y + s * 0.4f}, Color::Rgb(0xffe27a),
                                Color::Rgb(0xf0a818)));
       StrokeCircle(b, c, s * 0.30f, s * 0.045f, Paint::Solid(Color::Rgb(0xd4901a, 0.9f)));
       FillCircle(b, {c.x - s * 0.14f, c.y - s * 0.16f}, s * 0.08f,
                  Paint::Solid(Color::Rgb(0xffffff, 0.55f)));
     }},
    {"barTrack", &HudArt::barTrack,
     [](Bitmap& b) {
       const float h = static_cast<float>(b.height);
       FillRoundRect(b, 0, 0, static_cast<float>(b.width), h, h * 0.5f,
                     Paint::Solid(Color::Rgb(0x1b1640, 0.85f)));
       // Moving in by 1 pixel also takes 1 off the radius, which keeps the border's curves
       // concentric with the track's. At a height of 20, 0.08 gives 1.6, so the minimum width of 2
       // applies.
       StrokeRoundRect(b, 1, 1, b.width - 2.f, h - 2.f, h * 0.5f - 1, std::max(2.f, h * 0.08f),
                       Paint::Solid(Color::Rgb(0xffffff, 0.18f)));
     }},
    {"barFill", &HudArt::barFill,
     [](Bitmap& b) {
       const float h = static_cast<float>(b.height);
       // The clear margin lets the track's edge show around a fill drawn at the same size. At a
       // height of 50 it is 7 pixels, leaving a fill 36 high with a radius of 18.
       const float inset = std::max(2.f, h * 0.14f);
       FillRoundRect(
           b, inset, inset, b.width - 2 * inset, h - 2 * inset, (h - 2 * inset) * 0.5f,
           Paint::Linear({0, inset}, {0, h - inset}, Color::Rgb(0x8cf5a0), Color::Rgb(0x25b85a)));
     }},
    {"levelBadge", &HudArt::levelBadge,
     [](Bitmap& b) {
       const float s = static_cast<float>(std::min(b.width, b.height));
       const Vec2 c{b.width * 0.5f, b.height * 0.5f};
       FillCircle(b, c, s * 0.48f, Paint::Solid(Color::Rgb(0xffffff, 0.9f)));
       FillCircle(b, c, s * 0.42f,
                  Paint::Linear({c.x, c.y - s * 0.4f}, {c.x, c.y + s * 0.4f}, Color::Rgb(0x7b5cff),
                                Color::Rgb(0x4a2fd0)));
     }},
    {"countBadge", &HudArt::countBadge,
     [](Bitmap& b) {
       const float s = static_cast<float>(std::min(b.width, b.height));
       const Vec2 c{b.width * 0.5f, b.height * 0.5f};
       FillCircle(b, c, s * 0.48f, Paint::Solid(Color::Rgb(0xffffff)));
       FillCircle(b, c, s * 0.40f, Paint::Solid(Color::Rgb(0xff4d6d)));
     }},
    {"plus", &HudArt::plus,
     [](Bitmap& b) {
       const float s = static_cast<float>(std::min(b.width, b.height));
       const Vec2 c{b.width * 0.5f, b.height * 0.5f};
       FillCircle(b, c, s * 0.48f, Paint::Solid(Color::Rgb(0xffffff)));
       FillCircle(b, c, s * 0.40f, Paint::Solid(Color::Rgb(0x2fc65b)));
       StrokeLine(b, {c.x - s * 0.2f, c.y}, {c.x + s * 0.2f, c.y}, s * 0.11f,
                  Paint::Solid(Color::Rgb(0xffffff)));
       StrokeLine(b, {c.x, c.y - s * 0.2f}, {c.x, c.y + s * 0.2f}, s * 0.11f,
                  Paint::Solid(Color::Rgb(0xffffff)));
     }},
    {"iconHome", &HudArt::iconHome,
     [](Bitmap& b) {
       const float s = static_cast<float>(std::min(b.width, b.height));
       const Vec2 c{b.width * 0.5f, b.height * 0.5f};
       const Paint white = Paint::Solid(Color::Rgb(0xffffff));
       const Vec2 roof[] = {{c.x - s * 0.40f, c.y - s * 0.02f},
                            {c.x, c.y - s * 0.40f},
                            {c.x + s * 0.40f, c.y - s * 0.02f}};
       FillPolygon(b, roof, white);
       // The walls begin 0.06 above the roof's lower edge, more than their corner radius of 0.05,
       // so their rounded upper corners disappear into the roof.
       FillRoundRect(b, c.x - s * 0.27f, c.y - s * 0.08f, s * 0.54f, s * 0.44f, s * 0.05f, white);
       FillRoundRect(b, c.x - s * 0.08f, c.y + s * 0.12f, s * 0.16f, s * 0.24f, s * 0.04f,
                     Paint::Solid(Color::Rgb(0x6a4fe0)));
     }},
    {"iconShare", &HudArt::iconShare,
     [](Bitmap& b) {
       const float s = static_cast<float>(std::min(b.width, b.height));
       const Vec2 c{b.width * 0.5f, b.height * 0.5f};
       const Paint white = Paint::Solid(Color::Rgb(0xffffff));
       const Vec2 from{c.x - s * 0.24f, c.y};
       const Vec2 up{c.x + s * 0.22f, c.y - s * 0.26f};
       const Vec2 down{c.x + s * 0.22f, c.y + s * 0.26f};
       StrokeLine(b, from, up, s * 0.07f, white);
       StrokeLine(b, from, down, s * 0.07f, white);
       for (const Vec2 dot : {from, up, down}) FillCircle(b, dot, s * 0.13f, white);
     }},
    // The watch's controls: white shapes on the round button's face, drawn in its middle.
    {"iconPlay", &HudArt::iconPlay,
     [](Bitmap& b) {
       const float s = static_cast<float>(std::min(b.width, b.height));
       const Vec2 c{b.width * 0.5f, b.height * 0.5f};
       const Vec2 tri[] = {{c.x - s * 0.22f, c.y - s * 0.32f},
                           {c.x + s * 0.34f, c.y},
                           {c.x - s * 0.22f, c.y + s * 0.32f}};
       FillPolygon(b, tri, Paint::Solid(Color::Rgb(0xffffff)));
     }},
    {"iconPause", &HudArt::iconPause,
     [](Bitmap& b) {
       const float s = static_cast<float>(std::min(b.width, b.height));
       const Vec2 c{b.width * 0.5f, b.height * 0.5f};
       const Paint white = Paint::Solid(Color::Rgb(0xffffff));
       // With a width of 0.16 the bars span -0.24 to -0.08 and 0.08 to 0.24, symmetric about the
       // middle.
       for (const float x : {-0.24f, 0.08f})
         FillRoundRect(b, c.x + s * x, c.y - s * 0.3f, s * 0.16f, s * 0.6f, s * 0.04f, white);
     }},
    {"iconStep", &HudArt::iconStep,
     [](Bitmap& b) {
       const float s = static_cast<float>(std::min(b.width, b.height));
       const Vec2 c{b.width * 0.5f, b.height * 0.5f};
       const Paint white = Paint::Solid(Color::Rgb(0xffffff));
       const Vec2 tri[] = {{c.x - s * 0.3f, c.y - s * 0.28f},
                           {c.x + s * 0.14f, c.y},
                           {c.x - s * 0.3f, c.y + s * 0.28f}};
       FillPolygon(b, tri, white);
       // The bar starts 0.02 right of the triangle's tip; together they span -0.3 to 0.29, nearly
       // centred.
       FillRoundRect(b, c.x + s * 0.16f, c.y - s * 0.28f, s * 0.13f, s * 0.56f, s * 0.03f, white);
     }},
};

}  // namespace

HudArt RegisterHudArt(Sprites& sprites) {
  HudArt a;
  // The member access binds first: this is a.*(r.id), the field of a that the row points to.
  for (const HudRow& r : kHudRows) a.*r.id = sprites.Add({r.name, {1, 1}, r.paint});
  return a;
}

}  // namespace tp
