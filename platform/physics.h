// 2-D physics of the board: rigid bodies that move with their velocity (no gravity, no drag
// unless asked), trigger circles that report contacts, and boxes that serve as touch surfaces.
//
// A trigger contact begins when two enabled circles on active objects overlap in a step and
// did not in the step before; at least one of the two objects must carry a rigid body.
// Contacts are gathered after every body has moved and then handed out one at a time, first
// to the components of one object and then of the other; a contact whose object has been
// destroyed since is skipped. Boxes take pointer presses only and never touch anything.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/scene.h"

namespace tp {

class Collider2D : public Component {
 public:
  Vec2 offset{};
  bool isTrigger = true;
  virtual bool ContainsPoint(Vec2 world) const = 0;
  Vec2 Center() const;
  // The component as a collider when it is one of the two kinds, else null (the game is
  // built without run-time type information, for the page's size).
  static Collider2D* Of(Component* c);
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
  float WorldRadius() const;
  bool ContainsPoint(Vec2 world) const override;
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<CircleCollider2D>(*this);
  }
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
  bool ContainsPoint(Vec2 world) const override;
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<BoxCollider2D>(*this);
  }
};

inline Collider2D* Collider2D::Of(Component* c) {
  return c && (c->Is<CircleCollider2D>() || c->Is<BoxCollider2D>()) ? static_cast<Collider2D*>(c)
                                                                      : nullptr;
}

enum class ForceMode { Force, Impulse };

class Rigidbody2D : public ComponentOf<Rigidbody2D> {
 public:
  float mass = 1.f;
  float gravityScale = 0.f;  // the board has no gravity
  float linearDrag = 0.f;
  Vec2 velocity{};
  // Impulse: velocity changes at once by force / mass. Force: applied over the next step.
  void AddForce(Vec2 force, ForceMode mode = ForceMode::Force);
  bool IsMoving() const { return velocity.x != 0.f || velocity.y != 0.f; }

 private:
  friend class Physics;
  Vec2 pendingForce_{};
};

class Physics {
 public:
  explicit Physics(Scene& scene) : scene_(scene) {}
  Vec2 gravity{0, -9.81f};
  void Step(float dt);
  // True while any rigid body on an active object moves.
  bool AnyBodyMoving() const;

 private:
  struct Contact {
    uint64_t a, b;  // component sequence numbers of the two colliders, a < b
    friend bool operator==(const Contact&, const Contact&) = default;
  };
  struct Began {
    ObjectRef objectA, objectB;
    CircleCollider2D* a;
    CircleCollider2D* b;
  };
  Scene& scene_;
  std::vector<Contact> touching_;
  std::vector<Contact> nowTouching_;
  struct Circle {
    CircleCollider2D* collider;
    bool hasBody;
    Vec2 centre;  // where the step left it
    float radius;
  };
  std::vector<Circle> circles_;
  std::vector<Began> began_;
};

}  // namespace tp
