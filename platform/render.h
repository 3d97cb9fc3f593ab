// What is drawn: sprites made by code, sprite and line renderers, and the flat draw list.
//
// The engine never draws. Each frame the scene is walked into a DrawList of commands in
// view pixels (origin top left, y down): world sprites, skeletons and lines first, sorted by
// their sorting order, then the user interface in hierarchy order, with the world items
// sorted at kSortingOverUi and above in their place in it (see WorldOverUi). A backend walks
// the list.
// Sprites are procedural: a sprite names a painter that fills a bitmap of any pixel size,
// so a backend rasterises each at the display's own density and art stays sharp.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/callback.h"
#include "platform/scene.h"

namespace tp {

// Straight (not premultiplied) RGBA, 8 bits a channel, rows top to bottom.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4
  Bitmap() = default;
  // Clear (transparent black). Out of line (raster.cpp, built for speed), so that its pixels
  // are cleared by one memset even where a file built for size makes one: there the
  // vector's fill stays a call per byte.
  Bitmap(int w, int h);
};

using SpriteId = int32_t;
constexpr SpriteId kNoSprite = -1;

struct SpriteDef {
  std::string name;
  Vec2 size{1, 1};  // world units at scale 1 (UI images use their rect instead)
  Callback<void(Bitmap&)> paint;
  // Texels per pixel drawn: below 1 for smooth art (gradients, flat fills), which is painted
  // at that fraction of its drawn size and stretched when drawn, to the same picture at a
  // fraction of the painting (the full-view backdrop alone took a quarter of the page's
  // start).
  float detail = 1;
};

class Sprites {
 public:
  SpriteId Add(SpriteDef def);
  const SpriteDef* Get(SpriteId id) const;
  SpriteId Find(std::string_view name) const;
  size_t Count() const { return defs_.size(); }

 private:
  std::vector<SpriteDef> defs_;
};

// World items of this sorting order and above are drawn over the user interface (a
// celebration's figures in front of its panels, coins flying over the top bar): where the
// interface's walk meets a shown object carrying WorldOverUi, so that what comes after that
// object (a menu, a video) still covers them; after the whole interface when none is shown.
// A mark may take only the orders below its `upTo`, leaving the higher ones to a later
// mark: the ball at the shooter in front of the buttons beside it but under every panel,
// a celebration's figures in front of the celebration's panels.
inline constexpr int kSortingOverUi = 1000;

class WorldOverUi : public ComponentOf<WorldOverUi> {
 public:
  int upTo = std::numeric_limits<int>::max();
};

class SpriteRenderer : public ComponentOf<SpriteRenderer> {
 public:
  SpriteId sprite = kNoSprite;
  Color color{};
  int sortingOrder = 0;
  // Drawn over the whole screen, whatever its shape, instead of at its place and size (the
  // backdrop, painted anew for the screen's shape).
  bool fillScreen = false;
};

class LineRenderer : public ComponentOf<LineRenderer> {
 public:
  Vec3 points[2]{};
  float width = 0.05f;
  Color color{};
  int sortingOrder = 0;
  void SetPosition(int index, Vec3 p) {
    if (index == 0 || index == 1) points[index] = p;
  }
};

enum class TextAlign : uint8_t { Left, Center, Right };

struct DrawCmd {
  enum class Kind : uint8_t { Sprite, Line, Text };
  Kind kind = Kind::Sprite;
  TextAlign align = TextAlign::Center;
  SpriteId sprite = kNoSprite;
  float x = 0, y = 0;  // sprite and text: centre; line: first point
  float w = 0, h = 0;  // sprite: size; text: box; line: second point
  float rotation = 0;  // degrees, clockwise on screen
  float fill = 1;      // sprites: the part shown from the left, 0..1
  float fontPx = 0;    // text size in pixels
  float lineWidth = 0;
  Color color{};
  std::string_view text;  // valid until the scene's next frame
};

struct DrawList {
  int width = 0;
  int height = 0;
  Color clear{};
  std::vector<DrawCmd> cmds;
};

// Fills the list from the scene as it stands.
void BuildDrawList(const Scene& scene, DrawList& out);

// A fingerprint of everything the list shows (sizes, commands, their texts): a frame with
// the fingerprint of the one on screen would only show it again.
uint64_t DrawListHash(const DrawList& list);

}  // namespace tp
