// The reward's coins: they wait at the world's origin while the gift box stands open, then
// fly to the coin counter, where each one sounds, pulses the haptics and shrinks away. Pure
// presentation: the wallet is paid when the flight starts.
#pragma once

#include <vector>

#include "platform/camera.h"
#include "platform/scene.h"

namespace tp {

class CoinFlightManager : public Component {
 public:
  std::vector<ObjectRef> coins;  // each carries a CoinFlightController
  ObjectRef bankCoinButton;      // a UI rect: the coin counter, the flight's target

  void CoinIdle();
  void StartCoinFlight();
  void OnComplete();
  // The flight's target in the world: left of and below the counter's pivot by half its
  // width, at 100 canvas units a world unit.
  Vec3 GerUiXY() const;
  // A screen point on the world plane z (0 when none is given). The main camera is
  // orthographic, so the point is where the screen point lies on that plane.
  static Vec3 ScreenToWorld(const Camera& camera, Vec3 pos, const float* z = nullptr);
};

class CoinFlightController : public Component {
 public:
  float duration = 0.6f;         // seconds of this coin's flight
  bool onCompleteEvent = false;  // the end of this coin's flight ends the effect for all
  ObjectRef vibrationManager;
  ObjectRef soundManager;
  ObjectRef coinFlightManager;

  void CoinGo(Vec3 pos);
  void Beep();
  void OnSecComplete();
  // From CoinGo until the coin has shrunk away.
  bool Flying() const { return flying_; }

 private:
  bool flying_ = false;
};

}  // namespace tp
