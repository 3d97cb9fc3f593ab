// The share sheet's common part, the request and the frame capture; see share.h. Nothing
// here touches a file: the page links this part (the file writes are in sharefiles.cpp).
#include "platform/share.h"

namespace tp {

std::string_view ShareResultName(ShareResult result) {
  switch (result) {
    case ShareResult::Shared:
      return "Shared";
    case ShareResult::NotShared:
      return "NotShared";
    case ShareResult::Unknown:
      break;
  }
  return "Unknown";
}

// Goes through ShareResultName, so the two directions cannot drift apart. The match is exact:
// "Unknown" parses to a value, while "shared" gives nullopt.
std::optional<ShareResult> ParseShareResult(std::string_view name) {
  for (ShareResult r : {ShareResult::Unknown, ShareResult::Shared, ShareResult::NotShared})
    if (ShareResultName(r) == name) return r;
  return std::nullopt;
}

ShareRequest& ShareRequest::AddFile(std::string path) {
  files.push_back(std::move(path));
  return *this;
}
ShareRequest& ShareRequest::SetSubject(std::string s) {
  subject = std::move(s);
  return *this;
}
ShareRequest& ShareRequest::SetText(std::string t) {
  text = std::move(t);
  return *this;
}
ShareRequest& ShareRequest::SetLink(std::string l) {
  link = std::move(l);
  return *this;
}
ShareRequest& ShareRequest::SetCallback(ShareCallback c) {
  callback = std::move(c);
  return *this;
}

Shared<const FrameCapture::Frame> FrameCapture::Request() {
  auto frame = MakeShared<Frame>();
  pending_.push_back(frame);
  return frame;
}

// Each waiting frame gets its own copy of the pixels, set before done, so a holder that sees done
// finds them in place.
void FrameCapture::Deliver(const Bitmap& pixels) {
  std::vector<Shared<Frame>> pending;
  pending.swap(pending_);
  for (auto& f : pending) {
    f->pixels = pixels;
    f->done = true;
  }
}

void ShareSheet::Log(const std::string& line) const {
  if (log_) log_(line);
}

void ShareSheet::Open(ShareRequest request) {
  if (!open_.empty()) {
    // The sheet shown has not answered; the game plays on, and the new request waits.
    if (!waitSaid_) Log("share: the share sheet has not answered yet; a new request waits for it");
    waitSaid_ = true;
    open_.push_back({nextId_++, std::move(request)});
    return;
  }
  // Queued before Present, because a backend's Present may ask Showing or ShowingId, which read
  // the front entry.
  open_.push_back({nextId_++, std::move(request)});
  Present(open_.front().id, open_.front().request);
}

bool ShareSheet::Answer(ShareResult result, const std::string& target, std::optional<uint64_t> id) {
  // A given id must match the request shown, so a late answer to an earlier one changes nothing.
  if (open_.empty() || (id && *id != open_.front().id)) return false;
  // Moved out first, since the erase below destroys the entry that holds it.
  const ShareCallback callback = std::move(open_.front().request.callback);
  open_.erase(open_.begin());
  waitSaid_ = false;
  if (callback) callback(result, target);
  if (!open_.empty()) Present(open_.front().id, open_.front().request);
  return true;
}

// The record and the count change before onKept runs, so its handler reads the new values.
void ShareSheet::Keep(Kept kept) {
  kept_ = std::move(kept);
  ++keptCount_;
  if (onKept) onKept();
}

// The callbacks are dropped uncalled. nextId_ goes on counting, so an old id matches no later
// request.
void ShareSheet::Forget() {
  open_.clear();
  waitSaid_ = false;
}

// "/cache" and "a.png" give "/cache/a.png"; without a cache folder the bare name comes back.
std::string ShareSheet::CachePath(std::string_view name) const {
  std::string path = CacheFolder();
  if (path.empty()) return std::string(name);
  if (path.back() != '/') path += '/';
  return path += name;
}

}  // namespace tp
