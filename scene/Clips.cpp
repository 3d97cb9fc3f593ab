#include "scene/Clips.h"

namespace tp {

float ClipLengthOf(std::string_view name) {
  for (const ClipLength& c : kClipLengths)
    if (c.name == name) return c.seconds;
  return 0;
}

namespace {

// The visible parts of a ball; its ring follows its image when it slides.
constexpr const char* kImage = "BallImage";
constexpr const char* kRing = "Circle";

std::shared_ptr<Clip> Make(std::string_view name) {
  auto c = std::make_shared<Clip>();
  c->name = std::string(name);
  c->length = ClipLengthOf(name);
  return c;
}

void Track(Clip& c, const char* path, ClipProperty p, std::vector<ClipKey> keys) {
  c.tracks.push_back({path, p, std::move(keys)});
}

// A slide of the ball's image (and ring) by (dx, dy) that shrinks a little on the way.
std::shared_ptr<const Clip> Slide(std::string_view name, float dx, float dy, bool shrink) {
  auto c = Make(name);
  const float L = c->length;
  for (const char* part : {kImage, kRing}) {
    if (dx != 0) Track(*c, part, ClipProperty::PositionX, {{0, 0}, {L, dx}});
    if (dy != 0) Track(*c, part, ClipProperty::PositionY, {{0, 0}, {L, dy}});
  }
  if (shrink) {
    Track(*c, kImage, ClipProperty::Scale, {{0, 1}, {L * 0.7f, 0.9f}, {L, 0.75f}});
    Track(*c, kImage, ClipProperty::Alpha, {{0, 1}, {L * 0.6f, 1}, {L, 0.6f}});
  }
  c->events.push_back({L, "OnCallBackTriggered"});
  return c;
}

}  // namespace

std::vector<std::shared_ptr<const Clip>> BallClips(float ballSize) {
  std::vector<std::shared_ptr<const Clip>> clips;

  auto selected = Make("SelectedAnimation");
  {
    const float L = selected->length;
    Track(*selected, kImage, ClipProperty::Scale, {{0, 1}, {L * 0.45f, 1.14f}, {L, 1}});
    selected->events.push_back({L, "OnEndTriggered"});
  }
  clips.push_back(selected);

  // The left neighbour moves right into the centre, the right one left, the lower one up.
  clips.push_back(Slide("MoveLeftAnimation", ballSize, 0, true));
  clips.push_back(Slide("MoveRightAnimation", -ballSize, 0, true));
  clips.push_back(Slide("MoveTopAnimation", 0, ballSize, true));
  clips.push_back(Slide("MoveLongTopAnimation", 0, ballSize, true));

  auto empty = Make("EmptyAnimation");
  {
    const float L = empty->length;
    Track(*empty, kImage, ClipProperty::Scale, {{0, 1}, {L * 0.6f, 0.94f}, {L, 1}});
    empty->events.push_back({L, "OnCallBackTriggered"});
  }
  clips.push_back(empty);

  auto change = Make("ChangeValueAnimation");
  {
    const float L = change->length;
    Track(*change, kImage, ClipProperty::Scale, {{0, 0.8f}, {L * 0.5f, 1.22f}, {L, 1}});
    Track(*change, kImage, ClipProperty::PositionX, {{0, 0}, {L, 0}});
    Track(*change, kImage, ClipProperty::PositionY, {{0, 0}, {L, 0}});
    Track(*change, kImage, ClipProperty::Alpha, {{0, 1}, {L, 1}});
  }
  clips.push_back(change);

  auto max = Make("MaxValueAnimation");
  {
    const float L = max->length;
    Track(*max, kImage, ClipProperty::Scale,
          {{0, 0.7f}, {L * 0.35f, 1.42f}, {L * 0.6f, 0.92f}, {L * 0.8f, 1.08f}, {L, 1}});
    Track(*max, kImage, ClipProperty::PositionX, {{0, 0}, {L, 0}});
    Track(*max, kImage, ClipProperty::PositionY, {{0, 0}, {L, 0}});
    Track(*max, kImage, ClipProperty::Alpha, {{0, 1}, {L, 1}});
  }
  clips.push_back(max);

  auto destroy = Make("BallDestroyAnimation");
  {
    const float L = destroy->length;
    Track(*destroy, kImage, ClipProperty::Scale, {{0, 1}, {L * 0.3f, 1.25f}, {L, 0}});
    Track(*destroy, kImage, ClipProperty::Alpha, {{0, 1}, {L * 0.5f, 1}, {L, 0}});
    Track(*destroy, kRing, ClipProperty::Alpha, {{0, 1}, {L * 0.4f, 0}});
    destroy->events.push_back({L, "OnTriggerEndDestroy"});
  }
  clips.push_back(destroy);
  return clips;
}

std::shared_ptr<const Clip> FingerClip() {
  auto c = Make("FingerAnimation");
  c->loop = true;
  const float L = c->length;
  Track(*c, "", ClipProperty::PositionX,
        {{0, -1.2f}, {L * 0.45f, 1.2f}, {L * 0.55f, 1.2f}, {L, -1.2f}});
  Track(*c, "", ClipProperty::Scale,
        {{0, 1}, {L * 0.05f, 0.9f}, {L * 0.45f, 0.9f}, {L * 0.55f, 1}, {L, 1}});
  return c;
}

std::vector<std::shared_ptr<const Clip>> MenuClips() {
  auto on = Make("MenuOnAnimation");
  {
    const float L = on->length;
    Track(*on, "", ClipProperty::Scale, {{0, 0.6f}, {L * 0.7f, 1.06f}, {L, 1}});
  }
  auto off = Make("MenuOffAnimation");
  {
    const float L = off->length;
    Track(*off, "", ClipProperty::Scale, {{0, 1}, {L, 0.6f}});
    off->events.push_back({L, "OnEndTriggered"});
  }
  return {on, off};
}

std::vector<std::shared_ptr<const Clip>> LevelUpTextClips() {
  auto on = Make("LevelUpTextOnAnimation");
  {
    const float L = on->length;
    Track(*on, "", ClipProperty::Scale, {{0, 0.3f}, {L * 0.6f, 1.15f}, {L, 1}});
    Track(*on, "", ClipProperty::Alpha, {{0, 0}, {L * 0.35f, 1}, {L, 1}});
    on->events.push_back({L, "OnEndAnimation"});
  }
  auto off = Make("LevelUpTextOffAnimation");
  {
    const float L = off->length;
    Track(*off, "", ClipProperty::Scale, {{0, 1}, {L, 1.25f}});
    Track(*off, "", ClipProperty::Alpha, {{0, 1}, {L, 0}});
    off->events.push_back({L, "OnHidden"});
  }
  return {on, off};
}

std::shared_ptr<const Clip> NextLevelClip() {
  auto c = Make("NextLevelAnimation");
  const float L = c->length;
  // Two flashes of the full bar; between them the numbers move on and the bar shows what
  // was carried into the new level.
  Track(*c, "", ClipProperty::Alpha,
        {{0, 1}, {L * 0.25f, 0.3f}, {L * 0.5f, 1}, {L * 0.75f, 0.3f}, {L, 1}});
  c->events.push_back({L * 0.5f, "OnEndAnimation"});
  return c;
}

std::vector<std::shared_ptr<const Clip>> HummerClips() {
  // Two breaths when the button comes to rest, then stillness: a loop here would keep a
  // board that stands still drawing frames for ever.
  auto idle = Make("HummerIdleAnimation");
  {
    const float L = idle->length;
    Track(*idle, "", ClipProperty::Scale,
          {{0, 1}, {L * 0.25f, 1.05f}, {L * 0.5f, 1}, {L * 0.75f, 1.05f}, {L, 1}});
    Track(*idle, "", ClipProperty::Rotation, {{0, 0}, {L, 0}});
  }
  auto select = Make("HummerSelectAnimation");
  {
    const float L = select->length;
    Track(*select, "", ClipProperty::Scale, {{0, 1}, {L, 1.18f}});
    select->events.push_back({L, "HummerSelected"});
  }
  auto selected = Make("HummerSelectedAnimation");
  selected->loop = true;
  {
    const float L = selected->length;
    Track(*selected, "", ClipProperty::Scale, {{0, 1.18f}, {L, 1.18f}});
    Track(*selected, "", ClipProperty::Rotation,
          {{0, 0}, {L * 0.25f, 14}, {L * 0.75f, -14}, {L, 0}});
  }
  auto unselect = Make("HummerUnSelectAnimation");
  {
    const float L = unselect->length;
    Track(*unselect, "", ClipProperty::Scale, {{0, 1.18f}, {L, 1}});
    Track(*unselect, "", ClipProperty::Rotation, {{0, 0}, {L, 0}});
    unselect->events.push_back({L, "HummerIdleAnimation"});
  }
  return {idle, select, selected, unselect};
}

}  // namespace tp
