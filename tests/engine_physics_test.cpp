// Engine tests of physics: trigger contacts between circles and rigid-body motion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"
#include "tests/engine_support.h"

namespace tp {
namespace {

using testkit::Frames;
using testkit::Hooks;
using testkit::MakeCircle;

// Records every contact a handler sees as "self<other".
void LogContacts(GameObject& o, std::vector<std::string>& log) {
  // Each call adds a Hooks of its own, so an object can carry this log beside other handlers. log
  // is held by reference and must live while frames run.
  o.AddComponent<Hooks>().trigger = [&log](Hooks& self, Collider2D& other) {
    log.push_back(self.gameObject().name() + "<" + other.gameObject().name());
  };
}

TEST(PhysicsContact, BeginsBetweenOverlappingCirclesWhenOneSideHasABody) {
  struct Case {
    const char* label;
    bool aBody, bBody;
    float distance;  // between the centres; both radii are 0.5
    // The defaults describe a plain pair of unscaled, enabled circles, so a case names just what
    // it changes.
    float aScale = 1;
    Vec2 bOffset{};
    bool bColliderEnabled = true;
    bool bActive = true;
    bool bBodyEnabled = true;
    bool contact;
  };
  // Circles touch when their centres are closer than the sum of the radii, here 1. Scale 2 makes
  // that 1 + 0.5 = 1.5, more than 1.2; an offset of 1 turns a distance of 0.3 into 1.3, and one of
  // -1 turns 1.8 into 0.8.
  const std::vector<Case> cases = {
      {.label = "no body on either side",
       .aBody = false,
       .bBody = false,
       .distance = 0.5f,
       .contact = false},
      {.label = "body on the first",
       .aBody = true,
       .bBody = false,
       .distance = 0.5f,
       .contact = true},
      {.label = "body on the second",
       .aBody = false,
       .bBody = true,
       .distance = 0.5f,
       .contact = true},
      {.label = "bodies on both", .aBody = true, .bBody = true, .distance = 0.5f, .contact = true},
      {.label = "apart", .aBody = true, .bBody = true, .distance = 1.2f, .contact = false},
      {.label = "scale grows the radius",
       .aBody = true,
       .bBody = false,
       .distance = 1.2f,
       .aScale = 2,
       .contact = true},
      {.label = "offset moves the circle away",
       .aBody = true,
       .bBody = false,
       .distance = 0.3f,
       .bOffset = {1, 0},
       .contact = false},
      {.label = "offset moves the circle in",
       .aBody = true,
       .bBody = false,
       .distance = 1.8f,
       .bOffset = {-1, 0},
       .contact = true},
      {.label = "collider disabled",
       .aBody = true,
       .bBody = false,
       .distance = 0.5f,
       .bColliderEnabled = false,
       .contact = false},
      {.label = "object hidden",
       .aBody = true,
       .bBody = false,
       .distance = 0.5f,
       .bActive = false,
       .contact = false},
      {.label = "the only body disabled",
       .aBody = false,
       .bBody = true,
       .distance = 0.5f,
       .bBodyEnabled = false,
       .contact = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scene scene;
    std::vector<std::string> log;
    GameObject& a = MakeCircle(scene, "A", {0, 0}, 0.5f, c.aBody);
    a.localScale = {c.aScale, c.aScale, 1};
    GameObject& b = MakeCircle(scene, "B", {c.distance, 0}, 0.5f, c.bBody);
    b.GetComponent<CircleCollider2D>()->offset = c.bOffset;
    b.GetComponent<CircleCollider2D>()->enabled = c.bColliderEnabled;
    b.SetActive(c.bActive);
    if (auto* rb = b.GetComponent<Rigidbody2D>()) rb->enabled = c.bBodyEnabled;
    LogContacts(a, log);
    LogContacts(b, log);
    Collider2D* seenByA = nullptr;
    // This second handler on A checks that the collider passed in is B's and not A's own.
    a.AddComponent<Hooks>().trigger = [&](Hooks&, Collider2D& other) { seenByA = &other; };
    // The overlap lasts through all three frames, yet each side must be logged once.
    Frames(scene, 3);
    if (c.contact) {
      // A's handler runs before B's, whichever of the two has the body.
      EXPECT_EQ(log, (std::vector<std::string>{"A<B", "B<A"}));
      EXPECT_EQ(seenByA, b.GetComponent<CircleCollider2D>());
    } else {
      EXPECT_TRUE(log.empty());
    }
  }
}

TEST(PhysicsContact, TwoCirclesOfOneObjectNeverTouchEachOther) {
  Scene scene;
  std::vector<std::string> log;
  GameObject& a = MakeCircle(scene, "A", {0, 0}, 0.5f, true);
  // The circles overlap and the object has a body, so the shared owner is what rules the contact
  // out.
  a.AddComponent<CircleCollider2D>().offset = {0.2f, 0};
  LogContacts(a, log);
  Frames(scene, 3);
  EXPECT_TRUE(log.empty());
}

TEST(PhysicsContact, ReportedOnceWhenItBeginsNotWhileOverlapping) {
  Scene scene;
  std::vector<std::pair<std::string, uint64_t>> begins;
  // A ball at x = -3.05 moving right at 0.1 a frame through a peg at the origin: the circles
  // (radius 0.5 each) overlap while |x| < 1, first in frame 21.
  GameObject& ball = MakeCircle(scene, "Ball", {-3.05f, 0}, 0.5f, true);
  ball.GetComponent<Rigidbody2D>()->velocity = {6, 0};
  GameObject& peg = MakeCircle(scene, "Peg", {0, 0}, 0.5f, false);
  for (GameObject* o : {&ball, &peg})
    o->AddComponent<Hooks>().trigger = [&](Hooks& self, Collider2D&) {
      begins.emplace_back(self.gameObject().name(), self.Frame());
    };
  // This gives floor(20.5) + 1 = 21. The start at -3.05 puts the ball at -1.05 in frame 20 and
  // -0.95 in frame 21, so rounding cannot shift the first overlap by a frame.
  const uint64_t firstOverlap = static_cast<uint64_t>(std::floor((3.05 - 1.0) / 0.1)) + 1;
  // Sixty frames carry the ball 6 units, to 2.95 and clear of the peg. The contact has to end for
  // the way back to count as a new one.
  Frames(scene, 60);  // through and out the other side
  EXPECT_EQ(begins, (std::vector<std::pair<std::string, uint64_t>>{{"Ball", firstOverlap},
                                                                   {"Peg", firstOverlap}}));
  ball.GetComponent<Rigidbody2D>()->velocity = {-6, 0};
  Frames(scene, 60);  // and back again: a second contact
  // Both sides are told, so the count grows by 2 with each new contact.
  EXPECT_EQ(begins.size(), 4u);

  // Resting on each other is one contact however long it lasts.
  ball.GetComponent<Rigidbody2D>()->velocity = {};
  // The ball is set down inside the peg's circle at rest; the overlap alone begins the contact.
  ball.localPosition = {0.3f, 0, 0};
  Frames(scene, 30);
  EXPECT_EQ(begins.size(), 6u);
  // Hidden for a frame and shown again, it begins again.
  peg.SetActive(false);
  Frames(scene, 1);
  peg.SetActive(true);
  Frames(scene, 5);
  EXPECT_EQ(begins.size(), 8u);
}

TEST(PhysicsContact, HandledOneContactAtATimeInTheSceneEarlierHandlersLeft) {
  // Two balls land on one peg in the same step: contacts (First, Peg) and (Peg, Second).
  struct Case {
    const char* label;
    std::string destroyer;  // whose first handler call destroys
    std::string victim;     // what it destroys
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"nothing destroyed: both sides of one contact before the next",
       "",
       "",
       {"First<Peg", "Peg<First", "Peg<Second", "Second<Peg"}},
      {"first ball destroys the peg: the peg's side and the later contact are skipped",
       "First",
       "Peg",
       {"First<Peg"}},
      {"the peg destroys the second ball: the later contact is skipped",
       "Peg",
       "Second",
       {"First<Peg", "Peg<First"}},
      {"the first ball destroys itself: only its own contact ends",
       "First",
       "First",
       {"First<Peg", "Peg<Second", "Second<Peg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scene scene;
    std::vector<std::string> log;
    int pegHits = 0;
    std::vector<int> hitsSeenBySecond;
    // Each ball overlaps the peg at a distance of 0.6, but the balls are 1.2 apart and have no
    // contact with each other.
    GameObject& first = MakeCircle(scene, "First", {-0.6f, 0}, 0.5f, true);
    GameObject& peg = MakeCircle(scene, "Peg", {0, 0}, 0.5f, false);
    GameObject& second = MakeCircle(scene, "Second", {0.6f, 0}, 0.5f, true);
    for (GameObject* o : {&first, &peg, &second}) {
      // done is captured by value, so each object's handler has a flag of its own and the
      // destroyer acts on its first call alone.
      o->AddComponent<Hooks>().trigger = [&, done = false](Hooks& self, Collider2D& other) mutable {
        const std::string& me = self.gameObject().name();
        log.push_back(me + "<" + other.gameObject().name());
        if (me == "Peg") ++pegHits;
        if (me == "Second") hitsSeenBySecond.push_back(pegHits);
        if (me == c.destroyer && !done) {
          done = true;
          self.scene().Destroy(self.scene().Find(c.victim));
        }
      };
    }
    Frames(scene, 2);
    EXPECT_EQ(log, c.expected);
    // The second contact's handlers see what the first contact's handlers did.
    if (!hitsSeenBySecond.empty()) {
      // With nothing destroyed the peg has 2 hits and Second saw 2; when First destroys itself
      // both numbers are 1. Had Second's handler run before the peg's, it would have seen one
      // fewer.
      EXPECT_EQ(hitsSeenBySecond, std::vector<int>{pegHits});
    }
  }
}

TEST(Rigidbody, MovesWithItsVelocityAndAnImpulseChangesItByForceOverMass) {
  struct Case {
    float mass;
    Vec2 force;
    ForceMode mode;
  };
  const std::vector<Case> cases = {
      {1, {3, 0}, ForceMode::Impulse},
      {0.5f, {3, -1}, ForceMode::Impulse},
      {4, {-2, 8}, ForceMode::Impulse},
      {2, {120, 0}, ForceMode::Force},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mass " + std::to_string(c.mass) +
                 (c.mode == ForceMode::Impulse ? " impulse" : " force"));
    Scene scene;
    GameObject& ball = MakeCircle(scene, "Ball", {1, 2}, 0.5f, true);
    auto& rb = *ball.GetComponent<Rigidbody2D>();
    rb.mass = c.mass;
    rb.velocity = {0.5f, 0};
    Frames(scene, 1);
    EXPECT_NEAR(ball.Position().x, 1 + 0.5f * testkit::kDt, 1e-5);
    EXPECT_NEAR(ball.Position().y, 2, 1e-6);  // no gravity on the board

    rb.AddForce(c.force, c.mode);
    // An impulse changes the velocity at once; a force over the next step.
    const float over = c.mode == ForceMode::Impulse ? 1.f : testkit::kDt;
    // Mass 0.5 and impulse (3, -1) give (0.5 + 6, -2) = (6.5, -2). Mass 2 and force 120 give a
    // gain of 120 / 2 / 60 = 1, so 1.5.
    const Vec2 expected{0.5f + c.force.x / c.mass * over, c.force.y / c.mass * over};
    // A force shows in the velocity after the next step, so it is checked after the frames below.
    if (c.mode == ForceMode::Impulse) {
      EXPECT_NEAR(rb.velocity.x, expected.x, 1e-5);
      EXPECT_NEAR(rb.velocity.y, expected.y, 1e-5);
    }
    const Vec3 before = ball.Position();
    // A force must act in the first of these steps and in no later one: the velocity keeps one
    // step's gain, and the distance is that of the new velocity over all 30 steps.
    Frames(scene, 30);
    EXPECT_NEAR(rb.velocity.x, expected.x, 1e-4);
    EXPECT_NEAR(rb.velocity.y, expected.y, 1e-4);
    EXPECT_NEAR(ball.Position().x - before.x, expected.x * 30 * testkit::kDt, 1e-3);
    EXPECT_NEAR(ball.Position().y - before.y, expected.y * 30 * testkit::kDt, 1e-3);
  }
}

TEST(Rigidbody, AnyBodyMovingSeesOnlyActiveMovingBodies) {
  Scene scene;
  GameObject& ball = MakeCircle(scene, "Ball", {0, 0}, 0.5f, true);
  MakeCircle(scene, "Peg", {3, 0}, 0.5f, true);
  // Both objects have a body but no velocity yet, so having a body does not count as moving.
  EXPECT_FALSE(scene.physics().AnyBodyMoving());
  ball.GetComponent<Rigidbody2D>()->velocity = {0, 1};
  // No frame runs in between: the answer follows the current velocity and active state.
  EXPECT_TRUE(scene.physics().AnyBodyMoving());
  ball.SetActive(false);
  EXPECT_FALSE(scene.physics().AnyBodyMoving());
  // Ten frames at velocity 1 would have raised a visible ball by about 0.167.
  Frames(scene, 10);
  EXPECT_EQ(ball.Position().y, 0.f);  // a hidden body does not move
}

}  // namespace
}  // namespace tp
