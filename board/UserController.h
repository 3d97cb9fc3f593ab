// The board: five hanging columns of balls and the ball at the shooter. Owns the balls,
// starts and restarts rounds, takes the player's aim and shot, resolves merge chains, saves
// and restores the board, and (in hammer mode) strikes a chosen ball.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/Replay.h"
#include "board/Rules.h"
#include "effects/BonusTextManager.h"
#include "platform/physics.h"
#include "progress/DailyRecords.h"
#include "progress/ScoreSender.h"
#include "platform/scene.h"
#include "saves/SaveProgressController.h"

namespace tp {

class BallController;

class UserController : public Component {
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
  // True when it resumed the stored round.
  bool StartLevelBallGeneraion(bool newGeneration);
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
  // Starts the merge's clips: each ball it takes in scores and moves to the centre, whose
  // clip then calls FindProcessing1.
  void SelectMerge(const rules::Merge& m);
  void FindProcessing1(int i, int j, int changeValue, bool left, bool right, bool top, bool down);
  void MooveBall(int i, int fromJ, int count);

  // Saved board.
  void SaveLevel();
  bool LoadLevel();
  // The board text of the columns as they stand: each value then ';', each column then '|'.
  std::string BoardText() const;
  // The columns' values as they stand (the rules' board).
  rules::Columns Values() const;

  // The round's tape: its first board and every action since, each checked by the rules as
  // the board plays it (board/Replay.h), and stored with the board. None when the round
  // cannot be told as a code (past its length, or a board the rules would not have made).
  const replay::Tape* Tape() const { return tape_ ? &*tape_ : nullptr; }
  // The round's replay code; empty when it has none.
  std::string ReplayCode() const { return tape_ ? tape_->Code() : std::string(); }

  // The daily round: the board plays a day's board (days since 1970) with that day's draws,
  // under the daily round's keys; none: the endless round.
  const std::optional<int>& DailyDay() const { return dailyDay_; }
  // Puts the board on the endless round (no day) or on a day's daily round: resumed from its
  // keys when they hold that round, else a new one. What the board held stays stored as it
  // stood at its last rest.
  // True when it resumed a stored round, false when it laid out a new one.
  bool OpenRound(std::optional<int> dailyDay);

  // The daily board (see the README's "The daily board"). Shown only in the endless round:
  // the coins, the level bar and the round arrow (the hammer button follows its own rule).
  std::vector<ObjectRef> endlessOnly;
  ObjectRef dailyPanel;  // the result panel's group; carries DailyResultController
  // Shown only in a daily round, in the coins' place: its caption and its date's text.
  ObjectRef dailyTag, dailyTagDate;
  // The player's day by the wall clock (Services::clock), in days since 1970 (UTC).
  int Today() const;
  // The main menu's Daily and Play: today's daily round, or the endless round as it stood.
  // Asked for while a shot or a strike plays out, the switch waits for its end.
  void OpenTodaysDaily() { AskRound(Today()); }
  void OpenEndless() { AskRound(std::nullopt); }
  // The same for a given day's daily round.
  void AskDaily(int day) { AskRound(day); }
  // Opens a day's daily round: an unfinished round of an earlier day stored under the daily
  // keys is finished first as it stands (its score counts for its day); the day's stored
  // round resumes (a finished one shows its result again), else the day's next attempt
  // starts from the day's first board.
  void OpenDaily(int day);
  // The result panel's "Play again": a new attempt at the same day's board.
  void PlayDailyAgain();
  // The board plays a code (OpenReplay), not the player's own round.
  bool Watching() const { return watching_; }
  // The daily round the board opens on when it starts, in place of the endless round (its
  // start takes it).
  std::optional<int> openOnStart;
  // The records as the store holds them.
  daily::Records DailyRecords() const;
  bool DailyPanelShown() const;
  // Lays out a round's first board, its first ball and its starting score, to be played
  // from a code: nothing is read from the store (what the board writes goes to the game's
  // store as ever, so a watch plays on a store of its own).
  void OpenReplay(const replay::Round& round);
  // Makes an action as the player would: a shot under its column (the ball drawn after it is
  // the action's), a strike with the hammer (one is lent when none is left), a continue.
  // False, doing nothing, when the board is not at rest for it or the action is not one it
  // can make now.
  bool Perform(const replay::Action& action);
  // A new endless round on a given first board and first ball, at a score of 0: the round
  // left is given up, as the round arrow gives it up (its records kept).
  void StartRoundOn(const rules::Columns& first, int firstShooter);
  // No shot, strike or chain under way: the board waits for the player's next action.
  bool AtRest() const { return !isActiveBall && !strikeRunning_ && !isActivePowerUp; }

  // Loss and continue.
  static constexpr int kContinuePrice = 250;
  // A lost round shows the loss panel; a watch shows its own end instead (false), and a
  // continue then needs only a lost round at rest.
  bool showsLossPanel = true;
  // No ball at the shooter matches a bottom ball of six full columns, with nothing under way.
  bool RoundLost() const;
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

  const RoundKeys& Keys() const;
  // The next ball: the day's next draw in a daily round, else the game's random source.
  int DrawBall();
  // Starts a new tape from the board as it stands; its first ball is the next one made.
  void StartTape(int startScore);
  // Takes an action into the tape; one the rules refuse, or a board that parts from the
  // tape's, ends the tape (the round then has no code) with a line in the log.
  void Record(const replay::Action& action);
  void ClearBoard();
  // The board plays a day's daily round (its deal's draws, its keys), or the endless one.
  void PlayDay(std::optional<int> day);
  // Makes a resting ball for every value of the columns.
  void LayOutBalls(const rules::Columns& columns);
  void AskRound(std::optional<int> dailyDay);
  // A switch of round asked for during an action, made once it has played out.
  void OpenAskedRound();
  // Shows or hides what belongs to the endless round only.
  void ShowRoundControls();
  // The daily round has ended: its records (written with the shot that ended it, so that a
  // restart finds the round before that shot or finished, never between).
  void FinishDaily();
  void ShowDailyResult();
  void HideDailyResult();
  void SaveDailyRecords(const daily::Records& records);

  bool strikeRunning_ = false;
  bool lineRefused_ = false;
  std::optional<replay::Tape> tape_;
  std::optional<replay::Round> tapeStart_;  // a tape waiting for its first ball
  int pendingShot_ = -1;                    // the column of the shot under way
  std::optional<Slot> pendingStrike_;       // the ball of the strike under way
  std::optional<int> dailyDay_;
  std::optional<replay::DailyDeal> deal_;
  size_t dealt_ = 0;  // the day's draws used after the first ball
  bool watching_ = false;  // the board plays a code (OpenReplay): no daily records are kept
  std::optional<std::optional<int>> askedRound_;
};

}  // namespace tp
