// The one scene of the game: builds every object, wires the references, clips, art and
// buttons. The only place that knows every controller.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "scene/Art.h"
#include "scene/ArtHud.h"

namespace tp {

class UserController;
class DataManagerController;
class WatchController;
namespace replay {
struct Round;
}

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
  // A watch of a round (scene/Watch.h), on a store of its own in memory: the player's store
  // is never touched. Give it no analytics, reminder or video client: a watch sends none.
  static std::unique_ptr<Game> Watch(const replay::Round& round, uint64_t seed);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Runs the creation hooks; the start hooks run in the first frame.
  void Start();
  // Shows the main menu over the board, as the desktop game and the page start; the runner
  // and the tests start on the board.
  void OpenMainMenu();
  // The main menu with a line under the game's name (a damaged replay link), until it closes.
  void OpenMainMenuSaying(std::string_view notice);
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

  // The watch of a watch's game; null in the player's.
  WatchController* watch() const;
  // "Play this board" was pressed in a watch: the round whose board the player asked for.
  // The app then ends this game after its frame and makes the player's own, on which it
  // calls PlayBoardOf. Never a game that destroys itself inside its frame.
  std::optional<replay::Round> LeaveAsked() const;
  // A watch button of the main menu's "Today's best" was pressed in the player's game: the
  // code of the round to watch, as the server sent it (read it strictly). The app then ends
  // this game after its frame and makes the watch; a code the reader refuses is forgotten
  // with ForgetWatchAsked and the menu stays.
  std::optional<std::string> WatchAsked() const;
  void ForgetWatchAsked();
  // In the player's game, started: the board of a watched round. A daily round of today
  // opens today's daily round; any other starts a new endless round on its first board and
  // first ball, the round left given up as the round arrow gives it up.
  void PlayBoardOf(const replay::Round& round, int today);

 private:
  Game(std::unique_ptr<PreferenceStore> own, PreferenceStore& prefs, uint64_t seed,
       const replay::Round* watch);
  void Build(const replay::Round* watch);
  // A watch's own store; declared first, as the save point in front of it needs it.
  std::unique_ptr<PreferenceStore> ownStore_;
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
  ObjectRef menuNotice_;
  ObjectRef watch_;
};

}  // namespace tp
