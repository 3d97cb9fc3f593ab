// The share sheet's common part, the request, the frame capture and the game's own sheet;
// see share.h.
#include "platform/share.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tp {

namespace fs = std::filesystem;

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
ShareRequest& ShareRequest::SetCallback(ShareCallback c) {
  callback = std::move(c);
  return *this;
}

std::shared_ptr<const FrameCapture::Frame> FrameCapture::Request() {
  auto frame = std::make_shared<Frame>();
  pending_.push_back(frame);
  return frame;
}

void FrameCapture::Deliver(const Bitmap& pixels) {
  std::vector<std::shared_ptr<Frame>> pending;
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
    if (open_.size() > kMaxWaiting) return;
    open_.push_back({nextId_++, std::move(request)});
    return;
  }
  open_.push_back({nextId_++, std::move(request)});
  Present(open_.front().id, open_.front().request);
}

bool ShareSheet::Answer(ShareResult result, const std::string& target, std::optional<uint64_t> id) {
  if (open_.empty() || (id && *id != open_.front().id)) return false;
  const ShareCallback callback = std::move(open_.front().request.callback);
  open_.pop_front();
  waitSaid_ = false;
  if (callback) callback(result, target);
  if (!open_.empty()) Present(open_.front().id, open_.front().request);
  return true;
}

void ShareSheet::Forget() {
  open_.clear();
  waitSaid_ = false;
}

std::string ShareSheet::CachePath(std::string_view name) const {
  const std::string folder = CacheFolder();
  if (folder.empty()) return std::string(name);
  return (fs::path(folder) / fs::path(name)).string();
}

bool ShareSheet::WriteFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::error_code ec;
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  if (!ec) {
    errno = 0;
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
      const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
      if (std::fclose(out) == 0 && written) return true;
    }
    ec = std::error_code(errno ? errno : EIO, std::generic_category());
  }
  Log("share: could not write " + path + ": " + ec.message());
  return false;
}

namespace {

// Copies a file to a new one; false, with the error, when the copy cannot be made or the
// name is taken. (Plain C files: the library's copy goes through streams, which would bring
// the C++ locale library into the browser's download.)
bool CopyNew(const std::string& from, const std::string& to, std::error_code& ec) {
  errno = 0;
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = in ? std::fopen(to.c_str(), "wbx") : nullptr;
  bool ok = in && out;
  unsigned char buf[16384];
  for (size_t n; ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
    ok = std::fwrite(buf, 1, n, out) == n;
  ok = ok && !std::ferror(in);
  if (out && std::fclose(out) != 0) ok = false;
  if (in) std::fclose(in);
  if (!ok) {
    ec = std::error_code(errno ? errno : EIO, std::generic_category());
    if (out) std::remove(to.c_str());  // no half copy under the name
  }
  return ok;
}

}  // namespace

std::string OwnShareSheet::PictureName(int n) {
  return n <= 1 ? std::string("tumbleplink-score.png")
                : "tumbleplink-score-" + std::to_string(n) + ".png";
}

void OwnShareSheet::SavePicture() {
  const ShareRequest* r = Showing();
  if (!r) return;
  const std::string source = r->files.empty() ? std::string() : r->files.front();
  const fs::path folder(PicturesFolder());
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string saved;
  // copy_file without overwrite fails on a name that is there: try the next one.
  for (int n = 1; !ec && saved.empty() && n <= 10000; ++n) {
    const fs::path to = folder / PictureName(n);
    if (fs::exists(to, ec) || ec) continue;
    if (CopyNew(source, to.string(), ec)) saved = to.string();
    if (ec && fs::exists(to)) ec.clear();  // taken meanwhile
  }
  if (saved.empty()) {
    // A picture the cache could not take has had its line already.
    if (std::error_code missing; fs::exists(source, missing))
      Log("share: could not save the picture in " + folder.string() + ": " +
          (ec ? ec.message() : std::string("no free name")));
    Answer(ShareResult::NotShared, "pictures");
    Changed();
    return;
  }
  lastSaved_ = saved;
  ++saves_;
  Answer(ShareResult::Shared, "pictures");
  Changed();
}

void OwnShareSheet::CopyText() {
  const ShareRequest* r = Showing();
  if (!r) return;
  if (!SetClipboard(r->text)) {
    Log("share: could not put the text on the clipboard");
    Answer(ShareResult::NotShared, "clipboard");
  } else {
    Answer(ShareResult::Shared, "clipboard");
  }
  Changed();
}

void OwnShareSheet::Cancel() {
  Answer(ShareResult::NotShared, "");
  Changed();
}

}  // namespace tp
