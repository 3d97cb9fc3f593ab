// The one scene of the game: builds every object, wires the references, clips, art and
// buttons. The only place that knows every controller.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "scene/Art.h"
#include "scene/ArtHud.h"

namespace tp {

class UserController;
class DataManagerController;

// World layout of the scene, shared with the runner and the tests.
namespace layout {
constexpr float kShooterY = -4.9f;
constexpr float kUpLineY = 4.7f;
constexpr float kBallRadius = 0.55f;
constexpr float kTouchSurfaceZ = -1.f;
}  // namespace layout

class Game {
 public:
  // prefs must outlive the game. seed feeds the game's random source.
  Game(PreferenceStore& prefs, uint64_t seed);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Runs the creation hooks; the start hooks run in the first frame.
  void Start();
  // Shows the main menu over the board, as the desktop game and the page start; the runner
  // and the tests start on the board.
  void OpenMainMenu();
  // One frame of dt real seconds.
  void Tick(float dt) { scene_.Tick(dt); }
  // Fills the draw list for the frame as it stands.
  void Draw(DrawList& out) const { BuildDrawList(scene_, out); }

  Scene& scene() { return scene_; }
  const Scene& scene() const { return scene_; }
  CallLog& calls() { return calls_; }
  const Art& art() const { return art_; }
  UserController* board() const;
  DataManagerController* data() const;
  // True when the play waits only for the player: no body moves and no clip, tween or
  // routine that the play waits for is pending (looping decoration does not count).
  bool Settled() const;

 private:
  void Build();
  // Between the scene and the store: what an action writes lands when it has played out.
  // It outlives the scene, whose objects may write as they go.
  SavePoint savePoint_;
  Scene scene_;
  CallLog calls_;
  Art art_;
  HudArt hud_;
  ObjectRef main_;
  ObjectRef dataManager_;
  ObjectRef mainMenu_;
};

}  // namespace tp
