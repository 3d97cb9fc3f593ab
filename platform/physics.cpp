// Body motion and trigger contacts between circles.
#include "platform/physics.h"

#include <algorithm>

namespace tp {

// The offset is scaled with the object but not rotated, and a negative scale mirrors it to the
// other side.
Vec2 Collider2D::Center() const {
  const Vec3 p = gameObject().Position();
  const Vec3 s = gameObject().LossyScale();
  return {p.x + offset.x * s.x, p.y + offset.y * s.y};
}

// The larger axis decides, so the shape stays a circle under uneven scale: radius 0.5 at scale (2,
// -3) gives 1.5.
float CircleCollider2D::WorldRadius() const {
  const Vec3 s = gameObject().LossyScale();
  return radius * std::max(std::fabs(s.x), std::fabs(s.y));
}

bool CircleCollider2D::ContainsPoint(Vec2 world) const {
  const Vec2 d = world - Center();
  const float r = WorldRadius();
  // Squares are compared to spare a root; a point exactly on the rim counts as inside.
  return d.x * d.x + d.y * d.y <= r * r;
}

bool BoxCollider2D::ContainsPoint(Vec2 world) const {
  const Vec2 c = Center();
  const Vec3 s = gameObject().LossyScale();
  const float hw = size.x * std::fabs(s.x) * 0.5f;
  const float hh = size.y * std::fabs(s.y) * 0.5f;
  return world.x >= c.x - hw && world.x <= c.x + hw && world.y >= c.y - hh && world.y <= c.y + hh;
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode mode) {
  // A mass of zero or less counts as 1, here and in Step, so the division is always defined.
  const float m = mass > 0.f ? mass : 1.f;
  if (mode == ForceMode::Impulse)
    velocity = velocity + force * (1.f / m);
  else
    pendingForce_ = pendingForce_ + force;
}

bool Physics::AnyBodyMoving() const {
  bool moving = false;
  scene_.ForEachObject([&](GameObject& o) {
    // The walk visits the remaining objects after a hit; the flag makes those visits return at
    // once.
    if (moving || !o.activeInHierarchy()) return;
    if (auto* rb = o.GetComponent<Rigidbody2D>(); rb && rb->enabled && rb->IsMoving())
      moving = true;
  });
  return moving;
}

void Physics::Step(float dt) {
  if (dt <= 0.f) return;
  circles_.clear();
  scene_.ForEachObject([&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    auto* rb = o.GetComponent<Rigidbody2D>();
    if (rb && rb->enabled) {
      const float m = rb->mass > 0.f ? rb->mass : 1.f;
      // Velocity changes before the move below, so a force already shifts the body in this step:
      // force 2 on mass 1 with dt 0.5 adds 1 to the velocity and moves a resting body 0.5.
      rb->velocity =
          rb->velocity + (gravity * rb->gravityScale + rb->pendingForce_ * (1.f / m)) * dt;
      rb->pendingForce_ = {};
      // The floor at 0 keeps strong drag from reversing the motion: drag 30 with dt 0.05 would
      // give a factor of -0.5.
      if (rb->linearDrag > 0.f)
        rb->velocity = rb->velocity * std::max(0.f, 1.f - rb->linearDrag * dt);
      if (rb->IsMoving()) o.Translate({rb->velocity.x * dt, rb->velocity.y * dt, 0});
    }
    for (const auto& c : o.Components())
      if (c->Is<CircleCollider2D>() && c->enabled)
        circles_.push_back(
            {static_cast<CircleCollider2D*>(c.get()), rb != nullptr && rb->enabled, {}, 0});
  });
  // Where every circle ended up, read once: the pair test below would otherwise walk each
  // object's parents for every pair.
  for (Circle& c : circles_) {
    c.centre = c.collider->Center();
    c.radius = c.collider->WorldRadius();
  }

  nowTouching_.clear();
  began_.clear();
  for (size_t i = 0; i < circles_.size(); ++i) {
    const Circle& ci = circles_[i];
    CircleCollider2D* a = ci.collider;
    for (size_t j = i + 1; j < circles_.size(); ++j) {
      const Circle& cj = circles_[j];
      CircleCollider2D* b = cj.collider;
      if ((!ci.hasBody && !cj.hasBody) || &a->gameObject() == &b->gameObject()) continue;
      const Vec2 d = cj.centre - ci.centre;
      const float r = ci.radius + cj.radius;
      // Circles that only touch at the rim are not in contact.
      if (d.x * d.x + d.y * d.y >= r * r) continue;
      // Ordering the two numbers gives a pair the same key whichever circle is visited first.
      const Contact key{std::min(a->Sequence(), b->Sequence()),
                        std::max(a->Sequence(), b->Sequence())};
      nowTouching_.push_back(key);
      // touching_ still holds the previous step's pairs here, so a lasting overlap is reported
      // once, and again only after a step apart.
      if (std::find(touching_.begin(), touching_.end(), key) == touching_.end())
        began_.push_back({ObjectRef(&a->gameObject()), ObjectRef(&b->gameObject()), a, b});
    }
  }
  touching_.swap(nowTouching_);

  // One contact at a time; each handler sees the scene as the handlers before it left it.
  for (Began& c : began_) {
    for (int side = 0; side < 2; ++side) {
      GameObject* self = (side == 0 ? c.objectA : c.objectB).Get();
      GameObject* other = (side == 0 ? c.objectB : c.objectA).Get();
      if (!self || !other) break;
      CircleCollider2D* otherCollider = side == 0 ? c.b : c.a;
      // The pointers are copied so that a handler adding components cannot invalidate this loop.
      std::vector<Component*> handlers;
      for (const auto& comp : self->Components()) handlers.push_back(comp.get());
      for (Component* h : handlers) {
        // Checked before each call, since the previous handler may have destroyed either object.
        if (!(side == 0 ? c.objectA : c.objectB) || !(side == 0 ? c.objectB : c.objectA)) break;
        if (h->enabled) h->OnTriggerEnter2D(*otherCollider);
      }
    }
  }
}

}  // namespace tp
