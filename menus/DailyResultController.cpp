/*
 * Fills and opens the result panel for one daily round and keeps its rank line current while it is
 * open. Show stores the round's code and date, which RankText checks against the score sender's
 * state. Update repeats that check, so an answer that arrives after the panel opened still
 * appears.
 */
#include "menus/DailyResultController.h"

#include "menus/CopyLinkRow.h"
#include "menus/NameEntryController.h"
#include "menus/Panel.h"

#include "platform/clip.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "progress/ScoreSender.h"

#include <limits>

namespace tp {

namespace {

void SetText(const ObjectRef& ref, std::string text) {
  if (auto* t = ref.Get<Text>()) t->text = std::move(text);
}

}  // namespace

void DailyResultController::Show(const Figures& f) {
  SetText(_score, DataManagerController::IntFormat(f.score));
  SetText(_best, f.best == 0 ? "-" : DataManagerController::IntFormat(f.best));
  SetText(_streak, std::to_string(f.streak));
  // A second attempt reads as the date followed by ", attempt 2"; a first one shows the date
  // alone.
  SetText(_day, f.attempt > 1 ? f.date + ", attempt " + std::to_string(f.attempt) : f.date);
  if (auto* row = copyLinkRow.Get<CopyLinkRow>()) row->ShowFor(f.code);
  // Both must be set before RankText reads them, or the line would be worked out for the round
  // shown before.
  code_ = f.code;
  date_ = f.date;
  SetText(_rank, RankText());
  panel::Open(root, group);
  // The first round waits for the player's name.
  auto* sender = scores.Get<ScoreSender>();
  auto* entry = nameEntry.Get<NameEntryController>();
  if (sender && entry && scene().services.scores && sender->NameAsked() && !entry->Shown())
    entry->Open(sender->OfferedName());
}

void DailyResultController::Hide() {
  panel::Close(root, group);
}

bool DailyResultController::Shown() const {
  return panel::Shown(root);
}

std::string DailyResultController::RankText() const {
  const auto* sender = scores.Get<ScoreSender>();
  if (!sender || !scene().services.scores || code_.empty()) return {};
  // A score still waiting hides any answer already held.
  if (sender->Waiting(code_)) return "Not sent yet";
  const scores::State state = sender->Load();
  // An answer for another date or with another status leaves the line empty.
  if (state.answer && state.answer->status == 200 && state.answer->date == date_)
    return scores::RankLine(state.answer->rank, state.answer->total);
  return {};
}

void DailyResultController::Update() {
  if (!Shown()) return;
  std::string line = RankText();
  if (auto* t = _rank.Get<Text>(); t && t->text != line) t->text = std::move(line);
}

double DailyResultController::SecondsUntilChange() const {
  if (!Shown() || !scene().services.scores) return std::numeric_limits<double>::infinity();
  // Asks for a look four times a second, as the sender's state is polled.
  return 0.25;
}

void DailyResultController::OnAnimationEvent(std::string_view name) {
  panel::ClipEvent(name, root);
}

}  // namespace tp
