// The player's numbers and their displays: the score of the round with its count-up, the
// best score and the best ball. Starts before the board, which reads these at once.
#pragma once

#include <string>

#include "platform/routine.h"
#include "platform/scene.h"

namespace tp {

class DataManagerController : public ComponentOf<DataManagerController> {
 public:
  ObjectRef resultCount;  // UI text: the score of the round
  ObjectRef bestCount;    // UI text: the best score

  // The board reads the records when it starts, so this starts first.
  int ExecutionOrder() const override { return -100; }
  void Start() override;

  void SetCount(int val);
  int GetCount() const { return currentCount; }
  int GetBestCount() const { return currentBestCount; }
  int GetBestValue() const { return currentBestValue; }
  void AddResultCount(int count);
  void ResetResultCount();
  void UpdateMaxBestValue(int val);
  void LoadBestCount();
  void LoadBestValue();
  bool GetTuttorStatus();

  // Digits in groups of three separated by one space: 1234567 -> "1 234 567".
  static std::string IntFormat(int val);

 private:
  void SetBestCount(int val);
  Routine ChangeVal(int from, int to, float timer);
  void SetText(ObjectRef& text, const std::string& value);

  int currentCount = 0;
  int currentBestCount = 0;
  int currentBestValue = 0;
};

}  // namespace tp
