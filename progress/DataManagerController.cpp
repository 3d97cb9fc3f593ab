#include "progress/DataManagerController.h"

#include <cmath>
#include <cstdlib>

#include "platform/ui.h"
#include "progress/SaveProgressController.h"

namespace tp {

std::string DataManagerController::IntFormat(int val) {
  const bool negative = val < 0;
  // Through 64 bits so the lowest int has a magnitude too.
  std::string digits = std::to_string(std::llabs(static_cast<long long>(val)));
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

void DataManagerController::SetText(ObjectRef& text, const std::string& value) {
  if (auto* t = text.Get<Text>()) t->text = value;
}

void DataManagerController::Start() {
  LoadBestCount();
  LoadBestValue();
}

void DataManagerController::LoadBestCount() {
  auto* store = gameObject().GetComponent<SaveProgressController>();
  SetBestCount(store ? store->GetBestCount() : 0);
}

void DataManagerController::LoadBestValue() {
  auto* store = gameObject().GetComponent<SaveProgressController>();
  currentBestValue = store ? store->GetBestValue() : 0;
}

void DataManagerController::SetBestCount(int val) {
  currentBestCount = val;
  SetText(bestCount, val == 0 ? "-" : IntFormat(val));
  if (auto* store = gameObject().GetComponent<SaveProgressController>()) store->SaveBestCount(val);
}

void DataManagerController::SetCount(int val) {
  currentCount = val;
  SetText(resultCount, IntFormat(val));
}

void DataManagerController::AddResultCount(int count) {
  const int from = currentCount;
  currentCount = from + count;
  if (CallLog* log = scene().services.calls) log->Record("score:+" + std::to_string(count));
  scene().routines().Start(gameObject().Ref(), ChangeVal(from, from + count, 0.5f));
}

Routine DataManagerController::ChangeVal(int from, int to, float timer) {
  float t = 0;
  while (true) {
    if (t >= 1.f) co_return;
    t += scene().time.deltaTime * (1.f / timer);
    const float k = Clamp01(t);
    const double v = static_cast<double>(from) + (static_cast<double>(to) - from) * k;
    SetText(resultCount, IntFormat(static_cast<int>(std::trunc(v))));
    co_await NextFrame{};
  }
}

void DataManagerController::ResetResultCount() {
  if (currentCount > currentBestCount) SetBestCount(currentCount);
  SetCount(0);
}

void DataManagerController::UpdateMaxBestValue(int val) {
  if (val <= currentBestValue) return;
  currentBestValue = val;
  if (auto* store = gameObject().GetComponent<SaveProgressController>()) store->SaveBestValue(val);
}

bool DataManagerController::GetTuttorStatus() {
  return static_cast<long long>(currentCount) + currentBestCount == 0;
}

}  // namespace tp
