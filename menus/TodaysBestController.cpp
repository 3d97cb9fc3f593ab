#include "menus/TodaysBestController.h"

#include <iterator>
#include <limits>

#include "platform/ui.h"
#include "progress/DataManagerController.h"

namespace tp {

namespace {

void SetText(const ObjectRef& ref, const std::string& text) {
  if (auto* t = ref.Get<Text>(); t && t->text != text) t->text = text;
}

}  // namespace

void TodaysBestController::Update() {
  const GameObject* m = menu.Get();
  const bool open = m && m->activeInHierarchy();
  auto* sender = scores.Get<ScoreSender>();
  GameObject* b = block.Get();
  const bool on = sender && scene().services.scores;
  if (b && b->activeSelf() != on) b->SetActive(on);
  if (!on) return;
  if (open && !wasOpen_ && today) sender->AskTop(today());
  wasOpen_ = open;
  if (!open) return;
  Fill(*sender);
  const std::string name = sender->Load().name;
  SetText(nameLine, name.empty() ? std::string() : "You: " + name);
}

void TodaysBestController::ChangeName() {
  auto* sender = scores.Get<ScoreSender>();
  if (!sender) return;
  const std::string name = sender->Load().name;
  size_t next = 0;
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (name == kNames[i]) next = (i + 1) % std::size(kNames);
  sender->SetName(kNames[next]);
}

void TodaysBestController::Fill(const ScoreSender& sender) {
  const std::string date = today ? today() : std::string();
  const bool current = sender.TopDate() == date;
  const size_t count = current ? sender.Top().size() : 0;
  if (current && shownDate_ == date && shownCount_ == count && codes_.size() == count) {
    bool same = true;
    for (size_t i = 0; i < count && same; ++i) same = codes_[i] == sender.Top()[i].replay;
    if (same) return;
  }
  shownDate_ = date;
  shownCount_ = count;
  codes_.assign(count, "");
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    GameObject* root = row.root.Get();
    if (!root) continue;
    root->SetActive(i < count);
    if (i >= count) continue;
    const scores::TopEntry& e = sender.Top()[i];
    codes_[i] = e.replay;
    SetText(row.rank, std::to_string(e.rank) + ".");
    SetText(row.name, e.name);  // cleaned by the reader; drawn as plain text
    SetText(row.score, DataManagerController::IntFormat(e.score));
    if (GameObject* w = row.watch.Get()) w->SetActive(!e.replay.empty());
  }
}

double TodaysBestController::SecondsUntilChange() const {
  const GameObject* m = menu.Get();
  if (!scene().services.scores || !(m && m->activeInHierarchy()))
    return std::numeric_limits<double>::infinity();
  return 0.25;
}

void TodaysBestController::WatchRow(size_t index) {
  if (index < codes_.size() && !codes_[index].empty()) watchAsked_ = codes_[index];
}

}  // namespace tp
