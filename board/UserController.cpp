#include "board/UserController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "board/BallController.h"
#include "board/BoardText.h"
#include "board/HummerController.h"
#include "effects/BackGroundBabblesController.h"
#include "menus/HummerBankMenuButtonGroupController.h"
#include "menus/LooseMenuButtonGroupController.h"
#include "platform/prefs.h"
#include "platform/render.h"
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

void UserController::StartLevelBallGeneraion(bool newGeneration) {
  const bool resumed = !newGeneration && LoadLevel();
  if (!resumed) {
    int previous = -1;
    for (int i = 0; i < kColumns; ++i) {
      GameObject& o = NewBall();
      balls[i].push_back(o.Ref());
      auto* ball = o.GetComponent<BallController>();
      ball->SetBallPosition(ballPos[i][0].x, ballPos[i][0].y);
      int value = scene().random.Range(0, 5);
      while (i > 0 && value == previous) value = scene().random.Range(0, 5);
      ball->SetParams(i, 0, value, false, false);
      previous = value;
    }
    NextBallGeneration(-1);
    maxBallValue = 4;
  }
  auto* dm = dataManager.Get<DataManagerController>();
  const bool tutorial = dm && dm->GetTuttorStatus();
  if (!tutorial) {
    if (GameObject* b = hummerPowerupButton.Get()) b->SetActive(true);
  } else if (!currentFinger) {
    if (GameObject* tpl = finger.Get()) currentFinger = scene().Instantiate(*tpl).Ref();
  }
}

void UserController::NextBallGeneration(int value) {
  if (auto* bubbles = backGround.Get<BackGroundBabblesController>())
    bubbles->SetBubblesAnimation(false);
  SetTouchSurface(true);
  GameObject& o = NewBall();
  currentBall = o.Ref();
  if (value == -1) value = scene().random.Range(0, 5);
  auto* ball = o.GetComponent<BallController>();
  ball->SetValue(value, false, false);
  ball->DrawOverControls(true);
  if (auto* c = o.GetComponent<CircleCollider2D>()) c->enabled = false;
  o.SetTag("CurrentBall");
  isActiveBall = false;
  SaveLevel();
  // The shot (or the new round) has played out: what it changed lands in one batch.
  if (SavePoint* save = scene().services.savePoint) save->Commit();
  if (GetLooseStatus(ball->_ballValue)) {
    auto* dm = dataManager.Get<DataManagerController>();
    LooseMenuOn(dm ? dm->GetCount() : 0, dm ? dm->GetBestCount() : 0, GetMaxBallValue(),
                dm ? dm->GetBestValue() : 0);
    if (auto* v = vibrationManager.Get<VibrationManager>()) v->Failure();
  }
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
  return static_cast<int>(std::lround(std::pow(2.0, m + 1)));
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
  for (auto& column : balls) {
    for (ObjectRef& b : column) scene().Destroy(b);
    column.clear();
  }
  scene().Destroy(currentBall);
  currentBall = {};
  if (auto* dm = dataManager.Get<DataManagerController>()) dm->ResetResultCount();
  StartLevelBallGeneraion(true);
}

void UserController::RestartGame() {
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
    if (GameObject* b = hummerPowerupButton.Get()) b->SetActive(true);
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
  for (int r = LineSize - 1; r >= 0; --r)
    for (int i = 0; i < kColumns; ++i)
      if (FindProcessing(i, r)) return;
  if (isActivePowerUp)
    PowerUpSelectOffFinish();
  else
    NextBallGeneration(-1);
}

bool UserController::FindProcessing(int i, int j) {
  const int v = GetBallValue(i, j);
  auto is = [&](int x, int y) { return v >= 0 && GetBallValue(x, y) == v; };
  // A better centre lies further on in the scan: the middle of three in a row, the corner
  // of an L, or the middle of three in a column.
  if (is(i + 1, j) && is(i + 2, j)) return false;
  if (is(i + 1, j) && is(i + 1, j - 1)) return false;
  if (is(i, j - 1) && is(i, j - 2)) return false;

  const bool left = is(i - 1, j);
  const bool right = is(i + 1, j);
  const bool top = is(i, j - 1);
  const bool down = is(i, j + 1);
  const int changeValue = int{left} + int{right} + int{top} + int{down};
  if (changeValue == 0) return false;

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
  return true;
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
  // The board, its shooter ball and its score are stored together: a resumed game never
  // pairs one shot's board with another shot's score.
  PrefBatch batch(scene().services.prefs);
  store->SaveCurrentLevelData(BoardText());
  const auto* ball = CurrentBall();
  store->SaveCurrentBallValue(ball ? ball->_ballValue : -1);
  auto* dm = dataManager.Get<DataManagerController>();
  store->SaveCount(dm ? dm->GetCount() : 0);
  store->SaveLevelProgress(dm ? dm->LevelProgress() : 0);
}

bool UserController::LoadLevel() {
  auto* store = gameObject().GetComponent<SaveProgressController>();
  if (!store) return false;
  const std::string data = store->GetCurrentLevelData();
  if (data.empty()) return false;

  // Read the whole text before making any ball: a text the game would never write is no
  // board at all, and the round starts anew.
  const int valueLimit = [&] {
    const GameObject* tpl = ballsObject.Get();
    const auto* b = tpl ? tpl->GetComponent<BallController>() : nullptr;
    return b && !b->ballsType.empty() ? static_cast<int>(b->ballsType.size()) : 1 << 30;
  }();
  const std::optional<BoardColumns> columns = ParseBoardText(data, LineSize - 1, valueLimit);
  if (!columns) return false;

  for (int c = 0; c < kColumns; ++c) {
    const std::vector<int>& column = (*columns)[static_cast<size_t>(c)];
    for (size_t k = 0; k < column.size(); ++k) {
      GameObject& o = NewBall();
      balls[c].push_back(o.Ref());
      auto* ball = o.GetComponent<BallController>();
      const int row = static_cast<int>(k);
      ball->SetBallPosition(ballPos[c][row].x, ballPos[c][row].y);
      ball->SetParams(c, row, column[k], false, false);
    }
  }
  if (auto* dm = dataManager.Get<DataManagerController>()) {
    dm->SetCount(store->GetCount());
    dm->RestoreLevelProgress(store->GetLevelProgress());
  }
  // A stored shooter value without a sprite gets a random ball, as a missing one does.
  int shooter = store->GetCurrentBallValue();
  if (shooter < -1 || shooter >= valueLimit) shooter = -1;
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
  // Coins buy a continue only for a round that is lost and at rest.
  if (!LossPanelShown() || isActiveBall || strikeRunning_) return;
  // The coins and the trimmed board they bought are stored together.
  PrefBatch batch(scene().services.prefs);
  auto* dm = dataManager.Get<DataManagerController>();
  if (dm && dm->ByContinue(kContinuePrice)) AdContinue();
}

void UserController::AdContinue() {
  // Trimming the columns under a running chain would cut it off; a continue waits for rest.
  if (isActiveBall || strikeRunning_) return;
  for (auto& column : balls)
    for (size_t k = 4; k < column.size(); ++k) scene().Destroy(column[k]);
  for (auto& column : balls)
    if (column.size() > 4) column.resize(4);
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
  if (isActiveBall || strikeRunning_) return;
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
  SaveLevel();
  if (SavePoint* save = scene().services.savePoint) save->Commit();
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
