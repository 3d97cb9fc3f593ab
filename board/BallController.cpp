/*
 * Carries a ball through a shot and then through the merge chain by handing control back and forth
 * between the board and the ball's clips. A trigger contact ends the flight in Land, which settles
 * the slot and, for a shot ball, asks the board to look for merges. SelectedAnimation stores what
 * should follow and starts a clip; the clip's events later read those fields and either play the
 * next clip or call the board again. Awake and Start must have filled the references first, and
 * each use checks them for null.
 */
#include "board/BallController.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "board/UserController.h"
#include "effects/BonusTextManager.h"
#include "platform/clip.h"
#include "platform/expmath.h"
#include "platform/tween.h"
#include "progress/DataManagerController.h"
#include "services/SoundController.h"
#include "services/VibrationManager.h"

namespace tp {

namespace {

// A column top's tag names its column; anything else, or a column off the board, reads as 0.
int ColumnFromTag(std::string_view tag) {
  long long c = 0;  // read as the program's other integers are: one from_chars in its code
  // The whole tag has to be digits: "3" gives 3, while "3a" and an empty tag give 0.
  auto [end, ec] = std::from_chars(tag.data(), tag.data() + tag.size(), c);
  if (ec != std::errc{} || end != tag.data() + tag.size()) return 0;
  return (c >= 0 && c < UserController::kColumns) ? static_cast<int>(c) : 0;
}

}  // namespace

// The image's sorting order is read here, before DrawOverControls can change it, because that
// value is what a landed ball goes back to.
void BallController::Awake() {
  GameObject* image = gameObject().FindChild("BallImage");
  ballImage = ObjectRef(image);
  spriteRenderer = image ? image->GetComponent<SpriteRenderer>() : nullptr;
  if (spriteRenderer) imageOrder_ = spriteRenderer->sortingOrder;
  vibrationManager = ObjectRef(scene().Find("VibrationManager"));
}

void BallController::Start() {
  bg = ObjectRef(scene().Find("Main"));
  dataManager = ObjectRef(scene().Find("DataManager"));
  soundManager = ObjectRef(scene().Find("SoundManager"));
  bonusTextManager = ObjectRef(scene().Find("BonusTextManager"));
}

void BallController::SetParams(int xIndex, int yIndex, int ballValue, bool isAnimation,
                               bool maxValue) {
  _xIndex = xIndex;
  _yIndex = yIndex;
  SetValue(ballValue, isAnimation, maxValue);
}

// Changes only the recorded slot; the ball itself is moved by SetBallPosition.
void BallController::SetIndexs(int xIndex, int yIndex) {
  _xIndex = xIndex;
  _yIndex = yIndex;
}

// The value is stored as given and only the sprite index is clamped: with 12 sprites, value 14
// shows sprite 11 but still counts as 14 in merges and scoring. Without isAnimation the change is
// silent, with no clip, vibration or sound.
void BallController::SetValue(int ballValue, bool isAnimation, bool maxValue) {
  _ballValue = ballValue;
  if (spriteRenderer && !ballsType.empty()) {
    // Values past the table show its last sprite rather than reading outside it.
    const int last = static_cast<int>(ballsType.size()) - 1;
    spriteRenderer->sprite = ballsType[static_cast<size_t>(std::clamp(ballValue, 0, last))];
  }
  if (!isAnimation) return;
  if (maxValue) {
    PlayClip("MaxValueAnimation");
    if (auto* v = vibrationManager.Get<VibrationManager>()) v->Success();
    if (auto* s = soundManager.Get<SoundController>()) s->MaxBallPlay();
  } else {
    PlayClip("ChangeValueAnimation");
    if (auto* v = vibrationManager.Get<VibrationManager>()) v->MediumImpact();
    if (auto* s = soundManager.Get<SoundController>()) s->ChangeValuePlay();
  }
}

void BallController::SetBallPosition(float x, float y) {
  gameObject().SetPosition({x, y, 0});
}

void BallController::DrawOverControls(bool over) {
  if (spriteRenderer && overControlsOrder)
    spriteRenderer->sortingOrder = over ? *overControlsOrder : imageOrder_;
}

// The collider is switched on before the push so that the flight can end in a trigger contact. An
// impulse changes speed by impulse over mass, so a body of mass 1 gains 15 units of speed.
void BallController::Shoot() {
  if (auto* c = gameObject().GetComponent<CircleCollider2D>()) c->enabled = true;
  if (auto* rb = gameObject().GetComponent<Rigidbody2D>())
    rb->AddForce(Vec2{0, 1} * kShootImpulse, ForceMode::Impulse);
}

// Runs on the ball that got the contact, which supplies the sound, the vibration and the board;
// flying may be this same ball, as it is at the top of an empty column. The column and row passed
// in count only when the board has no slot for the flying ball.
void BallController::Land(BallController& flying, int column, int row) {
  if (auto* v = vibrationManager.Get<VibrationManager>()) v->LightImpact();
  if (auto* s = soundManager.Get<SoundController>()) s->KickPlay();
  if (auto* rb = flying.gameObject().GetComponent<Rigidbody2D>()) rb->velocity = {0, 0};
  auto* board = bg.Get<UserController>();
  if (board) {
    // The board's columns say where each ball belongs. The ball it touched tells only where
    // it met something: two balls rising together can touch the same one in one step.
    if (const auto slot = board->SlotOf(flying.gameObject())) {
      column = slot->column;
      row = slot->row;
    }
    // Only the position lookup clamps the row; with a LineSize of 7, row 7 is drawn at row 6 while
    // SetIndexs still records 7.
    const auto& pos = board->ballPos[column][std::clamp(row, 0, board->LineSize - 1)];
    flying.SetBallPosition(pos.x, pos.y);
  }
  flying.SetIndexs(column, row);
  flying.DrawOverControls(false);
  // The scan can change the board's balls, so the flying ball is reached afterwards through a
  // reference that is checked again. The tag has to stay "CurrentBall" until the test below, since
  // it is what tells a shot ball from a "LineBall".
  const ObjectRef flyingRef(&flying.gameObject());
  if (flying.gameObject().CompareTag("CurrentBall") && board) board->MatchBallProcessing();
  if (GameObject* f = flyingRef.Get()) f->SetTag("Ball");
}

void BallController::OnTriggerEnter2D(Collider2D& other) {
  GameObject& o = other.gameObject();
  if (o.CompareTag("CurrentBall") || o.CompareTag("LineBall")) {
    // A flying ball has reached this resting one: it comes to rest in the slot below.
    if (auto* flying = o.GetComponent<BallController>()) Land(*flying, _xIndex, _yIndex + 1);
  } else if (o.name() == "UpLine") {
    // This ball has flown up an empty column to its top.
    Land(*this, ColumnFromTag(o.tag()), 0);
  }
}

void BallController::OnPointerDown(const PointerEvent&) {
  if (auto* board = bg.Get<UserController>()) board->PowerUpSelectBall(_xIndex, _yIndex);
}

// Switching off doesn't cut a running round short: the flag is read when the next round would
// begin.
void BallController::Pulse(bool isActive) {
  isPulseActive = isActive;
  if (isActive) PulseTick();
}

// Four scale steps of 0.1 and a pause of 1 make a round of 1.4, whose completion starts the next
// one. The callback looks the ball up again, as it may be gone by then.
void BallController::PulseTick() {
  if (!isPulseActive) return;
  const ObjectRef self(&gameObject());
  Scene& s = scene();
  s.tweens()
      .NewSequence(self)
      .Append(Tweener::Scale(self, 1.05f, 0.1f))
      .Append(Tweener::Scale(self, 1.f, 0.1f))
      .Append(Tweener::Scale(self, 1.03f, 0.1f))
      .Append(Tweener::Scale(self, 1.f, 0.1f))
      .AppendInterval(1.f)
      .SetAmbient()
      .OnComplete([self] {
        if (auto* b = self.Get<BallController>()) b->PulseTick();
      });
}

void BallController::SelectedAnimation(int i, int j, int changeValue, bool left, bool right,
                                       bool top, bool down, bool isCollBack, bool isLeftAnimation,
                                       bool isRightAnimation, bool isTopAnimation,
                                       bool isLongTopAnimation, bool isEmptyAnimation) {
  // The points are two to the power of the value plus one, so value 0 adds 2 and value 3 adds 16.
  // They are added at once, not when the clip ends.
  if (auto* dm = dataManager.Get<DataManagerController>())
    dm->AddResultCount(static_cast<int>(std::lround(expmath::TwoTo(_ballValue + 1))));
  // Everything the clip's events will need is stored before the clip starts. The fields stay set
  // until the next call, so each call has to give all of them.
  _collBackI = i;
  _collBackJ = j;
  _collBackChangeValue = changeValue;
  _collBackLeft = left;
  _collBackRight = right;
  _collBackTop = top;
  _collBackDown = down;
  _collBack = isCollBack;
  _isLeftAnimation = isLeftAnimation;
  _isRightAnimation = isRightAnimation;
  _isTopAnimation = isTopAnimation;
  _isLongTopAnimation = isLongTopAnimation;
  _isEmptyAnimation = isEmptyAnimation;
  PlayClip("SelectedAnimation");
  if (auto* bt = bonusTextManager.Get<BonusTextManager>()) {
    const auto* board = bg.Get<UserController>();
    bt->BonusTextShow(gameObject(), _ballValue,
                      board ? board->BonusLanesFor(gameObject()) : BonusLanes{});
  }
}

void BallController::MoveLeftAnimation() {
  PlayClip("MoveLeftAnimation");
  MergePlay();
}
void BallController::MoveRightAnimation() {
  PlayClip("MoveRightAnimation");
  MergePlay();
}
void BallController::MoveTopAnimation() {
  PlayClip("MoveTopAnimation");
  MergePlay();
}
void BallController::MoveLongTopAnimation() {
  PlayClip("MoveLongTopAnimation");
}
void BallController::EmptyAnimation() {
  PlayClip("EmptyAnimation");
}

// Shared by the left, right and top moves; the long top move and the empty clip make no merge
// sound.
void BallController::MergePlay() {
  if (auto* s = soundManager.Get<SoundController>()) s->MergePlay();
}

void BallController::BallDestroyAnimation() {
  PlayClip("BallDestroyAnimation");
}

void BallController::OnEndTriggered() {
  if (_isLeftAnimation) MoveLeftAnimation();
  if (_isRightAnimation) MoveRightAnimation();
  if (_isTopAnimation) MoveTopAnimation();
  if (_isLongTopAnimation) MoveLongTopAnimation();
  if (_isEmptyAnimation) EmptyAnimation();
}

// Only a ball selected with isCollBack carries the chain on, so the caller decides which of the
// merging balls calls the board back.
void BallController::OnCallBackTriggered() {
  if (!_collBack) return;
  if (auto* board = bg.Get<UserController>())
    board->FindProcessing1(_collBackI, _collBackJ, _collBackChangeValue, _collBackLeft,
                           _collBackRight, _collBackTop, _collBackDown);
}

// Reports the slot recorded at the moment the clip ends, so the indices must still be right then.
void BallController::OnTriggerEndDestroy() {
  if (auto* board = bg.Get<UserController>()) board->PowerUpTarget(_xIndex, _yIndex);
}

// The names must match the clips' event names exactly; any other name is ignored.
void BallController::OnAnimationEvent(std::string_view name) {
  if (name == "OnEndTriggered")
    OnEndTriggered();
  else if (name == "OnCallBackTriggered")
    OnCallBackTriggered();
  else if (name == "OnTriggerEndDestroy")
    OnTriggerEndDestroy();
}

// Without an Animation component nothing plays, so the steps that wait for that clip's events
// don't follow either.
void BallController::PlayClip(std::string_view name) {
  if (auto* a = gameObject().GetComponent<Animation>()) a->Play(name);
}

}  // namespace tp
