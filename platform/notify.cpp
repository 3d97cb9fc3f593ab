// The notification record that every scheduler keeps; see notify.h.
#include "platform/notify.h"

#include <algorithm>

namespace tp {

std::string_view NotificationIconName(NotificationIcon icon) {
  switch (icon) {
    case NotificationIcon::Heart:
      return "heart";
  }
  return "heart";
}

NotifyScheduler::NotifyScheduler(WallClock clock, LogSink log)
    : clock_(std::move(clock)), log_(std::move(log)) {}

double NotifyScheduler::Now() const {
  return clock_ ? clock_() : SystemWallSeconds();
}

void NotifyScheduler::Log(const std::string& line) const {
  if (log_) log_(line);
}

void NotifyScheduler::ShowDue() {
  const double now = Now();
  // By due time, equal times in the order they were sent. An insertion sort: there are a
  // handful at most, and std::stable_sort's merging would be 3 KB of the page's code.
  for (size_t i = 1; i < pending_.size(); ++i)
    for (size_t j = i; j > 0 && pending_[j].dueAt < pending_[j - 1].dueAt; --j)
      std::swap(pending_[j], pending_[j - 1]);
  size_t due = 0;
  while (due < pending_.size() && !(pending_[due].dueAt > now)) ++due;
  for (size_t i = 0; i < due; ++i) shown_.push_back(std::move(pending_[i]));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(due));
}

void NotifyScheduler::CancelAll() {
  ShowDue();
  pending_.clear();
  Withdraw();
}

int NotifyScheduler::SendWithAppIcon(double delaySeconds, std::string_view title,
                                     std::string_view message, Color smallIconColor,
                                     NotificationIcon smallIcon) {
  ShowDue();
  Notification n{nextId_++,          Now() + std::max(0.0, delaySeconds),
                 std::string(title), std::string(message),
                 smallIconColor,     smallIcon};
  pending_.push_back(n);
  Schedule(n);
  return n.id;
}

std::vector<Notification> NotifyScheduler::Pending() {
  ShowDue();
  return pending_;
}

std::optional<double> NotifyScheduler::NextDueIn() {
  ShowDue();
  if (pending_.empty()) return std::nullopt;
  return pending_.front().dueAt - Now();
}

const std::vector<Notification>& NotifyScheduler::Shown() {
  ShowDue();
  return shown_;
}

}  // namespace tp
