// The board: five hanging columns of balls and the ball at the shooter. Owns the balls,
// starts and restarts rounds, takes the player's aim and shot, resolves merge chains, saves
// and restores the board, and (in hammer mode) strikes a chosen ball.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "effects/BonusTextManager.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace tp {

class BallController;

class UserController : public ComponentOf<UserController> {
 public:
  static constexpr int kColumns = 5;
  static constexpr int kRows = 7;

  struct BallPos {
    float x = 0;
    float y = 0;
  };

  ObjectRef ballsObject;  // the ball template
  ObjectRef line;         // the aim line
  // The aim line's colour where the shot would go up, and where the column would refuse it.
  Color lineColor{1, 1, 1, 0.45f};
  Color refusedLineColor{1, 0.3f, 0.25f, 0.7f};
  ObjectRef currentBall;  // the ball at the shooter, or in flight after a shot
  Vec3 tapPosition{};
  int maxBallValue = 0;
  ObjectRef finger;  // the tutorial finger template
  ObjectRef hummerPowerupButton;
  ObjectRef hummerPanel;
  ObjectRef currentFinger;
  ObjectRef dataManager;
  ObjectRef backGround;
  ObjectRef vibrationManager;
  bool isActiveBall = false;
  ObjectRef looseMenuUI;
  ObjectRef bankMenu;
  int LineSize = kRows;
  BallPos ballPos[kColumns][kRows];
  std::vector<ObjectRef> balls[kColumns];
  float ballSize = 1.2f;
  bool isActivePowerUp = false;
  ObjectRef soundManager;
  ObjectRef interstitialVideo;

  void Start() override;
  bool ReceivesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;

  // Round lifecycle and board queries.
  void StartLevelBallGeneraion(bool newGeneration);
  void NextBallGeneration(int value);
  int GetBallValue(int i, int j) const;
  int GetMaxBallIndex() const;
  int GetMaxBallValue() const;
  bool GetLooseStatus(int currentBallValue) const;
  void PrepearLevel();
  void RestartGame();

  // Aim and shot.
  void SetBallPosition(float x, float y, GameObject& ball);
  int GetCurrentBallPositionIndex() const;
  void DrawLine(bool isActive);
  void BallShoot();
  // Column c is full and its lowest ball differs from the ball at the shooter.
  bool ShotRefused(int c) const;
  // The aim line shown now marks a column that would refuse the shot.
  bool LineRefused() const { return lineRefused_; }

  // Merge resolution.
  void MatchBallProcessing();
  bool FindProcessing(int i, int j);
  void FindProcessing1(int i, int j, int changeValue, bool left, bool right, bool top, bool down);
  void MooveBall(int i, int fromJ, int count);

  // Saved board.
  void SaveLevel();
  bool LoadLevel();
  // The board text of the columns as they stand: each value then ';', each column then '|'.
  std::string BoardText() const;

  // Loss and continue.
  static constexpr int kContinuePrice = 250;
  void LooseMenuOn(int score, int bestScore, int maxBall, int bestMaxBall);
  void LooseMenuOff();
  void LooseGame();
  void ByContinue();
  void AdContinue();
  bool LossPanelShown() const;

  // Hammer.
  void PowerUpSelect();
  void PowerUpSelectOff();
  void PowerUpSelectBall(int i, int j);
  void PowerUpTarget(int x, int y);
  void PowerUpSelectOffFinish();
  void HummerBankMenuOn();
  void HummerBankMenuOff();
  // From the press on a ball until its chain has ended.
  bool StrikeRunning() const { return strikeRunning_; }

  struct Slot {
    int column = 0;
    int row = 0;
  };
  // Where the board's columns hold this ball, if they hold it.
  std::optional<Slot> SlotOf(const GameObject& ball) const;
  BallController* Ball(int i, int j) const;
  // Where the "+N" of a ball that a merge selects may rise: the lanes of the columns and the
  // balls that will still hang in them (see BonusTextManager).
  BonusLanes BonusLanesFor(const GameObject& ball) const;
  BallController* CurrentBall() const;
  bool TouchSurfaceEnabled() const;

 private:
  void SetTouchSurface(bool enabled);
  GameObject& NewBall();
  Vec3 PointerWorld(const PointerEvent& e) const;
  void Aim(const PointerEvent& e, float halfWidth);
  // Leaves hammer mode at once, as a new round must: nothing of a strike carries over.
  void AbandonHammerMode();
  void SetRings(float scale, bool pulse);
  // A shot the full column will not take: the ball shakes, sounds its refusal and eases
  // back to the shooter's centre.
  void RefuseShot(GameObject& ball);

  bool strikeRunning_ = false;
  bool lineRefused_ = false;
};

}  // namespace tp
