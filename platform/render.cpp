// Walking the scene into a draw list.
#include "platform/render.h"

#include <algorithm>
#include <limits>

#include "platform/skeleton.h"
#include "platform/sort.h"
#include "platform/ui.h"

namespace tp {

// Flattens the scene into an ordered list of draw commands and computes a fingerprint of that
// list. BuildDrawList gathers world items from active objects without a rect, sorts them and emits
// those below kSortingOverUi. EmitUi then walks the interface depth first from its roots, while
// one shared OverUi cursor slips the remaining world items in at the marks it meets. Sprite ids
// are plain indices into a table that only grows, so an id stays valid once given.
SpriteId Sprites::Add(SpriteDef def) {
  defs_.push_back(std::move(def));
  return static_cast<SpriteId>(defs_.size() - 1);
}

// Returns null for kNoSprite and for ids past the end. The pointer leads into the vector, so a
// later Add may invalidate it.
const SpriteDef* Sprites::Get(SpriteId id) const {
  if (id < 0 || static_cast<size_t>(id) >= defs_.size()) return nullptr;
  return &defs_[static_cast<size_t>(id)];
}

// Add does not check names, so with duplicates the earliest one wins.
SpriteId Sprites::Find(std::string_view name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (defs_[i].name == name) return static_cast<SpriteId>(i);
  return kNoSprite;
}

namespace {

struct WorldItem {
  int order;
  float z;
  uint64_t seq;
  DrawCmd cmd;
  uint32_t part = 0;  // a skeleton's slots share its order, depth and sequence
};

// The world items drawn over the interface (sorted), each emitted once: at the first shown
// mark whose band takes its order, or after the whole interface.
struct OverUi {
  std::vector<WorldItem>::const_iterator next, end;
  // The limit is exclusive and the cursor only moves forward: with orders 1000, 1005 and 1010
  // waiting, an upTo of 1005 emits just the first, and a later mark carries on from 1005.
  void Emit(DrawList& out, int upTo = std::numeric_limits<int>::max()) {
    for (; next != end && next->order < upTo; ++next) out.cmds.push_back(next->cmd);
  }
};

// The parent's rect and scale come down the walk, so every rect is worked out once.
void EmitUi(const Scene& scene, const GameObject& o, const Rect& parentRect, Vec2 parentScale,
            DrawList& out, OverUi& over) {
  // Checking the object's own flag is enough, because returning here drops the whole subtree.
  if (!o.activeSelf() || o.IsTemplate()) return;
  // Comes before the object's own image and children, so those are drawn over the released items.
  if (const auto* mark = o.GetComponent<WorldOverUi>()) over.Emit(out, mark->upTo);
  // Below an object without a rect, rects are laid out on the whole screen again.
  Rect r = scene.WholeScreen();
  Vec2 scale{1, 1};
  if (auto* rt = o.GetComponent<RectTransform>()) {
    r = rt->ScreenRectIn(parentRect, parentScale);
    const Vec3 ls = o.LossyScale();
    scale = {ls.x, ls.y};
    const float H = static_cast<float>(scene.screen.height);
    if (auto* img = o.GetComponent<Image>(); img && img->enabled && img->sprite != kNoSprite) {
      const Rect b = rt->BledRect(r);
      DrawCmd c;
      c.kind = DrawCmd::Kind::Sprite;
      c.sprite = img->sprite;
      c.x = b.x + b.w * 0.5f;
      // Interface rects measure y upwards and the list measures it downwards: on a screen 800
      // high, a rect at y 100 with height 50 has its centre at 125, which becomes 675.
      c.y = H - (b.y + b.h * 0.5f);
      c.w = b.w;
      c.h = b.h;
      c.color = img->color;
      c.fill = Clamp01(img->fillAmount);
      c.rotation = -o.localRotation;
      out.cmds.push_back(c);
    }
    if (auto* txt = o.GetComponent<Text>(); txt && txt->enabled && !txt->text.empty()) {
      DrawCmd c;
      c.kind = DrawCmd::Kind::Text;
      c.align = txt->align;
      c.x = r.x + r.w * 0.5f;
      c.y = H - (r.y + r.h * 0.5f);
      c.w = r.w;
      c.h = r.h;
      c.fontPx = txt->fontSize * scene.CanvasScale() * o.LossyScale().y;
      c.color = txt->color;
      // Only a view of the characters is stored, so the list must be used before this text
      // changes.
      c.text = txt->text;
      out.cmds.push_back(c);
    }
  }
  for (ObjectId id : o.Children())
    if (const GameObject* child = scene.Get(id)) EmitUi(scene, *child, r, scale, out, over);
}

}  // namespace

void BuildDrawList(const Scene& scene, DrawList& out) {
  out.width = scene.screen.width;
  out.height = scene.screen.height;
  out.cmds.clear();
  // Kept between calls to reuse its capacity, hence the clear before each use.
  static thread_local std::vector<WorldItem> world;
  world.clear();
  static thread_local std::vector<DrawCmd> slots;
  const Camera& cam = scene.camera;
  const float ppu = cam.PixelsPerUnit();
  const float W = static_cast<float>(scene.screen.width);
  const float H = static_cast<float>(scene.screen.height);
  auto toView = [&](Vec3 p) {
    const Vec3 s = cam.WorldToScreenPoint(p);
    return Vec2{s.x, H - s.y};
  };

  scene.ForEachObject([&](GameObject& o) {
    // Objects with a rect are left to the interface walk below.
    if (o.GetComponent<RectTransform>() || !o.activeInHierarchy()) return;
    for (const auto& comp : o.Components()) {
      if (!comp->enabled) continue;
      if (comp->Is<SpriteRenderer>()) {
        const auto* sr = static_cast<const SpriteRenderer*>(comp.get());
        const SpriteDef* def = scene.sprites().Get(sr->sprite);
        if (!def || sr->color.a <= 0.f) continue;
        const Vec3 p = o.Position();
        const Vec3 s = o.LossyScale();
        const Vec2 v = toView(p);
        DrawCmd c;
        c.kind = DrawCmd::Kind::Sprite;
        c.sprite = sr->sprite;
        c.x = v.x;
        c.y = v.y;
        // A sprite 2 units wide at scale 1.5 and 100 pixels per unit comes out 300 pixels wide.
        c.w = def->size.x * s.x * ppu;
        c.h = def->size.y * s.y * ppu;
        if (sr->fillScreen) {
          c.x = W * 0.5f;
          c.y = H * 0.5f;
          c.w = W;
          c.h = H;
        }
        c.color = sr->color;
        c.rotation = -o.localRotation;
        world.push_back({sr->sortingOrder, p.z, comp->Sequence(), c});
      } else if (comp->Is<LineRenderer>()) {
        const auto* lr = static_cast<const LineRenderer*>(comp.get());
        // The points are taken as world positions; the owner's own position is not added.
        const Vec2 a = toView(lr->points[0]);
        const Vec2 b = toView(lr->points[1]);
        DrawCmd c;
        c.kind = DrawCmd::Kind::Line;
        c.x = a.x;
        c.y = a.y;
        c.w = b.x;
        c.h = b.y;
        c.lineWidth = lr->width * ppu;
        c.color = lr->color;
        // Lines sort at depth 0: within the same order, a sprite at z 1 is drawn before them and
        // one at z -1 after.
        world.push_back({lr->sortingOrder, 0, comp->Sequence(), c});
      } else if (comp->Is<SkeletonAnimation>()) {
        const auto* sk = static_cast<const SkeletonAnimation*>(comp.get());
        slots.clear();
        sk->AppendDrawCmds(scene, slots);
        const float z = o.Position().z;
        for (uint32_t k = 0; k < slots.size(); ++k)
          world.push_back({sk->sortingOrder, z, comp->Sequence(), slots[k], k});
      }
    }
  });
  // The sequence number is unique, so this order is total and the same on every run.
  SortTotal(world, [](const WorldItem& a, const WorldItem& b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.z != b.z) return a.z > b.z;  // farther first
    if (a.seq != b.seq) return a.seq < b.seq;
    return a.part < b.part;
  });
  // The sort puts order first, so this one position splits the items into those under and those
  // over the interface. The cursor keeps iterators into the vector, which must not change until
  // the walk ends.
  const auto overUi = std::find_if(world.begin(), world.end(),
                                   [](const WorldItem& w) { return w.order >= kSortingOverUi; });
  for (auto it = world.begin(); it != overUi; ++it) out.cmds.push_back(it->cmd);

  OverUi over{overUi, world.cend()};
  scene.ForEachObject([&](GameObject& o) {
    if (!o.Parent() && o.GetComponent<RectTransform>())
      EmitUi(scene, o, scene.WholeScreen(), {1, 1}, out, over);
  });
  // Releases what no shown mark took, which is everything left when there was none.
  over.Emit(out);
}

namespace {

// FNV-1a, 64 bits: fast and plenty for telling one frame from the next.
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  template <class T>
  void Add(const T& v) {
    // Hashes the raw bytes, so T must have no padding, whose contents could differ between equal
    // values.
    Bytes(&v, sizeof v);
  }
};

}  // namespace

// Fields are added one by one because a whole command would bring in padding and the address of
// its text, and equal frames could then hash differently.
uint64_t DrawListHash(const DrawList& list) {
  Fnv f;
  f.Add(list.width);
  f.Add(list.height);
  f.Add(list.clear);
  for (const DrawCmd& c : list.cmds) {
    f.Add(c.kind);
    f.Add(c.align);
    f.Add(c.sprite);
    for (float v : {c.x, c.y, c.w, c.h, c.rotation, c.fill, c.fontPx, c.lineWidth}) f.Add(v);
    f.Add(c.color);
    // The length goes in ahead of the characters to mark where each text ends.
    f.Add(c.text.size());
    f.Bytes(c.text.data(), c.text.size());
  }
  return f.h;
}

}  // namespace tp
