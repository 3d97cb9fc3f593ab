#include "scene/Clips.h"

#include <initializer_list>
#include <span>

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

Shared<Clip> Make(std::string_view name) {
  auto c = MakeShared<Clip>();
  c->name = std::string(name);
  c->length = ClipLengthOf(name);
  return c;
}

void Track(Clip& c, const char* path, ClipProperty p, std::vector<ClipKey> keys) {
  c.tracks.push_back({path, p, std::move(keys)});
}

// A slide of the ball's image (and ring) by (dx, dy) that shrinks a little on the way.
Shared<const Clip> Slide(std::string_view name, float dx, float dy, bool shrink) {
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

// The other clips are tables: a clip's tracks in order, each taking its next `keys` keys
// from the key table, whose times are fractions of the clip's length; and at most one event.
struct TrackRow {
  const char* path;  // empty: the animated object itself
  ClipProperty property;
  uint8_t keys;
};
struct KeyRow {
  float at;  // of the clip's length
  float value;
};
struct ClipRows {
  const char* name;
  bool loop;
  std::span<const TrackRow> tracks;
  const KeyRow* keys;
  const char* event = nullptr;
  float eventAt = 1;  // of the clip's length
};

constexpr ClipProperty kScale = ClipProperty::Scale, kX = ClipProperty::PositionX,
                       kY = ClipProperty::PositionY, kAlpha = ClipProperty::Alpha,
                       kTurn = ClipProperty::Rotation;

constexpr size_t KeysRead(std::span<const TrackRow> tracks) {
  size_t n = 0;
  for (const TrackRow& t : tracks) n += t.keys;
  return n;
}

Shared<const Clip> Make(const ClipRows& rows) {
  auto c = Make(rows.name);
  c->loop = rows.loop;
  const float L = c->length;
  const KeyRow* k = rows.keys;
  for (const TrackRow& t : rows.tracks) {
    ClipTrack& track = c->tracks.emplace_back();
    track.path = t.path;
    track.property = t.property;
    for (int i = 0; i < t.keys; ++i, ++k) track.keys.push_back({L * k->at, k->value});
  }
  if (rows.event) c->events.push_back({L * rows.eventAt, rows.event});
  return c;
}

// The balls of a merge swell once; the centre stays while the others come in.
constexpr TrackRow kSelectedTracks[] = {{kImage, kScale, 3}};
constexpr KeyRow kSelectedKeys[] = {{0, 1}, {0.45f, 1.14f}, {1, 1}};
constexpr TrackRow kEmptyTracks[] = {{kImage, kScale, 3}};
constexpr KeyRow kEmptyKeys[] = {{0, 1}, {0.6f, 0.94f}, {1, 1}};
// A ball's new value, and the greatest value, pop in.
constexpr TrackRow kPopTracks[] = {
    {kImage, kScale, 3}, {kImage, kX, 2}, {kImage, kY, 2}, {kImage, kAlpha, 2}};
constexpr KeyRow kChangeKeys[] = {{0, 0.8f}, {0.5f, 1.22f}, {1, 1}, {0, 0}, {1, 0},
                                  {0, 0},    {1, 0},        {0, 1}, {1, 1}};
constexpr TrackRow kMaxTracks[] = {
    {kImage, kScale, 5}, {kImage, kX, 2}, {kImage, kY, 2}, {kImage, kAlpha, 2}};
constexpr KeyRow kMaxKeys[] = {{0, 0.7f}, {0.35f, 1.42f}, {0.6f, 0.92f}, {0.8f, 1.08f},
                               {1, 1},    {0, 0},         {1, 0},        {0, 0},
                               {1, 0},    {0, 1},         {1, 1}};
constexpr TrackRow kDestroyTracks[] = {
    {kImage, kScale, 3}, {kImage, kAlpha, 3}, {kRing, kAlpha, 2}};
constexpr KeyRow kDestroyKeys[] = {{0, 1},    {0.3f, 1.25f}, {1, 0}, {0, 1},
                                   {0.5f, 1}, {1, 0},        {0, 1}, {0.4f, 0}};
// The tutorial hand slides along the shooter row, pressing down as it goes.
constexpr TrackRow kFingerTracks[] = {{"", kX, 4}, {"", kScale, 5}};
constexpr KeyRow kFingerKeys[] = {{0, -1.2f},    {0.45f, 1.2f}, {0.55f, 1.2f}, {1, -1.2f}, {0, 1},
                                  {0.05f, 0.9f}, {0.45f, 0.9f}, {0.55f, 1},    {1, 1}};
constexpr TrackRow kMenuOnTracks[] = {{"", kScale, 3}};
constexpr KeyRow kMenuOnKeys[] = {{0, 0.6f}, {0.7f, 1.06f}, {1, 1}};
constexpr TrackRow kMenuOffTracks[] = {{"", kScale, 2}};
constexpr KeyRow kMenuOffKeys[] = {{0, 1}, {1, 0.6f}};
constexpr TrackRow kLevelUpOnTracks[] = {{"", kScale, 3}, {"", kAlpha, 3}};
constexpr KeyRow kLevelUpOnKeys[] = {{0, 0.3f}, {0.6f, 1.15f}, {1, 1}, {0, 0}, {0.35f, 1}, {1, 1}};
constexpr TrackRow kLevelUpOffTracks[] = {{"", kScale, 2}, {"", kAlpha, 2}};
constexpr KeyRow kLevelUpOffKeys[] = {{0, 1}, {1, 1.25f}, {0, 1}, {1, 0}};
// Two flashes of the full bar; between them the numbers move on and the bar shows what
// was carried into the new level.
constexpr TrackRow kNextLevelTracks[] = {{"", kAlpha, 5}};
constexpr KeyRow kNextLevelKeys[] = {{0, 1}, {0.25f, 0.3f}, {0.5f, 1}, {0.75f, 0.3f}, {1, 1}};
// Two breaths when the hammer button comes to rest, then stillness: a loop here would keep a
// board that stands still drawing frames for ever. Armed, it rocks.
constexpr TrackRow kHummerIdleTracks[] = {{"", kScale, 5}, {"", kTurn, 2}};
constexpr KeyRow kHummerIdleKeys[] = {{0, 1}, {0.25f, 1.05f}, {0.5f, 1}, {0.75f, 1.05f},
                                      {1, 1}, {0, 0},         {1, 0}};
constexpr TrackRow kHummerSelectTracks[] = {{"", kScale, 2}};
constexpr KeyRow kHummerSelectKeys[] = {{0, 1}, {1, 1.18f}};
constexpr TrackRow kHummerSelectedTracks[] = {{"", kScale, 2}, {"", kTurn, 4}};
constexpr KeyRow kHummerSelectedKeys[] = {{0, 1.18f},  {1, 1.18f},   {0, 0},
                                          {0.25f, 14}, {0.75f, -14}, {1, 0}};
constexpr TrackRow kHummerUnSelectTracks[] = {{"", kScale, 2}, {"", kTurn, 2}};
constexpr KeyRow kHummerUnSelectKeys[] = {{0, 1.18f}, {1, 1}, {0, 0}, {1, 0}};

constexpr ClipRows kClips[] = {
    {"SelectedAnimation", false, kSelectedTracks, kSelectedKeys, "OnEndTriggered"},
    {"EmptyAnimation", false, kEmptyTracks, kEmptyKeys, "OnCallBackTriggered"},
    {"ChangeValueAnimation", false, kPopTracks, kChangeKeys},
    {"MaxValueAnimation", false, kMaxTracks, kMaxKeys},
    {"BallDestroyAnimation", false, kDestroyTracks, kDestroyKeys, "OnTriggerEndDestroy"},
    {"FingerAnimation", true, kFingerTracks, kFingerKeys},
    {"MenuOnAnimation", false, kMenuOnTracks, kMenuOnKeys},
    {"MenuOffAnimation", false, kMenuOffTracks, kMenuOffKeys, "OnEndTriggered"},
    {"LevelUpTextOnAnimation", false, kLevelUpOnTracks, kLevelUpOnKeys, "OnEndAnimation"},
    {"LevelUpTextOffAnimation", false, kLevelUpOffTracks, kLevelUpOffKeys, "OnHidden"},
    {"NextLevelAnimation", false, kNextLevelTracks, kNextLevelKeys, "OnEndAnimation", 0.5f},
    {"HummerIdleAnimation", false, kHummerIdleTracks, kHummerIdleKeys},
    {"HummerSelectAnimation", false, kHummerSelectTracks, kHummerSelectKeys, "HummerSelected"},
    {"HummerSelectedAnimation", true, kHummerSelectedTracks, kHummerSelectedKeys},
    {"HummerUnSelectAnimation", false, kHummerUnSelectTracks, kHummerUnSelectKeys,
     "HummerIdleAnimation"},
};
enum ClipIndex {
  kSelected,
  kEmpty,
  kChange,
  kMax,
  kDestroy,
  kFinger,
  kMenuOn,
  kMenuOff,
  kLevelUpOn,
  kLevelUpOff,
  kNextLevel,
  kHummerIdle,
  kHummerSelect,
  kHummerSelected,
  kHummerUnSelect
};
static_assert(KeysRead(kSelectedTracks) == std::size(kSelectedKeys) &&
              KeysRead(kEmptyTracks) == std::size(kEmptyKeys) &&
              KeysRead(kPopTracks) == std::size(kChangeKeys) &&
              KeysRead(kMaxTracks) == std::size(kMaxKeys) &&
              KeysRead(kDestroyTracks) == std::size(kDestroyKeys) &&
              KeysRead(kFingerTracks) == std::size(kFingerKeys) &&
              KeysRead(kMenuOnTracks) == std::size(kMenuOnKeys) &&
              KeysRead(kMenuOffTracks) == std::size(kMenuOffKeys) &&
              KeysRead(kLevelUpOnTracks) == std::size(kLevelUpOnKeys) &&
              KeysRead(kLevelUpOffTracks) == std::size(kLevelUpOffKeys) &&
              KeysRead(kNextLevelTracks) == std::size(kNextLevelKeys) &&
              KeysRead(kHummerIdleTracks) == std::size(kHummerIdleKeys) &&
              KeysRead(kHummerSelectTracks) == std::size(kHummerSelectKeys) &&
              KeysRead(kHummerSelectedTracks) == std::size(kHummerSelectedKeys) &&
              KeysRead(kHummerUnSelectTracks) == std::size(kHummerUnSelectKeys));

std::vector<Shared<const Clip>> Clips(std::initializer_list<int> which) {
  std::vector<Shared<const Clip>> clips;
  for (int i : which) clips.push_back(Make(kClips[i]));
  return clips;
}

}  // namespace

std::vector<Shared<const Clip>> BallClips(float ballSize) {
  std::vector<Shared<const Clip>> clips;
  clips.push_back(Make(kClips[kSelected]));
  // The left neighbour moves right into the centre, the right one left, the lower one up.
  clips.push_back(Slide("MoveLeftAnimation", ballSize, 0, true));
  clips.push_back(Slide("MoveRightAnimation", -ballSize, 0, true));
  clips.push_back(Slide("MoveTopAnimation", 0, ballSize, true));
  clips.push_back(Slide("MoveLongTopAnimation", 0, ballSize, true));
  for (int i : {kEmpty, kChange, kMax, kDestroy}) clips.push_back(Make(kClips[i]));
  return clips;
}

Shared<const Clip> FingerClip() {
  return Make(kClips[kFinger]);
}

std::vector<Shared<const Clip>> MenuClips() {
  return Clips({kMenuOn, kMenuOff});
}

std::vector<Shared<const Clip>> LevelUpTextClips() {
  return Clips({kLevelUpOn, kLevelUpOff});
}

Shared<const Clip> NextLevelClip() {
  return Make(kClips[kNextLevel]);
}

std::vector<Shared<const Clip>> HummerClips() {
  return Clips({kHummerIdle, kHummerSelect, kHummerSelected, kHummerUnSelect});
}

}  // namespace tp
