// The share sheet's file part: the picture written as a PNG file, and the game's own sheet,
// which keeps it in the cache folder and saves copies into the pictures folder; see share.h.
// Only the sheets that write files reach this (the desktop's, the tests'); the page's sheet
// makes its PNG in the browser and never links std::filesystem, C files or the encoder.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/png.h"
#include "platform/share.h"

namespace tp {

namespace fs = std::filesystem;

bool ShareSheet::WritePngFile(const std::string& path, const Bitmap& picture) const {
  const std::vector<uint8_t> bytes = EncodePngRgb(picture);
  std::error_code ec;
  if (bytes.empty()) {
    ec = std::make_error_code(std::errc::invalid_argument);
  } else {
    const fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  }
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
// the C++ locale library into the programs.)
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

bool OwnShareSheet::WritePicture(const std::string& path, const Bitmap& picture) {
  return WritePngFile(path, picture);
}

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
  Keep({true, saved, false});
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
