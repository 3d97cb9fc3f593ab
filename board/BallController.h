// One ball: shows its value, flies when shot, comes to rest against the ball above it or the
// top of an empty column, and turns its clips' events into the next steps of a merge chain
// and of a hammer strike. Every ball is a copy of the ball template; the board owns it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace tp {

class BallController : public ComponentOf<BallController> {
 public:
  int _xIndex = 0;
  int _yIndex = 0;
  int _ballValue = 0;
  ObjectRef bg;
  ObjectRef dataManager;
  std::vector<SpriteId> ballsType;
  int _collBackI = 0;
  int _collBackJ = 0;
  int _collBackChangeValue = 0;
  bool _collBackLeft = false;
  bool _collBackRight = false;
  bool _collBackTop = false;
  bool _collBackDown = false;
  bool _collBack = false;
  bool _isLeftAnimation = false;
  bool _isRightAnimation = false;
  bool _isTopAnimation = false;
  bool _isLongTopAnimation = false;
  bool _isEmptyAnimation = false;
  ObjectRef ballImage;
  SpriteRenderer* spriteRenderer = nullptr;  // on ballImage, a child of this ball
  ObjectRef soundManager;
  ObjectRef vibrationManager;
  bool isPulseActive = false;
  ObjectRef bonusTextManager;
  // The sorting order of the ball at the shooter and on its way up: in front of the controls
  // beside the shooter, which a ball aimed at a side column passes over. None: as every ball.
  std::optional<int> overControlsOrder;

  void Awake() override;
  void Start() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  bool ReceivesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnAnimationEvent(std::string_view name) override;

  void SetParams(int xIndex, int yIndex, int ballValue, bool isAnimation, bool maxValue);
  void SetIndexs(int xIndex, int yIndex);
  int GetParamX() const { return _xIndex; }
  int GetValue() const { return _ballValue; }
  void SetValue(int ballValue, bool isAnimation, bool maxValue);
  void SetBallPosition(float x, float y);
  // The ball drawn at overControlsOrder (the ball at the shooter, until it lands) or as the
  // columns' balls.
  void DrawOverControls(bool over);
  void Shoot();
  void Pulse(bool isActive);
  void PulseTick();
  void SelectedAnimation(int i, int j, int changeValue, bool left, bool right, bool top, bool down,
                         bool isCollBack, bool isLeftAnimation, bool isRightAnimation,
                         bool isTopAnimation, bool isLongTopAnimation, bool isEmptyAnimation);
  void MoveLeftAnimation();
  void MoveRightAnimation();
  void MoveTopAnimation();
  void MoveLongTopAnimation();
  void EmptyAnimation();
  void MergePlay();
  void BallDestroyAnimation();
  void OnEndTriggered();
  void OnCallBackTriggered();
  void OnTriggerEndDestroy();

  // The speed a shot leaves with comes from this impulse and the body's mass.
  static constexpr float kShootImpulse = 15.f;

 private:
  void PlayClip(std::string_view name);
  // Stops, snaps to slot (column, row) and records the indices; starts a merge scan when
  // the landing ball was shot rather than sent up to close a gap.
  void Land(BallController& flying, int column, int row);
  int imageOrder_ = 0;  // the image's own sorting order, as the template gives it
};

}  // namespace tp
