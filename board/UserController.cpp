#include "board/UserController.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "board/BallController.h"
#include "board/BoardText.h"
#include "board/HummerController.h"
#include "effects/BackGroundBabblesController.h"
#include "menus/DailyResultController.h"
#include "menus/HummerBankMenuButtonGroupController.h"
#include "menus/LooseMenuButtonGroupController.h"
#include "platform/expmath.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/tween.h"
#include "progress/DataManagerController.h"
#include "saves/SaveProgressController.h"
#include "services/AdPlacements.h"
#include "services/SoundController.h"
#include "services/VibrationManager.h"

namespace tp {

namespace {

// Press, drag and release areas of the board, in world units (strict bounds).
constexpr float kPressHalfWidth = 3.f;
constexpr float kDragHalfWidth = 2.5f;
constexpr float kAreaBottom = -4.5f;
constexpr float kAreaTop = 3.4f;

bool InArea(Vec3 p, float halfWidth) {
  return p.x > -halfWidth && p.x < halfWidth && p.y > kAreaBottom && p.y < kAreaTop;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Round lifecycle

void UserController::Start() {
  dataManager = ObjectRef(scene().Find("DataManager"));
  backGround = ObjectRef(scene().Find("BackGround"));
  for (int i = 0; i < kColumns; ++i)
    for (int j = 0; j < LineSize; ++j)
      ballPos[i][j] = {ballSize * static_cast<float>(i) - 2.4f,
                       3.5f - ballSize * static_cast<float>(j)};
  for (auto& column : balls) column.clear();
  if (const std::optional<int> day = std::exchange(openOnStart, std::nullopt)) {
    OpenDaily(*day);
    return;
  }
  StartLevelBallGeneraion(false);
}

GameObject& UserController::NewBall() {
  GameObject* tpl = ballsObject.Get();
  if (tpl) return scene().Instantiate(*tpl);
  // Without a template the board still works with a bare ball; the scene always sets one.
  GameObject& o = scene().CreateObject("Ball");
  o.AddComponent<BallController>();
  return o;
}

BallController* UserController::Ball(int i, int j) const {
  if (i < 0 || i >= kColumns || j < 0 || j >= static_cast<int>(balls[i].size())) return nullptr;
  return balls[i][static_cast<size_t>(j)].Get<BallController>();
}

std::optional<UserController::Slot> UserController::SlotOf(const GameObject& ball) const {
  for (int i = 0; i < kColumns; ++i)
    for (size_t j = 0; j < balls[i].size(); ++j)
      if (balls[i][j].Get() == &ball) return Slot{i, static_cast<int>(j)};
  return std::nullopt;
}

BonusLanes UserController::BonusLanesFor(const GameObject& ball) const {
  BonusLanes lanes;
  const auto slot = SlotOf(ball);
  if (!slot) return lanes;
  lanes.column = slot->column;
  lanes.pitch = ballSize;
  lanes.top = ballPos[0][0].y + ballSize * 0.5f;
  const GameObject* shooter = ballsObject.Get();
  lanes.shooterY = shooter ? shooter->Position().y : 0.f;
  // A ball in the landing row under a full column that this merge selects slides up out of
  // it as soon as it has swelled, well before a text rises that far, so it does not count.
  const int landingRow = LineSize - 1;
  int leavingColumn = -1;
  if (const auto* merge = ball.GetComponent<BallController>())
    if (merge->_collBackJ == landingRow ||
        (merge->_collBackDown && merge->_collBackJ + 1 == landingRow))
      leavingColumn = merge->_collBackI;
  lanes.x.resize(kColumns);
  lanes.ballsY.resize(kColumns);
  for (int c = 0; c < kColumns; ++c) {
    lanes.x[static_cast<size_t>(c)] = ballPos[c][0].x;
    for (size_t j = 0; j < balls[c].size(); ++j) {
      const GameObject* b = balls[c][j].Get();
      if (!b || (c == leavingColumn && static_cast<int>(j) == landingRow)) continue;
      lanes.ballsY[static_cast<size_t>(c)].push_back(b->Position().y);
    }
  }
  return lanes;
}

BallController* UserController::CurrentBall() const {
  return currentBall.Get<BallController>();
}

bool UserController::StartLevelBallGeneraion(bool newGeneration) {
  const bool resumed = !newGeneration && LoadLevel();
  if (!resumed) {
    const std::array<int, kColumns> row =
        deal_ ? deal_->FirstRow() : rules::DealFirstRow(scene().random);
    for (int i = 0; i < kColumns; ++i) {
      GameObject& o = NewBall();
      balls[i].push_back(o.Ref());
      auto* ball = o.GetComponent<BallController>();
      ball->SetBallPosition(ballPos[i][0].x, ballPos[i][0].y);
      ball->SetParams(i, 0, row[static_cast<size_t>(i)], false, false);
    }
    dealt_ = 0;
    StartTape(0);
    NextBallGeneration(deal_ ? deal_->FirstShooter() : -1);
    maxBallValue = 4;
  }
  auto* dm = dataManager.Get<DataManagerController>();
  const bool tutorial = dm && dm->GetTuttorStatus();
  if (!tutorial) {
    if (GameObject* b = hummerPowerupButton.Get()) b->SetActive(!dailyDay_);
  } else if (!currentFinger) {
    if (GameObject* tpl = finger.Get()) currentFinger = scene().Instantiate(*tpl).Ref();
  }
  return resumed;
}

void UserController::NextBallGeneration(int value) {
  if (auto* bubbles = backGround.Get<BackGroundBabblesController>())
    bubbles->SetBubblesAnimation(false);
  SetTouchSurface(true);
  GameObject& o = NewBall();
  currentBall = o.Ref();
  if (value == -1) value = DrawBall();
  auto* ball = o.GetComponent<BallController>();
  ball->SetValue(value, false, false);
  ball->DrawOverControls(true);
  if (auto* c = o.GetComponent<CircleCollider2D>()) c->enabled = false;
  o.SetTag("CurrentBall");
  isActiveBall = false;
  if (tapeStart_) {
    tapeStart_->firstShooter = value;
    tape_.emplace(*tapeStart_);
    tapeStart_.reset();
  } else if (pendingShot_ >= 0) {
    Record(replay::Action::Shot(pendingShot_, value));
  }
  pendingShot_ = -1;
  SaveLevel();
  const bool lost = GetLooseStatus(ball->_ballValue);
  // A daily round's end is part of the shot that ended it: its records land with it.
  if (lost && dailyDay_) FinishDaily();
  // The shot (or the new round) has played out: what it changed lands in one batch.
  if (SavePoint* save = scene().services.savePoint) save->Commit();
  if (lost) {
    // A watch shows its own end instead of a panel.
    if (showsLossPanel && dailyDay_) {
      ShowDailyResult();
    } else if (showsLossPanel) {
      auto* dm = dataManager.Get<DataManagerController>();
      LooseMenuOn(dm ? dm->GetCount() : 0, dm ? dm->GetBestCount() : 0, GetMaxBallValue(),
                  dm ? dm->GetBestValue() : 0);
    }
    if (auto* v = vibrationManager.Get<VibrationManager>()) v->Failure();
  }
  OpenAskedRound();
}

int UserController::GetBallValue(int i, int j) const {
  if (i < 0 || i > kColumns - 1 || j < 0 || j >= LineSize) return -1;
  if (j >= static_cast<int>(balls[i].size())) return -1;
  const auto* b = balls[i][static_cast<size_t>(j)].Get<BallController>();
  return b ? b->_ballValue : -1;
}

int UserController::GetMaxBallIndex() const {
  int m = -1;
  for (int i = 0; i < kColumns; ++i)
    for (int j = 0; j <= LineSize - 2; ++j) m = std::max(m, GetBallValue(i, j));
  return m;
}

int UserController::GetMaxBallValue() const {
  const int m = GetMaxBallIndex();
  return static_cast<int>(std::lround(expmath::TwoTo(m + 1)));
}

bool UserController::GetLooseStatus(int currentBallValue) const {
  for (int i = 0; i < kColumns; ++i) {
    const int v = GetBallValue(i, LineSize - 2);
    if (v == -1 || v == currentBallValue) return false;
  }
  return true;
}

void UserController::PrepearLevel() {
  // The records the old round leaves and the new round are stored together.
  PrefBatch batch(scene().services.prefs);
  AbandonHammerMode();
  if (auto* dm = dataManager.Get<DataManagerController>())
    dm->UpdateMaxBestValue(GetMaxBallValue());
  ClearBoard();
  if (auto* dm = dataManager.Get<DataManagerController>()) dm->ResetResultCount();
  StartLevelBallGeneraion(true);
}

void UserController::ClearBoard() {
  for (auto& column : balls) {
    for (ObjectRef& b : column) scene().Destroy(b);
    column.clear();
  }
  scene().Destroy(currentBall);
  currentBall = {};
  isActiveBall = false;
  tape_.reset();
  tapeStart_.reset();
  pendingShot_ = -1;
  pendingStrike_.reset();
}

bool UserController::OpenRound(std::optional<int> dailyDay) {
  PrefBatch batch(scene().services.prefs);
  AbandonHammerMode();
  if (LossPanelShown()) LooseMenuOff();
  HideDailyResult();
  ClearBoard();
  watching_ = false;
  askedRound_.reset();
  PlayDay(dailyDay);
  // The score starts from 0 for a new round; a resumed one sets its own.
  if (auto* dm = dataManager.Get<DataManagerController>()) dm->SetDailyRound(dailyDay_.has_value());
  ShowRoundControls();
  const bool resumed = StartLevelBallGeneraion(false);
  // The top bar's best is the day's in a daily round.
  if (auto* dm = dataManager.Get<DataManagerController>(); dm && dailyDay_)
    dm->ShowBest(DailyRecords().BestOn(*dailyDay_));
  return resumed;
}

int UserController::Today() const {
  const WallClock& clock = scene().services.clock;
  return replay::DayOf(clock ? clock() : SystemWallSeconds());
}

void UserController::AskRound(std::optional<int> dailyDay) {
  // Already there: the round plays on as it stands, and a finished daily round shows its
  // result again (the house on its panel hid it).
  if (!watching_ && dailyDay_ == dailyDay) {
    const BallController* ball = CurrentBall();
    if (dailyDay_ && AtRest() && ball && GetLooseStatus(ball->_ballValue) && !DailyPanelShown())
      ShowDailyResult();
    return;
  }
  askedRound_ = dailyDay;
  if (!isActiveBall && !strikeRunning_) OpenAskedRound();
}

void UserController::OpenAskedRound() {
  if (!askedRound_) return;
  const std::optional<int> day = *askedRound_;
  askedRound_.reset();
  if (day)
    OpenDaily(*day);
  else
    OpenRound(std::nullopt);
}

void UserController::ShowRoundControls() {
  // A board playing a code (a watch) has no wallet or level of its own to show either.
  for (const ObjectRef& ref : endlessOnly)
    if (GameObject* o = ref.Get()) o->SetActive(!dailyDay_ && !watching_);
  if (dailyDay_)
    if (GameObject* b = hummerPowerupButton.Get()) b->SetActive(false);
  if (GameObject* tag = dailyTag.Get()) tag->SetActive(dailyDay_.has_value());
  if (GameObject* date = dailyTagDate.Get()) {
    date->SetActive(dailyDay_.has_value());
    if (auto* t = date->GetComponent<Text>(); t && dailyDay_) t->text = replay::DateText(*dailyDay_);
  }
}

daily::Records UserController::DailyRecords() const {
  const auto* store = gameObject().GetComponent<SaveProgressController>();
  return store ? daily::Records::From(store->LoadDaily()) : daily::Records{};
}

void UserController::SaveDailyRecords(const daily::Records& records) {
  if (auto* store = gameObject().GetComponent<SaveProgressController>())
    store->SaveDaily(records.Stored());
}

void UserController::OpenDaily(int day) {
  PrefBatch batch(scene().services.prefs);
  daily::Records records = DailyRecords();
  if (const auto* store = gameObject().GetComponent<SaveProgressController>()) {
    // A round of an earlier day left unfinished ends as it stands: its score is that day's
    // best here.
    const replay::ReadResult read = replay::Read(store->LoadRound(kDailyRoundKeys).replay);
    if (read && read.round->kind == replay::Kind::Daily && read.round->day < day) {
      const int earlier = read.round->day;
      if (!(records.attemptDay == earlier && records.finished)) {
        if (records.attemptDay != earlier) records.NewAttempt(earlier);
        records.Finish(earlier, read.end.score);
        // Not sent: the score server takes only rounds played to their end.
        SaveDailyRecords(records);
      }
    }
  }
  if (OpenRound(day)) return;
  // A new round of the day's board: its next attempt, stored with its first board.
  records = DailyRecords();
  records.NewAttempt(day);
  SaveDailyRecords(records);
}

void UserController::PlayDailyAgain() {
  if (!dailyDay_ || watching_ || isActiveBall || strikeRunning_) return;
  PrefBatch batch(scene().services.prefs);
  HideDailyResult();
  AbandonHammerMode();
  ClearBoard();
  PlayDay(dailyDay_);
  if (auto* dm = dataManager.Get<DataManagerController>()) dm->SetDailyRound(true);
  daily::Records records = DailyRecords();
  records.NewAttempt(*dailyDay_);
  SaveDailyRecords(records);
  StartLevelBallGeneraion(true);
}

void UserController::FinishDaily() {
  if (!dailyDay_ || watching_) return;
  daily::Records records = DailyRecords();
  const int day = *dailyDay_;
  if (records.attemptDay == day && records.finished) return;  // counted when it ended
  // A round with no attempt on record (a store from before the records) is the day's next.
  if (records.attemptDay != day) records.NewAttempt(day);
  const auto* dm = dataManager.Get<DataManagerController>();
  records.Finish(day, dm ? dm->GetCount() : 0);
  SaveDailyRecords(records);
  // Its code waits for the daily board in the same batch as its records.
  if (auto* sender = gameObject().GetComponent<ScoreSender>()) sender->Queue(ReplayCode());
}

void UserController::ShowDailyResult() {
  auto* panel = dailyPanel.Get<DailyResultController>();
  if (!panel || !dailyDay_) return;
  const daily::Records records = DailyRecords();
  const int day = *dailyDay_;
  auto* dm = dataManager.Get<DataManagerController>();
  const int score = dm ? dm->GetCount() : 0;
  if (dm && !watching_) dm->ShowBest(records.BestOn(day));
  panel->Show({replay::DateText(day), score, records.BestOn(day), records.StreakOn(day),
               records.AttemptOn(day), ReplayCode()});
}

void UserController::HideDailyResult() {
  if (auto* panel = dailyPanel.Get<DailyResultController>()) panel->Hide();
}

bool UserController::DailyPanelShown() const {
  const auto* panel = dailyPanel.Get<DailyResultController>();
  return panel && panel->Shown();
}

void UserController::OpenReplay(const replay::Round& round) {
  PrefBatch batch(scene().services.prefs);
  AbandonHammerMode();
  ClearBoard();
  LooseMenuOff();
  HideDailyResult();
  askedRound_.reset();
  watching_ = true;
  const bool daily = round.kind == replay::Kind::Daily;
  PlayDay(daily ? std::optional<int>(round.day) : std::nullopt);
  if (auto* dm = dataManager.Get<DataManagerController>()) dm->SetDailyRound(daily);
  ShowRoundControls();
  LayOutBalls(round.first);
  if (auto* dm = dataManager.Get<DataManagerController>()) dm->SetCount(round.startScore);
  StartTape(round.startScore);
  NextBallGeneration(round.firstShooter);
  maxBallValue = GetMaxBallIndex();
}

void UserController::StartRoundOn(const rules::Columns& first, int firstShooter) {
  // The records the old round leaves and the new round are stored together.
  PrefBatch batch(scene().services.prefs);
  if (dailyDay_) OpenRound(std::nullopt);  // the daily round stays stored as it stood
  AbandonHammerMode();
  if (auto* dm = dataManager.Get<DataManagerController>())
    dm->UpdateMaxBestValue(GetMaxBallValue());
  ClearBoard();
  LooseMenuOff();
  if (auto* dm = dataManager.Get<DataManagerController>()) dm->ResetResultCount();
  dealt_ = 0;
  LayOutBalls(first);
  StartTape(0);
  NextBallGeneration(firstShooter);
  maxBallValue = std::max(4, GetMaxBallIndex());
}

bool UserController::RoundLost() const {
  const BallController* ball = CurrentBall();
  return ball && AtRest() && GetLooseStatus(ball->_ballValue);
}

bool UserController::Perform(const replay::Action& a) {
  if (!AtRest() || !currentBall) return false;
  switch (a.type) {
    case replay::Action::Type::Shot: {
      if (a.column < 0 || a.column >= kColumns || a.value < 0 || a.value >= rules::kDrawn)
        return false;
      if (ShotRefused(a.column)) return false;
      // The ball the shot draws: the day's own in a daily round, the action's otherwise.
      if (!deal_) scene().random.Queue(a.value);
      GameObject* ball = currentBall.Get();
      SetBallPosition(ballPos[a.column][0].x, ball->Position().y, *ball);
      BallShoot();
      return isActiveBall;
    }
    case replay::Action::Type::Strike: {
      if (!Ball(a.column, a.value)) return false;
      auto* dm = dataManager.Get<DataManagerController>();
      if (dm && dm->GetHummerCount() <= 0) dm->AddHummerCount(1);
      PowerUpSelect();
      if (!isActivePowerUp) return false;
      PowerUpSelectBall(a.column, a.value);
      return strikeRunning_;
    }
    case replay::Action::Type::Continue:
      if (showsLossPanel ? !LossPanelShown() : !RoundLost()) return false;
      AdContinue();
      return true;
  }
  return false;
}

void UserController::PlayDay(std::optional<int> day) {
  dailyDay_ = day;
  deal_.reset();
  if (day) deal_.emplace(*day);
  dealt_ = 0;
}

void UserController::LayOutBalls(const rules::Columns& columns) {
  for (int c = 0; c < kColumns; ++c) {
    const std::vector<int>& column = columns[static_cast<size_t>(c)];
    for (size_t k = 0; k < column.size(); ++k) {
      GameObject& o = NewBall();
      balls[c].push_back(o.Ref());
      auto* ball = o.GetComponent<BallController>();
      const int row = static_cast<int>(k);
      ball->SetBallPosition(ballPos[c][row].x, ballPos[c][row].y);
      ball->SetParams(c, row, column[k], false, false);
    }
  }
}

const RoundKeys& UserController::Keys() const {
  return dailyDay_ ? kDailyRoundKeys : kEndlessRoundKeys;
}

int UserController::DrawBall() {
  if (deal_) return deal_->Next(dealt_++);
  return scene().random.Range(0, rules::kDrawn);
}

rules::Columns UserController::Values() const {
  rules::Columns values;
  for (int i = 0; i < kColumns; ++i)
    for (int j = 0; j < static_cast<int>(balls[i].size()); ++j)
      values[static_cast<size_t>(i)].push_back(GetBallValue(i, j));
  return values;
}

void UserController::StartTape(int startScore) {
  replay::Round start;
  start.kind = dailyDay_ ? replay::Kind::Daily : replay::Kind::Endless;
  start.day = dailyDay_.value_or(0);
  start.startScore = startScore;
  start.first = Values();
  tape_.reset();
  pendingShot_ = -1;
  pendingStrike_.reset();
  // A board the rules would not leave at rest (a stored one that was edited), a score below
  // 0 or a day outside those a code holds has no code. (std::all_of, not std::ranges': the
  // page's standard library has no ranges algorithms.)
  const bool dayHeld = !dailyDay_ || (*dailyDay_ >= 0 && *dailyDay_ <= replay::kLastDay);
  const bool told =
      dayHeld && startScore >= 0 && !rules::FindMerge(start.first) &&
      std::all_of(start.first.begin(), start.first.end(), [](const std::vector<int>& c) {
        return std::all_of(c.begin(), c.end(), [](int v) { return v >= 0 && v < rules::kValues; });
      });
  if (told)
    tapeStart_ = std::move(start);
  else
    tapeStart_.reset();
}

void UserController::Record(const replay::Action& action) {
  if (!tape_) return;
  std::string wrong = tape_->Apply(action);
  if (wrong.empty()) {
    const replay::Standing& s = tape_->standing();
    const auto* dm = dataManager.Get<DataManagerController>();
    const auto* ball = CurrentBall();
    if (s.columns != Values() || (ball && s.shooter != ball->_ballValue) ||
        (dm && s.score != dm->GetCount()))
      wrong = "the board parted from its rules";
  }
  if (wrong.empty()) return;
  // Never a half-true code: the round goes on without one.
  if (const auto& log = scene().services.log)
    log("replay: action " + std::to_string(tape_->round().actions.size() + 1) + " not kept (" +
        wrong + "); this round has no replay");
  tape_.reset();
}

void UserController::RestartGame() {
  // A daily round has no new round of its own: it ends when no shot is left.
  if (dailyDay_) return;
  PrepearLevel();
}

// ---------------------------------------------------------------------------------------
// Aim and shot

void UserController::SetTouchSurface(bool enabled) {
  if (auto* box = gameObject().GetComponent<BoxCollider2D>()) box->enabled = enabled;
}

bool UserController::TouchSurfaceEnabled() const {
  auto* box = gameObject().GetComponent<BoxCollider2D>();
  return box && box->enabled;
}

Vec3 UserController::PointerWorld(const PointerEvent& e) const {
  return scene().camera.ScreenToWorldPoint({e.screenPosition.x, e.screenPosition.y, 0});
}

void UserController::Aim(const PointerEvent& e, float halfWidth) {
  if (isActiveBall || strikeRunning_) return;
  tapPosition = PointerWorld(e);
  if (!InArea(tapPosition, halfWidth)) return;
  if (GameObject* ball = currentBall.Get()) {
    scene().tweens().KillAll(currentBall);  // the finger takes the ball from a refusal's shake
    SetBallPosition(tapPosition.x, ball->Position().y, *ball);
  }
  DrawLine(true);
}

void UserController::RefuseShot(GameObject& ball) {
  // The ball shakes its head under the full column, then goes back to wait at the shooter.
  // Only the picture moves: the board, the score and the store are as they were.
  const ObjectRef ref = ball.Ref();
  scene().tweens().KillAll(ref);
  const Vec3 at = ball.Position();
  const GameObject* tpl = ballsObject.Get();
  const Vec3 home{tpl ? tpl->Position().x : 0.f, at.y, at.z};
  tp::Sequence& shake = scene().tweens().NewSequence(ref);
  for (const float dx : {0.16f, -0.16f, 0.11f, -0.06f, 0.f})
    shake.Append(Tweener::Move(ref, {at.x + dx, at.y, at.z}, 0.045f).SetEase(Ease::InOutQuad));
  shake.Append(Tweener::Move(ref, home, 0.22f));
  if (auto* s = soundManager.Get<SoundController>()) s->RefusePlay();
}

void UserController::OnPointerDown(const PointerEvent& e) {
  if (GameObject* f = currentFinger.Get()) {
    f->SetActive(false);
    scene().Destroy(f);
    currentFinger = {};
    if (GameObject* b = hummerPowerupButton.Get()) b->SetActive(!dailyDay_);
  }
  Aim(e, kPressHalfWidth);
}

void UserController::OnDrag(const PointerEvent& e) {
  Aim(e, kDragHalfWidth);
}

void UserController::OnPointerUp(const PointerEvent&) {
  if (isActiveBall || strikeRunning_) return;
  if (InArea(tapPosition, kPressHalfWidth)) BallShoot();
  DrawLine(false);
}

void UserController::SetBallPosition(float x, float y, GameObject& ball) {
  ball.SetPosition({x, y, 0});
}

int UserController::GetCurrentBallPositionIndex() const {
  const GameObject* ball = currentBall.Get();
  const float x = ball ? ball->Position().x : 0.f;
  for (int i = 0; i < kColumns; ++i)
    if (x < ballPos[i][0].x + ballSize * 0.5f) return i;
  return kColumns - 1;
}

void UserController::DrawLine(bool isActive) {
  GameObject* l = line.Get();
  if (!l) return;
  if (!isActive) {
    l->SetActive(false);
    lineRefused_ = false;
    return;
  }
  const int c = GetCurrentBallPositionIndex();
  const float x = ballPos[c][0].x;
  // The player sees before letting go that this column will not take the ball.
  lineRefused_ = ShotRefused(c);
  if (auto* lr = l->GetComponent<LineRenderer>()) {
    lr->SetPosition(0, {x, -4, 0});
    lr->SetPosition(1, {x, 3.5f, 0});
    lr->color = lineRefused_ ? refusedLineColor : lineColor;
  }
  l->SetActive(true);
}

bool UserController::ShotRefused(int c) const {
  const BallController* shot = CurrentBall();
  return shot && static_cast<int>(balls[c].size()) >= LineSize - 1 &&
         GetBallValue(c, LineSize - 2) != shot->_ballValue;
}

void UserController::BallShoot() {
  GameObject* ball = currentBall.Get();
  if (!ball) return;
  const int c = GetCurrentBallPositionIndex();
  SetBallPosition(ballPos[c][0].x, ball->Position().y, *ball);
  auto* shot = ball->GetComponent<BallController>();
  if (ShotRefused(c)) {
    RefuseShot(*ball);
    return;
  }
  if (auto* bubbles = backGround.Get<BackGroundBabblesController>())
    bubbles->SetBubblesAnimation(true);
  pendingShot_ = c;
  // Nothing the shot changes (the score, a level it completes) is stored until its chain
  // has come to rest, and then all of it together with the board.
  if (SavePoint* save = scene().services.savePoint) save->Hold();
  isActiveBall = true;
  balls[c].push_back(currentBall);
  SetTouchSurface(false);
  if (auto* s = soundManager.Get<SoundController>()) s->ShootPlay();
  shot->Shoot();
}

// ---------------------------------------------------------------------------------------
// Merge resolution

void UserController::MatchBallProcessing() {
  if (const std::optional<rules::Merge> m = rules::FindMerge(Values())) {
    SelectMerge(*m);
    return;
  }
  if (isActivePowerUp)
    PowerUpSelectOffFinish();
  else
    NextBallGeneration(-1);
}

void UserController::SelectMerge(const rules::Merge& m) {
  const int i = m.column, j = m.row;
  const bool left = m.left, right = m.right, top = m.top, down = m.down;
  const int changeValue = m.Count();
  // Select in a fixed order; each selection scores that ball and starts its clips.
  const ObjectRef centre = balls[i][static_cast<size_t>(j)];
  const ObjectRef downBall = down ? balls[i][static_cast<size_t>(j + 1)] : ObjectRef{};
  const ObjectRef leftBall = left ? balls[i - 1][static_cast<size_t>(j)] : ObjectRef{};
  const ObjectRef rightBall = right ? balls[i + 1][static_cast<size_t>(j)] : ObjectRef{};
  const ObjectRef topBall = top ? balls[i][static_cast<size_t>(j - 1)] : ObjectRef{};
  auto select = [&](const ObjectRef& ref, bool isCollBack, bool l, bool r, bool t, bool lt,
                    bool e) {
    if (auto* b = ref.Get<BallController>())
      b->SelectedAnimation(i, j, changeValue, left, right, top, down, isCollBack, l, r, t, lt, e);
  };
  if (down) select(downBall, false, false, false, true, false, false);
  if (left) select(leftBall, false, true, false, false, false, false);
  if (right) select(rightBall, false, false, true, false, false, false);
  if (top) select(topBall, false, false, false, false, false, false);
  const bool others = left || right || down;
  select(centre, true, false, false, top && !others, top && others, !top);
}

void UserController::FindProcessing1(int i, int j, int changeValue, bool left, bool right, bool top,
                                     bool down) {
  if (left) MooveBall(i - 1, j, 1);
  if (right) MooveBall(i + 1, j, 1);
  if (top)
    MooveBall(i, j, down ? 2 : 1);
  else if (down)
    MooveBall(i, j + 1, 1);
  if (BallController* survivor = Ball(i, top ? j - 1 : j)) {
    // A merge stops at the last ball sprite: the stored board reader takes no value past it,
    // so a higher one would lose the round at the next start.
    const int last = survivor->ballsType.empty() ? std::numeric_limits<int>::max()
                                                 : static_cast<int>(survivor->ballsType.size()) - 1;
    const int newValue = std::min(survivor->_ballValue + changeValue, last);
    survivor->SetValue(newValue, true, newValue > maxBallValue);
    if (newValue > maxBallValue) maxBallValue = newValue;
  }
  MatchBallProcessing();
}

void UserController::MooveBall(int i, int fromJ, int count) {
  if (i < 0 || i >= kColumns) return;
  auto& column = balls[i];
  const int size = static_cast<int>(column.size());
  fromJ = std::clamp(fromJ, 0, size);
  const int end = std::clamp(fromJ + std::max(count, 0), fromJ, size);
  std::vector<ObjectRef> below(column.begin() + end, column.end());
  for (int k = fromJ; k < end; ++k) scene().Destroy(column[static_cast<size_t>(k)]);
  column.erase(column.begin() + fromJ, column.end());
  for (ObjectRef& ref : below) {
    column.push_back(ref);
    if (GameObject* o = ref.Get()) {
      o->SetTag("LineBall");
      if (auto* b = o->GetComponent<BallController>()) b->Shoot();
    }
  }
}

// ---------------------------------------------------------------------------------------
// Saved board

std::string UserController::BoardText() const {
  std::string text;
  for (const auto& column : balls) {
    for (const ObjectRef& ref : column)
      if (auto* b = ref.Get<BallController>()) {
        text += std::to_string(b->_ballValue);
        text += ';';
      }
    text += '|';
  }
  return text;
}

void UserController::SaveLevel() {
  auto* store = gameObject().GetComponent<SaveProgressController>();
  if (!store) return;
  // The board, its shooter ball, its score and its code are stored together: a resumed game
  // never pairs one shot's board with another shot's score, nor a code with another board.
  PrefBatch batch(scene().services.prefs);
  const auto* ball = CurrentBall();
  auto* dm = dataManager.Get<DataManagerController>();
  store->SaveRound(Keys(),
                   {BoardText(), ball ? ball->_ballValue : -1, dm ? dm->GetCount() : 0,
                    ReplayCode()});
  if (!dailyDay_) store->SaveLevelProgress(dm ? dm->LevelProgress() : 0);
}

bool UserController::LoadLevel() {
  auto* store = gameObject().GetComponent<SaveProgressController>();
  if (!store) return false;
  const SavedRound saved = store->LoadRound(Keys());
  if (saved.board.empty()) return false;

  // Read the whole text before making any ball: a text the game would never write is no
  // board at all, and the round starts anew.
  const int valueLimit = [&] {
    const GameObject* tpl = ballsObject.Get();
    const auto* b = tpl ? tpl->GetComponent<BallController>() : nullptr;
    return b && !b->ballsType.empty() ? static_cast<int>(b->ballsType.size()) : 1 << 30;
  }();
  const std::optional<BoardColumns> columns = ParseBoardText(saved.board, LineSize - 1, valueLimit);
  if (!columns) return false;
  // A stored shooter value without a sprite gets a random ball, as a missing one does.
  int shooter = saved.ball;
  if (shooter < -1 || shooter >= valueLimit) shooter = -1;

  // The stored code goes on when it plays back to this very board; otherwise (a store from
  // before codes, or one edited) the round's tape starts from the board as it stands. A
  // daily round is only ever its day's, and only with its code.
  std::optional<replay::Tape> tape;
  if (const replay::ReadResult read = replay::Read(saved.replay)) {
    const replay::Round& r = *read.round;
    const bool kindFits = dailyDay_ ? r.kind == replay::Kind::Daily && r.day == *dailyDay_
                                    : r.kind == replay::Kind::Endless;
    if (kindFits && read.end.columns == *columns && read.end.shooter == shooter &&
        read.end.score == saved.count) {
      tape.emplace(replay::Tape::Resume(r, read.end));
    }
  }
  if (dailyDay_ && !tape) return false;

  LayOutBalls(*columns);
  if (auto* dm = dataManager.Get<DataManagerController>()) {
    dm->SetCount(saved.count);
    if (!dailyDay_) dm->RestoreLevelProgress(store->GetLevelProgress());
  }
  if (tape) {
    dealt_ = tape->standing().shots;
    tape_ = std::move(tape);
    tapeStart_.reset();
    pendingShot_ = -1;
  } else {
    StartTape(saved.count);
  }
  NextBallGeneration(shooter);
  maxBallValue = GetMaxBallIndex();
  return true;
}

// ---------------------------------------------------------------------------------------
// Loss and continue

bool UserController::LossPanelShown() const {
  const GameObject* panel = looseMenuUI.Get();
  return panel && panel->activeInHierarchy();
}

void UserController::LooseMenuOn(int score, int bestScore, int maxBall, int bestMaxBall) {
  if (GameObject* panel = looseMenuUI.Get()) panel->SetActive(true);
  if (GameObject* group = scene().Find("LooseMenuButtonGroup"))
    if (auto* g = group->GetComponent<LooseMenuButtonGroupController>())
      g->LooseMenuOn(score, bestScore, maxBall, bestMaxBall);
}

void UserController::LooseMenuOff() {
  if (GameObject* group = scene().Find("LooseMenuButtonGroup"))
    if (auto* g = group->GetComponent<LooseMenuButtonGroupController>()) g->LooseMenuOff();
}

void UserController::LooseGame() {
  if (auto* ads = interstitialVideo.Get<ShowInterstitialVideoScript>())
    ads->ShowInterstitialVideoGameOverButtonClicked();
  PrepearLevel();
  LooseMenuOff();
}

void UserController::ByContinue() {
  // Coins buy a continue only for a round that is lost and at rest, and never a daily one.
  if (dailyDay_ || !LossPanelShown() || isActiveBall || strikeRunning_) return;
  // The coins and the trimmed board they bought are stored together.
  PrefBatch batch(scene().services.prefs);
  auto* dm = dataManager.Get<DataManagerController>();
  if (dm && dm->ByContinue(kContinuePrice)) AdContinue();
}

void UserController::AdContinue() {
  // Trimming the columns under a running chain would cut it off; a continue waits for rest.
  // A daily round offers none.
  if (isActiveBall || strikeRunning_ || (dailyDay_ && !watching_)) return;
  for (auto& column : balls)
    for (size_t k = 4; k < column.size(); ++k) scene().Destroy(column[k]);
  for (auto& column : balls)
    if (column.size() > 4) column.resize(4);
  Record(replay::Action::Continue());
  // The continue is paid for: the trimmed board is what a restart of the app must find.
  SaveLevel();
  LooseMenuOff();
}

// ---------------------------------------------------------------------------------------
// Hammer

void UserController::SetRings(float scale, bool pulse) {
  for (auto& column : balls)
    for (ObjectRef& ref : column) {
      GameObject* o = ref.Get();
      if (!o) continue;
      if (GameObject* ring = o->FindChild("Circle"))
        ring->localScale = {scale, scale, ring->localScale.z};
      if (auto* b = o->GetComponent<BallController>()) b->Pulse(pulse);
    }
}

void UserController::PowerUpSelect() {
  // A daily round spends no hammer.
  if (isActiveBall || strikeRunning_ || (dailyDay_ && !watching_)) return;
  auto* dm = dataManager.Get<DataManagerController>();
  if (dm && dm->GetHummerCount() <= 0) {
    HummerBankMenuOn();
    return;
  }
  isActivePowerUp = !isActivePowerUp;
  if (!isActivePowerUp) {
    PowerUpSelectOff();
    return;
  }
  if (auto* s = soundManager.Get<SoundController>()) s->ButtonClickedSoundPlay();
  SetTouchSurface(false);
  if (hummerPanel)
    scene()
        .tweens()
        .NewSequence(hummerPanel)
        .Append(Tweener::AnchorPosY(hummerPanel, -70.f, 0.3f, true));
  if (auto* h = hummerPowerupButton.Get<HummerController>()) h->HummerSelectStartAnimation();
  SetRings(0.14f, true);
}

void UserController::PowerUpSelectOff() {
  if (hummerPanel)
    scene()
        .tweens()
        .NewSequence(hummerPanel)
        .Append(Tweener::AnchorPosY(hummerPanel, 250.f, 0.5f, true));
  if (auto* h = hummerPowerupButton.Get<HummerController>()) h->HummerUnSelectAnimation();
  SetTouchSurface(true);
  SetRings(0.12f, false);
}

void UserController::PowerUpSelectBall(int i, int j) {
  if (!isActivePowerUp || strikeRunning_) return;
  BallController* target = Ball(i, j);
  if (!target) return;  // no ball there any more: nothing is struck and nothing is spent
  strikeRunning_ = true;
  pendingStrike_ = Slot{i, j};
  // The hammer spent, the ball it smashes and the chain that follows are stored together
  // once the chain has come to rest.
  if (SavePoint* save = scene().services.savePoint) save->Hold();
  if (auto* s = soundManager.Get<SoundController>()) s->HummerCrashSoundPlay();
  if (auto* dm = dataManager.Get<DataManagerController>()) dm->AddHummerCount(-1);
  target->BallDestroyAnimation();
}

void UserController::PowerUpTarget(int x, int y) {
  if (!isActivePowerUp) return;
  PowerUpSelectOff();
  MooveBall(x, y, 1);
  MatchBallProcessing();
}

void UserController::PowerUpSelectOffFinish() {
  SetTouchSurface(true);
  isActivePowerUp = false;
  strikeRunning_ = false;
  if (pendingStrike_) Record(replay::Action::Strike(pendingStrike_->column, pendingStrike_->row));
  pendingStrike_.reset();
  SaveLevel();
  if (SavePoint* save = scene().services.savePoint) save->Commit();
  OpenAskedRound();
}

void UserController::AbandonHammerMode() {
  if (!isActivePowerUp && !strikeRunning_) return;
  PowerUpSelectOff();
  isActivePowerUp = false;
  strikeRunning_ = false;
}

void UserController::HummerBankMenuOn() {
  if (GameObject* menu = bankMenu.Get()) menu->SetActive(true);
  if (auto* s = soundManager.Get<SoundController>()) s->ButtonClickedSoundPlay();
  if (GameObject* group = scene().Find("HummerBankMenuButtonGroup"))
    if (auto* g = group->GetComponent<HummerBankMenuButtonGroupController>()) g->BankMenuOn();
}

void UserController::HummerBankMenuOff() {
  if (GameObject* group = scene().Find("HummerBankMenuButtonGroup"))
    if (auto* g = group->GetComponent<HummerBankMenuButtonGroupController>()) g->BankMenuOff();
}

}  // namespace tp
