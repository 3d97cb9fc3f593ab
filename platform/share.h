// Sharing: the share sheet of the platform, the request the game hands it, and the pixels
// of a frame as it was drawn, read back by the backend that drew it.
//
// The game fills a request (a file, a subject, a text, a link and a result callback) and
// opens the sheet with it; the sheet answers each request once, with how it ended and the
// target the player chose. ShareSheet holds what every backend shares: the open requests in order
// (a request opened while an earlier one is still unanswered waits for it, and one line says so),
// the answers by request and the frame capture. Each sheet keeps the picture its own way: the
// sheets that write files do it through ShareSheet::WritePngFile (sharefiles.cpp, with
// OwnShareSheet's code), which the page never reaches.
//   RecordingShareSheet (runner, tests): shows nothing, keeps the picture in memory;
//     Answer() plays the player.
//   OwnShareSheet (desktop): a sheet the game draws itself (scene/SharePanel.cpp): save the
//     picture into the pictures folder, copy the text, or cancel; its backend gives the
//     folders and the clipboard (backends/sdl/SdlShare.h).
//   WebShareSheet (browser, backends/web/WebShare.h): the Web Share API, or a download; the
//     browser makes the PNG.
// A sheet that never answers holds nothing up: the game plays on beside it.
// Dependencies: the standard library and the engine's Bitmap; sharefiles.cpp: std::filesystem,
// C files and platform/png.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/callback.h"
#include "platform/render.h"
#include "platform/shared.h"

namespace tp {

enum class ShareResult : uint8_t { Unknown, Shared, NotShared };
std::string_view ShareResultName(ShareResult result);
std::optional<ShareResult> ParseShareResult(std::string_view name);

using ShareCallback = Callback<void(ShareResult result, const std::string& target)>;

// What the sheet is handed, filled in the order the game fills it.
struct ShareRequest {
  std::vector<std::string> files;  // paths
  std::string subject;
  std::string text;
  // The address the share points to (the round's replay link), for a sheet that takes a
  // link beside the text (the Web Share's url); empty: none. The text never changes for it.
  std::string link;
  ShareCallback callback;

  ShareRequest& AddFile(std::string path);
  ShareRequest& SetSubject(std::string s);
  ShareRequest& SetText(std::string t);
  ShareRequest& SetLink(std::string l);
  ShareRequest& SetCallback(ShareCallback c);
};

// The pixels of the frame under way once it has been drawn. The game asks; the backend that
// draws (the desktop's window, the page's canvas) fills every pending ask right after it has
// drawn a frame, with the view's pixels (RGBA, alpha opaque, rows top to bottom). A backend
// that draws no pixels (the headless one) fills them with an empty bitmap.
class FrameCapture {
 public:
  struct Frame {
    bool done = false;
    Bitmap pixels;
  };
  Shared<const Frame> Request();
  bool Wanted() const { return !pending_.empty(); }
  void Deliver(const Bitmap& pixels);

 private:
  std::vector<Shared<Frame>> pending_;
};

class ShareSheet {
 public:
  using LogSink = Callback<void(const std::string& line)>;
  explicit ShareSheet(LogSink log = {}) : log_(std::move(log)) {}
  virtual ~ShareSheet() = default;
  ShareSheet(const ShareSheet&) = delete;
  ShareSheet& operator=(const ShareSheet&) = delete;

  // Opens the sheet on the request: shown now, or once those before it are answered.
  void Open(ShareRequest request);
  // The request shown now (the oldest unanswered one), or null when the sheet is closed.
  const ShareRequest* Showing() const { return open_.empty() ? nullptr : &open_.front().request; }
  uint64_t ShowingId() const { return open_.empty() ? 0 : open_.front().id; }
  // Answers the request shown now (or only the one of that id): its callback gets the result
  // and the target unchanged, then the next waiting request is shown. False when none is.
  bool Answer(ShareResult result, const std::string& target, std::optional<uint64_t> id = {});
  // Closes the sheet without an answer, as the end of the app does (a restart of the game).
  void Forget();

  // The app's own cache folder, where the game's files go; empty when it has none.
  virtual std::string CacheFolder() const = 0;
  // The path of a file of that name in the cache folder.
  std::string CachePath(std::string_view name) const;
  // Takes the picture (not empty) as the PNG file of that path, replacing an earlier one;
  // false and one line when it could not. A request names the path only after this said yes.
  virtual bool WritePicture(const std::string& path, const Bitmap& picture) = 0;

  FrameCapture capture;

  // The game's own sheet when this is one (the panel that draws it asks), else null.
  virtual class OwnShareSheet* Own() { return nullptr; }

  // What a sheet that carries a share out by itself left with the player: the picture kept
  // (and where, when the sheet knows) and the text put on the clipboard. The game tells the
  // player in its own words; a share handed to another app keeps nothing here.
  struct Kept {
    bool picture = false;
    std::string where;
    bool text = false;
  };
  const Kept& LastKept() const { return kept_; }
  uint64_t KeptCount() const { return keptCount_; }
  // Called after each, inside the call that reported it.
  Callback<void()> onKept;

 protected:
  void Keep(Kept kept);
  // The request that is now shown; the backend shows it and later answers its id once.
  virtual void Present(uint64_t /*id*/, const ShareRequest& /*request*/) {}
  void Log(const std::string& line) const;
  // Writes the picture as a 24-bit RGB PNG (its alpha dropped) at path, making its folders;
  // false and one line when it could not (sharefiles.cpp).
  bool WritePngFile(const std::string& path, const Bitmap& picture) const;

 private:
  struct Entry {
    uint64_t id;
    ShareRequest request;
  };
  // Every request waits its turn, however many: each is one press the player made, and its
  // answer is owed to the Share event. A waiting one is its texts and its callback (the
  // picture is the one file in the cache), and a restart of the game lets them all go.
  std::vector<Entry> open_;  // the one shown first
  uint64_t nextId_ = 1;
  bool waitSaid_ = false;  // the line about a request that waits, once an unanswered sheet
  LogSink log_;
  Kept kept_;
  uint64_t keptCount_ = 0;
};

// The runner's and the tests' sheet: every request stays open until Answer. It writes no
// file: the picture is kept as handed over, with its path. (The page builds the runner too,
// so this sheet must bring no file code with it.)
class RecordingShareSheet : public ShareSheet {
 public:
  explicit RecordingShareSheet(std::string cacheFolder = "/cache", LogSink log = {})
      : ShareSheet(std::move(log)), cacheFolder_(std::move(cacheFolder)) {}
  std::string CacheFolder() const override { return cacheFolder_; }
  bool WritePicture(const std::string& path, const Bitmap& taken) override {
    picturePath = path;
    picture = taken;
    return true;
  }
  // How many requests were shown so far (a long run keeps no more than the count).
  uint64_t presented = 0;
  // The last picture taken, and its path.
  std::string picturePath;
  Bitmap picture;

 protected:
  void Present(uint64_t, const ShareRequest&) override { ++presented; }

 private:
  std::string cacheFolder_;
};

// A sheet of the game's own, drawn by the scene over the board: save the picture into the
// pictures folder (under a name that never replaces a file), copy the text, or cancel. The
// picture goes into the cache folder as a PNG file. Its code is in sharefiles.cpp.
class OwnShareSheet : public ShareSheet {
 public:
  using ShareSheet::ShareSheet;

  bool WritePicture(const std::string& path, const Bitmap& picture) override;

  // The three answers, for the request shown now (nothing when none is). Virtual so that the
  // panel's pointers to them name no code: a program that never makes this sheet (the page)
  // links none of its file code.
  // "Shared" to "pictures" once the picture is saved, kept with its path ("NotShared" and
  // one line when not);
  virtual void SavePicture();
  // "Shared" to "clipboard" once the text is there ("NotShared" and one line when not);
  virtual void CopyText();
  // "NotShared", no target.
  virtual void Cancel();
  // Where the picture was saved last, and how many saves there were (the panel shows the
  // path for a few seconds after each).
  const std::string& LastSaved() const { return lastSaved_; }
  uint64_t Saves() const { return saves_; }
  // Called whenever the request shown or the saves change: the game's panel follows the
  // sheet through it, in the same frame.
  Callback<void()> onChange;

  // The name of the n-th copy in a folder (from 1): "tumbleplink-score.png", then
  // "tumbleplink-score-2.png" and on; a save takes the first that is not there.
  static std::string PictureName(int n);

  OwnShareSheet* Own() override { return this; }

 protected:
  virtual std::string PicturesFolder() const = 0;
  virtual bool SetClipboard(const std::string& text) = 0;
  void Present(uint64_t, const ShareRequest&) override { Changed(); }
  void Changed() {
    if (onChange) onChange();
  }

 private:
  std::string lastSaved_;
  uint64_t saves_ = 0;
};

}  // namespace tp
