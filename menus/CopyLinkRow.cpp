#include "menus/CopyLinkRow.h"

#include "menus/ReplayLink.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace tp {

namespace {
// What the line says (in the .cpp, where the page's font finds its letters).
constexpr const char* kCopied = "Replay link copied";
constexpr const char* kNotCopied = "Could not copy the link";
}  // namespace

bool CopyLinkRow::ShowFor(std::string code) {
  code_ = std::move(code);
  ++copies_;  // an answer still to come belongs to an earlier showing
  ShowButton();
  const bool shown = !ReplayLink(scene().services, code_).empty();
  gameObject().SetActive(shown);
  return shown;
}

void CopyLinkRow::Copy() {
  const uint64_t press = ++copies_;
  CopyReplayLink(scene(), code_, [alive = Weak<int>(alive_), self = this, press](bool copied) {
    if (alive.lock() && press == self->copies_) self->ShowCopied(copied);
  });
}

void CopyLinkRow::ShowCopied(bool copied) {
  GameObject* line = notice.Get();
  if (!line) return;
  if (auto* t = line->GetComponent<Text>()) t->text = copied ? kCopied : kNotCopied;
  line->SetActive(true);
  if (GameObject* b = button.Get()) b->SetActive(false);
  const uint64_t shown = ++notices_;
  auto hide = [](CopyLinkRow* self, uint64_t n) -> Routine {
    co_await WaitForSecondsRealtime{kNoticeSeconds};
    // A later line keeps the row for its own time.
    if (n == self->notices_) self->ShowButton();
  };
  scene().routines().Start(gameObject().Ref(), hide(this, shown), /*ambient=*/true);
}

void CopyLinkRow::ShowButton() {
  ++notices_;  // a line's time still running hides nothing now
  if (GameObject* line = notice.Get()) line->SetActive(false);
  if (GameObject* b = button.Get()) b->SetActive(true);
}

}  // namespace tp
