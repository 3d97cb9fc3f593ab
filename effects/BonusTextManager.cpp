#include "effects/BonusTextManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/expmath.h"
#include "platform/font.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace tp {

namespace {

// How far a ball's number reaches from the ball's centre, as shares of the ball's radius:
// the art fits a number in 1.48 radii across and at most 0.98 radii of font size, whose
// digits stand 0.73 of it high; the ball's clips swell it to at most 1.42 times. The ball
// waiting at the shooter plays no clip.
constexpr float kSwell = 1.42f;
constexpr float kNumberHalfWidth = 0.74f * kSwell;
constexpr float kNumberHalfHeight = 0.36f * kSwell;
constexpr float kShooterNumberHalfHeight = 0.36f;

constexpr float kMargin = 2.f;      // between a text and a ball's number
constexpr float kGap = 10.f;        // between two texts
constexpr float kStep = 6.f;        // of the search for a free place
constexpr float kLower = 0.8f;      // a place lower costs this much per unit, one aside costs 1
constexpr float kReadable = 0.05f;  // a fainter text no longer counts as seen

// The rise and the fade as the tweens play them (with their default ease, OutQuad), t seconds
// in.
float Risen(double t) {
  return BonusTextManager::kRise *
         Evaluate(Ease::OutQuad, static_cast<float>(t) / BonusTextManager::kRiseSeconds);
}
float AlphaAt(double t) {
  return 1.f - Risen(t) / BonusTextManager::kRise;
}

}  // namespace

void BonusTextManager::BonusTextShow(GameObject& obj, int val, BonusLanes lanes) {
  const auto n = static_cast<long long>(expmath::TwoTo(val + 1));
  std::string txt = std::to_string(n);
  if (CallLog* log = scene().services.calls) log->Record("bonus:+" + txt);
  // The texts are decoration: the play never waits for them.
  scene().routines().Start(gameObject().Ref(),
                           BonusHitShow(std::move(txt), obj.Ref(), std::move(lanes)),
                           /*ambient=*/true);
}

Vec2 BonusTextManager::Place(const GameObject& source, const BonusLanes& lanes, float w, float h) {
  Scene& s = scene();
  const GameObject* parent = canvas.Get();
  const auto* parentRt = parent ? parent->GetComponent<RectTransform>() : nullptr;
  const Rect area = parentRt ? parentRt->ScreenRect() : s.PlayRect();
  const float k = s.CanvasScale();
  auto toCanvas = [&](Vec3 world) {
    const Vec3 p = s.camera.WorldToScreenPoint(world);
    return Vec2{(p.x - area.x) / k, (p.y - area.y) / k};
  };
  const Vec2 at = toCanvas(source.Position());
  const size_t columns = lanes.x.size();
  if (lanes.column < 0 || static_cast<size_t>(lanes.column) >= columns ||
      lanes.ballsY.size() != columns)
    return at;

  // The ball's radius on the canvas, from its image's sprite.
  float radius = lanes.pitch * 0.5f;
  if (const GameObject* image = source.FindChild("BallImage"))
    if (const auto* r = image->GetComponent<SpriteRenderer>())
      if (const SpriteDef* def = s.sprites().Get(r->sprite)) radius = def->size.x * 0.5f;
  radius *= s.camera.PixelsPerUnit() / k;

  // Each column's centre and the lowest its numbers reach.
  struct Lane {
    float x = 0;
    float low = std::numeric_limits<float>::infinity();
  };
  std::vector<Lane> lane(columns);
  for (size_t c = 0; c < columns; ++c) {
    lane[c].x = toCanvas({lanes.x[c], 0, 0}).x;
    for (const float y : lanes.ballsY[c])
      lane[c].low =
          std::min(lane[c].low, toCanvas({lanes.x[c], y, 0}).y - kNumberHalfHeight * radius);
  }
  const float halfBand = kNumberHalfWidth * radius;
  const float boardTop = toCanvas({0, lanes.top, 0}).y;
  // How high a text spanning xa..xb may reach.
  auto ceiling = [&](float xa, float xb) {
    float top = boardTop;
    for (const Lane& l : lane)
      if (xb > l.x - halfBand && xa < l.x + halfBand) top = std::min(top, l.low);
    return top - kMargin;
  };
  const float shooterY = toCanvas({0, lanes.shooterY, 0}).y;
  const float lowest = shooterY + kShooterNumberHalfHeight * radius + kMargin + h * 0.5f;
  const float width = area.w / k;

  const float laneX = lane[static_cast<size_t>(lanes.column)].x;
  const float base = ceiling(laneX - w * 0.5f, laneX + w * 0.5f) - kRise - h * 0.5f;

  // The texts still rising, each with the range of heights a new text starting now must
  // keep out of while both can be read.
  std::erase_if(flights_, [](const Flight& f) { return !f.text; });
  struct Taken {
    float x0, x1, below, above;
  };
  std::vector<Taken> taken;
  const double now = s.time.time;
  for (const Flight& f : flights_) {
    const double age = now - f.start;
    float dMin = std::numeric_limits<float>::infinity(), dMax = -dMin;
    for (double t = 0; age + t < kLifeSeconds; t += 1.0 / 60.0) {
      if (AlphaAt(t) < kReadable || AlphaAt(age + t) < kReadable) break;
      const float d = Risen(age + t) - Risen(t);  // how far above its start it stands then
      dMin = std::min(dMin, d);
      dMax = std::max(dMax, d);
    }
    if (dMin > dMax) continue;
    const float apart = (f.h + h) * 0.5f + kGap;
    taken.push_back({f.x0 - kGap, f.x1 + kGap, f.y0 + dMin - apart, f.y0 + dMax + apart});
  }
  auto unclaimed = [&](float xa, float xb, float y0) {
    for (const Taken& t : taken)
      if (xb > t.x0 && xa < t.x1 && y0 > t.below && y0 < t.above) return false;
    return true;
  };

  // Where the lane itself has no room for a whole rise, a place aside may.
  const float start = std::max(base, lowest);
  Vec2 best{laneX, start};
  float bestCost = std::numeric_limits<float>::infinity();
  for (float dy = 0; start - dy >= lowest && dy * kLower < bestCost; dy += kStep) {
    const float y0 = start - dy;
    for (float aside = 0; aside + dy * kLower < bestCost; aside += kStep) {
      bool placed = false;
      for (const float x : {laneX + aside, laneX - aside}) {
        const float xa = x - w * 0.5f, xb = x + w * 0.5f;
        if (xa < kMargin || xb > width - kMargin) continue;
        if (y0 + kRise + h * 0.5f > ceiling(xa, xb) || !unclaimed(xa, xb, y0)) continue;
        best = {std::round(x), std::round(y0)};  // the rise snaps to whole units
        bestCost = aside + dy * kLower;
        placed = true;
        break;
      }
      if (placed ||
          (laneX - aside - w * 0.5f < kMargin && laneX + aside + w * 0.5f > width - kMargin))
        break;
    }
  }
  return best;
}

Routine BonusTextManager::BonusHitShow(std::string txt, ObjectRef sourceRef, BonusLanes lanes) {
  GameObject* tpl = _bonusHit.Get();
  GameObject* parent = canvas.Get();
  GameObject* source = sourceRef.Get();
  if (!tpl || !parent || !source) co_return;
  GameObject& copy = scene().Instantiate(*tpl, parent);
  copy.SetActive(true);
  const ObjectRef copyRef = copy.Ref();
  auto* rt = copy.GetComponent<RectTransform>();
  auto* text = copy.GetComponent<Text>();
  if (rt && text) {
    text->text = "+" + txt;
    // No wider than a column's pitch, less a gap: a long number gets a smaller size.
    const Font& font = Font::Default();
    const float pitch = lanes.pitch > 0
                            ? lanes.pitch * scene().camera.PixelsPerUnit() / scene().CanvasScale()
                            : 192.f;
    float w = font.Width(text->text, text->fontSize);
    if (w <= 0) w = 0.7f * text->fontSize * static_cast<float>(text->text.size());
    if (w > pitch - 2 * kGap) {
      text->fontSize *= (pitch - 2 * kGap) / w;
      w = pitch - 2 * kGap;
    }
    float h = font.CapHeight(text->fontSize);
    if (h <= 0) h = 0.73f * text->fontSize;
    rt->anchor = {0, 0};
    rt->sizeDelta.x = w + 2 * kGap;
    rt->anchoredPosition = Place(*source, lanes, w, h);
    flights_.push_back({copyRef, rt->anchoredPosition.x - w * 0.5f,
                        rt->anchoredPosition.x + w * 0.5f, rt->anchoredPosition.y, h,
                        scene().time.time});
    const float y0 = rt->anchoredPosition.y;
    scene()
        .tweens()
        .NewSequence(copyRef)
        .Append(Tweener::Fade(copyRef, 1.f, 0.f))
        .Join(Tweener::AnchorPosY(copyRef, y0, 0.f, true))
        .Append(Tweener::Fade(copyRef, 0.f, kRiseSeconds))
        .Join(Tweener::AnchorPosY(copyRef, y0 + kRise, kRiseSeconds, true))
        .SetAmbient();
  }
  co_await WaitForSeconds{kLifeSeconds};
  scene().Destroy(copyRef);
}

}  // namespace tp
