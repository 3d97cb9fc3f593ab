/*
 * Shows the day's top list on a panel by polling a ScoreSender. Opening the panel asks for the
 * list, and while it is shown each Update compares what the sender holds with what the rows were
 * last built from, rebuilding them only on a difference. The replay codes kept from that rebuild
 * also answer the row presses, which leave a request for the owner to collect and clear.
 */
#include "menus/TodaysBestController.h"

#include <limits>

#include "menus/NameEntryController.h"
#include "menus/Panel.h"
#include "platform/font.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"

namespace tp {

namespace {

void SetText(const ObjectRef& ref, const std::string& text) {
  if (auto* t = ref.Get<Text>(); t && t->text != text) t->text = text;
}

}  // namespace

void TodaysBestController::Open() {
  auto* sender = scores.Get<ScoreSender>();
  if (!sender || !scene().services.scores || Shown()) return;
  if (today) sender->AskTop(today());
  // Without this, reopening on the same day with the same codes would count as already filled and
  // skip the rows.
  filled_ = false;
  Fill(*sender);
  panel::Open(root, group);
}

void TodaysBestController::Close() {
  panel::Close(root, group);
}

bool TodaysBestController::Shown() const {
  return panel::Shown(root);
}

void TodaysBestController::Update() {
  auto* sender = scores.Get<ScoreSender>();
  const bool on = sender && scene().services.scores;
  if (GameObject* b = button.Get(); b && b->activeSelf() != on) b->SetActive(on);
  if (!on || !Shown()) return;
  Fill(*sender);
  const std::string name = sender->Load().name;
  SetText(nameLine, "You: " + (name.empty() ? std::string("no name yet") : name));
}

void TodaysBestController::ChangeName() {
  auto* sender = scores.Get<ScoreSender>();
  auto* entry = nameEntry.Get<NameEntryController>();
  if (!sender || !entry) return;
  const std::string name = sender->Load().name;
  entry->Open(name.empty() ? sender->OfferedName() : name);
}

void TodaysBestController::Fill(const ScoreSender& sender) {
  const std::string day = today ? today() : std::string();
  // A list dated other than today counts as no list: its rows are hidden rather than shown under
  // the wrong date.
  const bool current = sender.TopDate() == day;
  const size_t count = current ? sender.Top().size() : 0;
  std::string line;
  // Rows win over a pending request, so a list already held for today stays up while a newer one
  // is on its way.
  if (count > 0)
    line.clear();
  else if (sender.TopAsked())
    line = "Loading…";
  else if (!current)
    line = "Could not reach the daily board";
  else
    line = "No rounds yet today";
  SetText(status, line);
  if (GameObject* st = status.Get(); st && st->activeSelf() == line.empty())
    st->SetActive(!line.empty());
  SetText(date, day);
  bool same = filled_ && shownDate_ == day && codes_.size() == count;
  // The size comparison above comes first: it keeps the index into codes_ in range.
  for (size_t i = 0; i < count && same; ++i) same = codes_[i] == sender.Top()[i].replay;
  if (same) return;
  filled_ = true;
  shownDate_ = day;
  codes_.assign(count, "");
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    GameObject* r = row.root.Get();
    if (!r) continue;
    r->SetActive(i < count);
    if (i >= count) continue;
    const scores::TopEntry& e = sender.Top()[i];
    codes_[i] = e.replay;
    SetText(row.rank, std::to_string(e.rank) + ".");
    SetText(row.name, e.name);  // cleaned by the reader; drawn as plain text
    // A long name is drawn smaller to keep within its column.
    if (auto* t = row.name.Get<Text>()) {
      const auto* box = row.name.Get<RectTransform>();
      const float room = box ? box->sizeDelta.x : 0;
      const float wide = Font::Default().Width(e.name, kNameSize);
      // A name 600 wide in a column of 400 gets 40 * 400 / 600, about 26.7. Without a box the room
      // is 0 and the name keeps its full size.
      t->fontSize = wide > room && room > 0 ? kNameSize * room / wide : kNameSize;
    }
    SetText(row.score, DataManagerController::IntFormat(e.score));
    // A row without a round to watch is shown but takes no press.
    if (GameObject* w = row.watch.Get()) w->SetActive(!e.replay.empty());
    if (auto* b = r->GetComponent<Button>()) b->interactable = !e.replay.empty();
  }
}

double TodaysBestController::SecondsUntilChange() const {
  if (!scene().services.scores || !Shown()) return std::numeric_limits<double>::infinity();
  // Nothing tells the panel that the list has arrived, so it looks again every quarter second
  // while shown.
  return 0.25;
}

void TodaysBestController::WatchRow(size_t index) {
  // A press past the list or on a row without a code leaves an earlier request standing.
  if (index < codes_.size() && !codes_[index].empty()) watchAsked_ = codes_[index];
}

}  // namespace tp
