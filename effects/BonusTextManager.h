// The floating "+N" of every ball a merge selects: a copy of a template text that rises
// 260 canvas units while it fades out over 2.5 s, and is removed 2.7 s after it appeared.
//
// Where it floats: in the empty part of the ball's column, under the column's lowest ball,
// so that for its whole rise it crosses no ball's number. The balls hang from the top, and
// during a chain they only move up their column or sideways into a neighbour of their own
// row, so room that is clear under the lowest ball of every column a text spans stays clear
// while it rises: the text starts as high as that room allows and ends just under the lowest
// number there. It keeps above the ball waiting at the shooter (and the round buttons beside
// it). Texts shown together (the balls of one merge) or still rising are laid out so that no
// two cover each other while both can be read: a text whose place is taken goes lower, or
// aside. A text is never wider than a column's pitch, so texts of neighbouring columns stand
// side by side.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace tp {

// Where a text may rise, as the board tells it, in world units: the centre of each column,
// the centres of the balls that will still hang in it while the text rises, the top of the
// columns, the centre of the ball waiting at the shooter, the columns' pitch, and the column
// of the ball the text belongs to. Without a column the text stands at its ball.
struct BonusLanes {
  int column = -1;
  float pitch = 0;
  float top = 0;
  float shooterY = 0;
  std::vector<float> x;
  std::vector<std::vector<float>> ballsY;
};

class BonusTextManager : public Component {
 public:
  ObjectRef canvas;     // the UI root that receives the texts
  ObjectRef _bonusHit;  // the template text

  static constexpr float kRise = 260.f;  // canvas units
  static constexpr float kRiseSeconds = 2.5f;
  static constexpr float kLifeSeconds = 2.7f;

  void BonusTextShow(GameObject& obj, int val, BonusLanes lanes = {});

 private:
  // A text on its way up, as placed: its extent across, its start's centre and its height,
  // in the canvas's units from its bottom left, and the game time it started at.
  struct Flight {
    ObjectRef text;
    float x0 = 0, x1 = 0, y0 = 0, h = 0;
    double start = 0;
  };
  Routine BonusHitShow(std::string txt, ObjectRef source, BonusLanes lanes);
  // The centre a text of that size starts at, for the ball it belongs to.
  Vec2 Place(const GameObject& source, const BonusLanes& lanes, float w, float h);

  std::vector<Flight> flights_;
};

}  // namespace tp
