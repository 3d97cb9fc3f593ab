// Score sharing: the request the share button makes (the picture, the subject, the text with
// the score display's text), the sheet's answers reaching analytics unchanged, the runner's
// share line and state key, the cache path, the runner's sheet keeping the picture in memory,
// the desktop's own sheet (save the picture, copy the text, cancel), folders that cannot be
// written, a sheet that never answers, and the picture against the frame the desktop's
// renderer drew when the button was pressed.
#include "platform/share.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sim/Script.h"
#include "platform/config.h"
#include "platform/png.h"
#include "platform/prefs.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "tests/game_fixture.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "stb_image.h"
#pragma GCC diagnostic pop

#ifdef TP_HAVE_SDL
#include "backends/headless/Headless.h"
#include "backends/sdl/SdlRenderer.h"
#include "backends/sdl/SdlShare.h"
#endif

namespace tp {
namespace {

namespace fs = std::filesystem;
using testing::GameTest;

constexpr const char* kLink = "https://example.com/tumbleplink";

// Every configuration value, well formed, each one easy to find in any text.
AppConfig FullConfig() {
  AppConfig c;
  c.Set(ConfigKey::AnalyticsKey, "0123456789abcdef0123456789abcdef");
  c.Set(ConfigKey::AttributionKey, "AbCdEfGhIjKlMnOpQrStUv");
  c.Set(ConfigKey::AttributionCallback, "AttributionReceiverObject");
  c.Set(ConfigKey::AdAppKey, "9f8e7d6c");
  c.Set(ConfigKey::StoreId, "com.example.tumbleplinkstore");
  c.Set(ConfigKey::ShareLink, kLink);
  c.Set(ConfigKey::ScoreServer, "https://scores.example.com");
  return c;
}

bool Holds(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// The sharing's own lines among a log's (the other services write theirs there too).
size_t ShareLines(const std::vector<std::string>& log) {
  return static_cast<size_t>(std::count_if(
      log.begin(), log.end(), [](const std::string& l) { return l.rfind("share:", 0) == 0; }));
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tp-share-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // A path that cannot be a folder: it lies under a plain file (fails for root too).
  fs::path Unwritable() const {
    std::ofstream(path_ / "plain-file") << "x";
    return path_ / "plain-file" / "sub";
  }

 private:
  fs::path path_;
};

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The desktop's own sheet with the folders and the clipboard of a test.
class TestOwnSheet : public OwnShareSheet {
 public:
  TestOwnSheet(fs::path cache, fs::path pictures, std::vector<std::string>* log)
      : OwnShareSheet([log](const std::string& l) { log->push_back(l); }),
        cache_(std::move(cache)),
        pictures_(std::move(pictures)) {}
  std::string CacheFolder() const override { return cache_.string(); }
  std::string clipboard;
  bool clipboardWorks = true;

 protected:
  std::string PicturesFolder() const override { return pictures_.string(); }
  bool SetClipboard(const std::string& text) override {
    if (clipboardWorks) clipboard = text;
    return clipboardWorks;
  }

 private:
  fs::path cache_, pictures_;
};

// A picture of a few distinct pixels, as a backend that draws would hand it over.
Bitmap Pattern(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &b.pixels[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x * 7);
      p[1] = static_cast<uint8_t>(y * 13);
      p[2] = static_cast<uint8_t>(x ^ y);
      p[3] = 255;
    }
  return b;
}

// A frame hook that steps the game and, when it asks, hands the sheet `picture` as it is at
// that frame, as a drawing backend would.
ScriptRunner::FrameHook HandOver(ShareSheet& sheet, const Bitmap& picture) {
  return [&sheet, &picture](Game& g) {
    g.Tick(1.f / 60.f);
    if (sheet.capture.Wanted()) sheet.capture.Deliver(picture);
  };
}

// The game on the runner with a sheet of the test's and the config above; frames drawn by
// a backend that hands over `picture` (empty: the headless backend's none).
class ShareTest : public GameTest {
 protected:
  void Begin(std::initializer_list<std::string> lines, ShareSheet* sheet = nullptr) {
    if (sheet) runner.UseShareSheet(sheet);
    Run(lines);
    Services& s = runner.game()->scene().services;
    s.config = &config;
    s.log = [this](const std::string& l) { log.push_back(l); };
  }
  ShareSheet& Sheet() { return runner.shareSheet(); }
  std::vector<std::string> ShareEvents() {
    std::vector<std::string> out;
    for (const std::string& e : Events())
      if (e.rfind("analytics:Share", 0) == 0) out.push_back(e);
    return out;
  }
  AppConfig config = FullConfig();
  std::vector<std::string> log;
};

TEST_F(ShareTest, TheTextHoldsTheScoreDisplayExactlyWithTheLink) {
  struct Case {
    int score;
    const char* shown;
  } cases[] = {{0, "0"}, {1234, "1 234"}, {1234567, "1 234 567"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    MemoryPreferenceStore store;
    std::ostringstream sink;
    ScriptRunner r(store, 1, sink);
    ASSERT_TRUE(
        testing::RunAll(r, {"pref currentLevelData \"0;|1;|2;|3;|4;|\"", "pref currentBallValue 1",
                            "pref count " + std::to_string(c.score), "start", "settle"}));
    r.game()->scene().services.config = &config;
    ASSERT_TRUE(testing::RunAll(r, {"tap ClickShare", "settle"}));
    const ShareRequest* req = r.shareSheet().Showing();
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->text, std::string("I scored ") + c.shown + " points in Tumbleplink! " + kLink);
    EXPECT_EQ(req->subject, "Tumbleplink");
    EXPECT_TRUE(req->files.empty()) << "the runner draws no picture to send";
  }
}

TEST_F(ShareTest, WithoutALinkTheTextEndsAfterTheBoast) {
  Begin({"start", "settle"});
  config.Set(ConfigKey::ShareLink, std::nullopt);
  Run({"tap ClickShare", "settle"});
  ASSERT_NE(Sheet().Showing(), nullptr);
  EXPECT_EQ(Sheet().Showing()->text, "I scored 0 points in Tumbleplink! ");
}

TEST_F(ShareTest, TheLossPanelSharesTheSameWay) {
  // Every column full and no bottom ball equal to the shooter's: the round is lost.
  Begin(
      {"pref currentLevelData \"0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;"
       "1;|\"",
       "pref currentBallValue 4", "pref count 1234", "start", "settle"});
  ASSERT_TRUE(Board().LossPanelShown());
  Run({"tap ClickShare", "settle"});
  ASSERT_NE(Sheet().Showing(), nullptr);
  EXPECT_EQ(Sheet().Showing()->text, std::string("I scored 1 234 points in Tumbleplink! ") + kLink);
}

TEST_F(ShareTest, EachAnswerReachesTheShareEventUnchanged) {
  struct Case {
    const char* line;
    const char* event;
  } cases[] = {
      {"share result Shared pictures", "analytics:Share:Shared:pictures"},
      {"share result NotShared \"\"", "analytics:Share:NotShared:"},
      {"share result Unknown com.example.mail", "analytics:Share:Unknown:com.example.mail"},
      {"share result Shared \"a target: with spaces\"",
       "analytics:Share:Shared:a target: with spaces"},
  };
  Begin({"start", "settle"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Run({"tap ClickShare", "settle"});
    EXPECT_TRUE(ShareEvents().empty()) << "sent before the sheet answered";
    Run({c.line});
    EXPECT_EQ(ShareEvents(), std::vector<std::string>{c.event});
    EXPECT_EQ(Sheet().Showing(), nullptr);
  }
}

TEST_F(ShareTest, TheRunnerShowsTheOpenSheetAndRefusesAnAnswerWithoutOne) {
  Begin({"start", "settle"});
  EXPECT_FALSE(runner.RunLine("share result Shared pictures"));
  EXPECT_EQ(runner.Error(), "no share sheet is open");
  EXPECT_TRUE(Holds(runner.StateJson(), "\"shareSheet\":null"));
  Run({"tap ClickShare", "settle"});
  // The request's link is the round's replay link, beside the text that stays as it was.
  const std::string code = Board().ReplayCode();
  ASSERT_FALSE(code.empty());
  EXPECT_TRUE(Holds(runner.StateJson(),
                    std::string("\"shareSheet\":{\"subject\":\"Tumbleplink\",\"text\":\"I scored "
                                "0 points in Tumbleplink! ") +
                        kLink + "\",\"file\":null,\"link\":\"" + kLink + "?replay=" + code +
                        "\"}"));
  for (const char* bad : {"share result Maybe x", "share answer Shared x", "share result Shared"})
    EXPECT_FALSE(runner.RunLine(bad)) << bad;
  // A restart of the app takes its sheet away.
  Run({"reload"});
  EXPECT_EQ(Sheet().Showing(), nullptr);
  EXPECT_FALSE(runner.RunLine("share result Shared x"));
}

TEST_F(ShareTest, ASheetThatNeverAnswersLeavesTheGamePlayingWithOneLine) {
  std::vector<std::string> sheetLog;
  RecordingShareSheet sheet("/cache", [&](const std::string& l) { sheetLog.push_back(l); });
  Begin({"pref currentLevelData \"0;|1;|2;|3;|4;|\"", "pref currentBallValue 0", "start", "settle"},
        &sheet);
  Run({"tap ClickShare", "settle"});
  ASSERT_NE(Sheet().Showing(), nullptr);
  // The board plays on beside the open sheet.
  Run({"shoot 4", "settle"});
  EXPECT_EQ(Cols()[4], (std::vector<int>{4, 0}));
  // Two more presses: each waits behind the first, and one line says so.
  Run({"tap ClickShare", "settle", "tap ClickShare", "settle", "shoot 2", "settle"});
  EXPECT_EQ(ShareLines(sheetLog), 1u);
  EXPECT_EQ(sheet.presented, 1u);
  // Answered, the waiting ones are shown in turn, each answer to its own request.
  Run({"share result Shared a", "share result NotShared b", "share result Unknown c"});
  EXPECT_EQ(sheet.presented, 3u);
  EXPECT_EQ(ShareEvents(),
            (std::vector<std::string>{"analytics:Share:Shared:a", "analytics:Share:NotShared:b",
                                      "analytics:Share:Unknown:c"}));
  EXPECT_EQ(ShareLines(log), 0u);
}

TEST_F(ShareTest, ElevenPressesBehindAnUnansweredSheetEachGetTheirTurn) {
  RecordingShareSheet sheet;
  Begin({"start", "settle"}, &sheet);
  for (int i = 0; i < 12; ++i) Run({"tap ClickShare", "settle"});
  EXPECT_EQ(sheet.presented, 1u);
  std::vector<std::string> expected;
  for (int i = 0; i < 12; ++i) {
    Run({"share result Shared t" + std::to_string(i)});
    expected.push_back("analytics:Share:Shared:t" + std::to_string(i));
  }
  EXPECT_EQ(ShareEvents(), expected) << "not one press dropped";
  EXPECT_EQ(Sheet().Showing(), nullptr);
  EXPECT_FALSE(runner.RunLine("share result Shared late"));
}

// A sheet that carries the share out itself, as the page's download and clipboard do.
class KeepingSheet : public RecordingShareSheet {
 public:
  void Kept(bool picture, bool text) { Keep({picture, "", text}); }
};

// What the sheet kept is told on screen for a few seconds, in the game's words: the page
// says its download and its clipboard as the desktop's sheet says its save.
TEST_F(ShareTest, WhatASheetKeptByItselfIsToldOnScreenForAFewSeconds) {
  struct Case {
    bool picture, text;
    const char* words;
  } cases[] = {
      {true, true, "Picture saved, text copied"},
      {true, false, "Picture saved"},
      {false, true, "Text copied"},
  };
  KeepingSheet sheet;
  Begin({"start", "settle"}, &sheet);
  auto notice = [&]() -> std::string {
    const GameObject* o = runner.game()->scene().Find("SharePictureSaved");
    return o ? o->GetComponent<Text>()->text : "<none shown>";
  };
  EXPECT_EQ(notice(), "<none shown>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    Run({"tap ClickShare", "settle", "share result Shared download"});
    sheet.Kept(c.picture, c.text);
    EXPECT_EQ(notice(), c.words) << "told at once";
    Run({"step 3.5"});
    EXPECT_EQ(notice(), c.words);
    Run({"step 1"});
    EXPECT_EQ(notice(), "<none shown>") << "gone after a few seconds";
  }
  // A second one while the first shows stays its own full time.
  sheet.Kept(true, false);
  Run({"step 3"});
  sheet.Kept(false, true);
  Run({"step 2"});
  EXPECT_EQ(notice(), "Text copied");
  Run({"step 2.5"});
  EXPECT_EQ(notice(), "<none shown>");
  // A sheet that kept nothing says nothing.
  sheet.Kept(false, false);
  EXPECT_EQ(notice(), "<none shown>");
}

TEST(ShareSheetTest, AnAnswerForAnotherRequestIsDropped) {
  RecordingShareSheet sheet;
  std::vector<std::string> got;
  auto request = [&](const char* name) {
    ShareRequest r;
    r.SetText(name).SetCallback([&got, name](ShareResult res, const std::string& t) {
      got.push_back(std::string(name) + ":" + std::string(ShareResultName(res)) + ":" + t);
    });
    return r;
  };
  sheet.Open(request("first"));
  const uint64_t first = sheet.ShowingId();
  sheet.Open(request("second"));
  EXPECT_FALSE(sheet.Answer(ShareResult::Shared, "x", first + 1));  // the second is not shown
  EXPECT_TRUE(sheet.Answer(ShareResult::Shared, "x", first));
  EXPECT_FALSE(sheet.Answer(ShareResult::Shared, "late", first));  // a late second answer
  EXPECT_TRUE(sheet.Answer(ShareResult::NotShared, "y"));
  EXPECT_EQ(got, (std::vector<std::string>{"first:Shared:x", "second:NotShared:y"}));
}

TEST(ShareSheetTest, EveryRequestOpenedWhileOthersWaitIsKeptAndAnsweredInTurn) {
  RecordingShareSheet sheet;
  std::vector<int> answered;
  constexpr int kPresses = 12;  // the one shown and eleven behind it
  for (int i = 0; i < kPresses; ++i) {
    ShareRequest r;
    r.SetText(std::to_string(i)).SetCallback([&answered, i](ShareResult, const std::string&) {
      answered.push_back(i);
    });
    sheet.Open(std::move(r));
  }
  EXPECT_EQ(sheet.presented, 1u);
  for (int i = 0; i < kPresses; ++i) {
    ASSERT_NE(sheet.Showing(), nullptr) << i;
    EXPECT_EQ(sheet.Showing()->text, std::to_string(i));
    EXPECT_TRUE(sheet.Answer(ShareResult::NotShared, ""));
  }
  EXPECT_EQ(sheet.Showing(), nullptr);
  std::vector<int> expected(kPresses);
  for (int i = 0; i < kPresses; ++i) expected[static_cast<size_t>(i)] = i;
  EXPECT_EQ(answered, expected);
  EXPECT_EQ(sheet.presented, static_cast<uint64_t>(kPresses));
}

TEST(ShareSheetTest, TheCachePathIsTheFolderAndTheName) {
  struct Case {
    const char* folder;
    const char* path;
  } cases[] = {{"/cache", "/cache/shared.png"},
               {"/home/me/.cache/tumbleplink/", "/home/me/.cache/tumbleplink/shared.png"},
               {"relative", "relative/shared.png"},
               {"", "shared.png"}};
  for (const Case& c : cases) {
    RecordingShareSheet sheet(c.folder);
    EXPECT_EQ(sheet.CachePath("shared.png"), c.path) << c.folder;
  }
}

// The runner's sheet keeps the picture of each share in memory, as handed over, and writes
// no file (the page links it too).
TEST(ShareSheetTest, TheRecordingSheetKeepsEachPictureAndWritesNoFile) {
  TempDir dir;
  const fs::path cache = dir.path() / "cache";
  RecordingShareSheet sheet(cache.string());
  Bitmap picture = Pattern(54, 96);
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner r(prefs, 1, out, HandOver(sheet, picture));
  r.UseShareSheet(&sheet);
  ASSERT_TRUE(testing::RunAll(r, {"start", "settle", "tap ClickShare", "settle"}));
  const std::string path = (cache / "shared.png").string();
  ASSERT_NE(sheet.Showing(), nullptr);
  EXPECT_EQ(sheet.Showing()->files, std::vector<std::string>{path});
  EXPECT_EQ(sheet.picturePath, path);
  EXPECT_EQ(sheet.picture.width, picture.width);
  EXPECT_EQ(sheet.picture.height, picture.height);
  EXPECT_TRUE(sheet.picture.pixels == picture.pixels);
  EXPECT_FALSE(fs::exists(cache));
  // A frame without pixels: the kept picture is another moment's and stays out.
  picture = Bitmap{};
  ASSERT_TRUE(testing::RunAll(r, {"share result Shared x", "tap ClickShare", "settle"}));
  ASSERT_NE(sheet.Showing(), nullptr);
  EXPECT_TRUE(sheet.Showing()->files.empty());
}

// The game's own sheet, with pictures handed over by the frame hook as a drawing backend
// would.
class OwnSheetTest : public ::testing::Test {
 protected:
  OwnSheetTest()
      : sheet(dir.path() / "cache", dir.path() / "pictures", &log),
        runner(prefs, 1, out, HandOver(sheet, picture)) {
    runner.UseShareSheet(&sheet);
  }
  void Run(std::initializer_list<std::string> lines) {
    for (const std::string& l : lines)
      ASSERT_TRUE(runner.RunLine(l)) << l << ": " << runner.Error();
  }
  void Start() {
    Run({"pref currentLevelData \"0;|1;|2;|3;|4;|\"", "pref currentBallValue 0", "start"});
    Services& s = runner.game()->scene().services;
    s.config = &config;
    s.log = [this](const std::string& l) { log.push_back(l); };
    Run({"settle"});
  }
  bool Shown(const char* name) { return runner.game()->scene().Find(name) != nullptr; }
  std::string TextOf(const char* name) {
    const GameObject* o = runner.game()->scene().Find(name);
    return o && o->GetComponent<Text>() ? o->GetComponent<Text>()->text : std::string();
  }
  std::vector<std::string> ShareEvents() {
    std::vector<std::string> out;
    for (const std::string& e : runner.game()->calls().Take())
      if (e.rfind("analytics:Share", 0) == 0) out.push_back(e);
    return out;
  }

  TempDir dir;
  std::vector<std::string> log;
  AppConfig config = FullConfig();
  TestOwnSheet sheet;
  Bitmap picture = Pattern(54, 96);
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner runner;
};

TEST_F(OwnSheetTest, TheCachedPictureIsTheFrameHandedOverAs24BitRgb) {
  Start();
  Run({"tap ClickShare", "settle"});
  const fs::path cached = dir.path() / "cache" / "shared.png";
  ASSERT_NE(sheet.Showing(), nullptr);
  EXPECT_EQ(sheet.Showing()->files, std::vector<std::string>{cached.string()});
  const std::vector<uint8_t> png = ReadBytes(cached);
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png[24], 8) << "bit depth";
  EXPECT_EQ(png[25], 2) << "colour type: RGB, no alpha";
  int w = 0, h = 0, n = 0;
  stbi_uc* rgb = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(w, picture.width);
  EXPECT_EQ(h, picture.height);
  EXPECT_EQ(n, 3);
  int wrong = 0;
  for (int i = 0; i < w * h; ++i)
    for (int k = 0; k < 3; ++k) wrong += rgb[i * 3 + k] != picture.pixels[i * 4 + k];
  stbi_image_free(rgb);
  EXPECT_EQ(wrong, 0);
  // Every share replaces the file.
  Run({"tap CancelShare", "settle"});
  picture = Pattern(30, 20);
  Run({"tap ClickShare", "settle"});
  EXPECT_EQ(ReadBytes(cached), EncodePngRgb(picture));
}

TEST_F(OwnSheetTest, SavingThePictureNeverOverwritesAndShowsThePathAWhile) {
  Start();
  fs::create_directories(dir.path() / "pictures");
  std::ofstream(dir.path() / "pictures" / "tumbleplink-score.png") << "a player's own file";
  Run({"tap ClickShare", "settle"});
  EXPECT_TRUE(Shown("ShareMenu"));
  EXPECT_EQ(TextOf("ShareText"), std::string("I scored 0 points in Tumbleplink! ") + kLink);
  Run({"tap SavePicture", "settle"});
  EXPECT_FALSE(Shown("ShareMenu"));
  EXPECT_EQ(ShareEvents(), std::vector<std::string>{"analytics:Share:Shared:pictures"});
  const fs::path second = dir.path() / "pictures" / "tumbleplink-score-2.png";
  EXPECT_EQ(ReadBytes(second), EncodePngRgb(picture));
  std::ifstream own(dir.path() / "pictures" / "tumbleplink-score.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(own), {}), "a player's own file");
  EXPECT_EQ(TextOf("SharePictureSaved"), "Picture saved: " + second.string());
  Run({"step 3"});
  EXPECT_TRUE(Shown("SharePictureSaved"));
  Run({"step 1.5"});
  EXPECT_FALSE(Shown("SharePictureSaved"));
  // A second save takes the next name.
  Run({"tap ClickShare", "settle", "tap SavePicture", "settle"});
  EXPECT_TRUE(fs::exists(dir.path() / "pictures" / "tumbleplink-score-3.png"));
  EXPECT_EQ(ShareLines(log), 0u);
}

TEST_F(OwnSheetTest, CopyTextAndCancelAnswerOnce) {
  Start();
  Run({"tap ClickShare", "settle", "tap CopyText", "settle"});
  EXPECT_EQ(sheet.clipboard, std::string("I scored 0 points in Tumbleplink! ") + kLink);
  EXPECT_EQ(ShareEvents(), std::vector<std::string>{"analytics:Share:Shared:clipboard"});
  Run({"tap ClickShare", "settle", "tap CancelShare", "settle"});
  EXPECT_EQ(ShareEvents(), std::vector<std::string>{"analytics:Share:NotShared:"});
  EXPECT_FALSE(Shown("ShareMenu"));
  EXPECT_FALSE(Shown("SharePictureSaved"));
  // The closed panel takes no press, and the board takes shots again.
  EXPECT_FALSE(runner.RunLine("tap SavePicture"));
  Run({"shoot 4", "settle"});
  EXPECT_EQ(runner.game()->board()->balls[4].size(), 2u);
}

TEST_F(OwnSheetTest, TheBackKeyClosesTheSheetAndNotTheGame) {
  Start();
  Run({"tap ClickShare", "settle", "back", "settle"});
  EXPECT_EQ(ShareEvents(), std::vector<std::string>{"analytics:Share:NotShared:"});
  EXPECT_FALSE(Shown("ShareMenu"));
  EXPECT_FALSE(Shown("PauseMenu")) << "the back key went to the sheet only";
  Run({"back"});
  EXPECT_TRUE(Shown("PauseMenu")) << "with the sheet gone, back pauses as before";
}

TEST_F(OwnSheetTest, AShareWithoutAPictureOfItsOwnNeverSendsTheLastOne) {
  Start();
  Run({"tap ClickShare", "settle"});
  ASSERT_NE(sheet.Showing(), nullptr);
  ASSERT_EQ(sheet.Showing()->files.size(), 1u);
  Run({"tap CancelShare", "settle"});
  // The next frame comes without pixels (a read-back that failed): the earlier picture stays
  // in the cache but must not go out as this one.
  picture = Bitmap{};
  Run({"tap ClickShare", "settle"});
  ASSERT_NE(sheet.Showing(), nullptr);
  EXPECT_TRUE(sheet.Showing()->files.empty());
  ShareEvents();
  Run({"tap SavePicture", "settle"});
  EXPECT_EQ(ShareEvents(), std::vector<std::string>{"analytics:Share:NotShared:pictures"});
  EXPECT_FALSE(fs::exists(dir.path() / "pictures" / OwnShareSheet::PictureName(1)));
}

TEST_F(OwnSheetTest, FoldersThatCannotBeWrittenLeaveTheGamePlayingWithOneLineEach) {
  struct Case {
    bool cacheFails;
    const char* answer;
    const char* event;
  } cases[] = {
      {true, "tap CancelShare", "analytics:Share:NotShared:"},
      // The picture the cache did not take cannot be saved either: its one line said so.
      {true, "tap SavePicture", "analytics:Share:NotShared:pictures"},
      {false, "tap SavePicture", "analytics:Share:NotShared:pictures"},
      {false, "tap CopyText", "analytics:Share:NotShared:clipboard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TempDir here;
    std::vector<std::string> lines;
    const fs::path bad = here.Unwritable();
    TestOwnSheet broken(c.cacheFails ? bad : here.path() / "cache",
                        c.cacheFails ? here.path() / "pictures" : bad, &lines);
    broken.clipboardWorks = false;
    MemoryPreferenceStore store;
    std::ostringstream sink;
    ScriptRunner r(store, 1, sink, HandOver(broken, picture));
    r.UseShareSheet(&broken);
    ASSERT_TRUE(testing::RunAll(r, {"pref currentLevelData \"0;|1;|2;|3;|4;|\"",
                                    "pref currentBallValue 0", "start", "settle"}));
    r.game()->scene().services.config = &config;
    ASSERT_TRUE(testing::RunAll(r, {"tap ClickShare", "settle"}));
    ASSERT_NE(broken.Showing(), nullptr) << "the sheet opens all the same";
    ASSERT_TRUE(testing::RunAll(r, {c.answer, "settle", "shoot 4", "settle"}));
    EXPECT_EQ(r.game()->board()->balls[4].size(), 2u);
    EXPECT_EQ(ShareLines(lines), 1u);
    EXPECT_EQ(lines.size(), 1u);
    std::vector<std::string> events = r.game()->calls().Take();
    EXPECT_EQ(std::count(events.begin(), events.end(), c.event), 1);
    for (const std::string& l : lines)
      for (const ConfigValueInfo& v : ConfigValues())
        EXPECT_FALSE(Holds(l, *config.Get(v.key))) << l;
  }
}

#ifdef TP_HAVE_SDL
// The desktop's renderer draws every frame offscreen, as the window's loop does, and hands
// over the frame the game asks for right after drawing it.
TEST(SharePictureTest, IsTheFrameInWhichTheButtonWasPressed) {
  constexpr int kW = 270, kH = 480;
  SdlHeadless sdl(kW, kH, SdlHeadless::Kind::Software);
  ASSERT_TRUE(sdl.Ok());
  TempDir dir;
  std::vector<std::string> log;
  TestOwnSheet sheet(dir.path() / "cache", dir.path() / "pictures", &log);
  AppConfig config = FullConfig();
  MemoryPreferenceStore prefs;
  prefs.SetString("currentLevelData", "0;|1;|2;|3;|4;|");
  prefs.SetInt("count", 1234);
  Game game(prefs, 3);
  HeadlessBackend view(game.scene(), kW, kH);  // the screen's size and the camera only
  game.scene().services.share = &sheet;
  game.scene().services.config = &config;
  game.scene().services.log = [&](const std::string& l) { log.push_back(l); };
  game.Start();

  std::vector<Bitmap> drawn;  // every frame as drawn, read back on its own
  DrawList list;
  const auto frame = [&] {
    game.Tick(1.f / 60.f);
    game.Draw(list);
    sdl.target().Bind();
    sdl.drawer().Draw(list, game.scene().sprites(), SDL_Rect{0, 0, kW, kH});
    Bitmap now;
    ASSERT_TRUE(sdl.drawer().ReadPixels(now));
    drawn.push_back(std::move(now));
    DeliverDrawnFrame(sdl.drawer(), sheet.capture, nullptr);
    sdl.target().Unbind();
  };
  for (int i = 0; i < 30 || (i < 600 && !game.Settled()); ++i) frame();
  const GameObject* button = game.scene().Find("ShareButton");
  ASSERT_NE(button, nullptr);
  const Vec2 at = button->GetComponent<RectTransform>()->ScreenRect().Center();
  game.scene().PointerDown(at);
  frame();
  game.scene().PointerUp(at);
  frame();  // the press ends here: the button's click
  const size_t pressed = drawn.size() - 1;
  for (int i = 0; i < 60; ++i) frame();
  ASSERT_NE(sheet.Showing(), nullptr);
  ASSERT_TRUE(game.scene().Find("ShareMenu")) << "the sheet is drawn over later frames";

  const std::vector<uint8_t> png = ReadBytes(dir.path() / "cache" / "shared.png");
  int w = 0, h = 0, n = 0;
  stbi_uc* rgb = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  ASSERT_EQ(w, kW);
  ASSERT_EQ(h, kH);
  EXPECT_EQ(n, 3);
  const auto differing = [&](const Bitmap& b) {
    int d = 0;
    for (int i = 0; i < w * h; ++i)
      for (int k = 0; k < 3; ++k) d += rgb[i * 3 + k] != b.pixels[static_cast<size_t>(i) * 4 + k];
    return d;
  };
  EXPECT_EQ(differing(drawn[pressed]), 0);
  // The next frame already shows the sheet over the board: a picture taken a frame late
  // would show it too.
  EXPECT_GT(differing(drawn[pressed + 1]), w * h) << "the frame after the press";
  stbi_image_free(rgb);

  // No configuration value is in the picture's bytes, only the link is in the text, and no
  // key nor the link is in any line (the callback object's name is a scene object's, which
  // the attribution client's own line may name).
  const std::string bytes(png.begin(), png.end());
  for (const ConfigValueInfo& v : ConfigValues()) {
    const std::string value = *config.Get(v.key);
    EXPECT_FALSE(Holds(bytes, value)) << v.field;
    EXPECT_EQ(Holds(sheet.Showing()->text, value), v.key == ConfigKey::ShareLink) << v.field;
    if (v.key == ConfigKey::AttributionCallback) continue;
    for (const std::string& l : log) EXPECT_FALSE(Holds(l, value)) << l;
  }
}

TEST(DesktopFoldersTest, CacheAndPicturesFollowTheXdgRules) {
  TempDir dir;
  const std::string home = (dir.path() / "home").string();
  struct Case {
    const char* xdgCache;
    const char* xdgConfig;
    const char* dirsText;  // null: no user-dirs.dirs
    std::string cache, pictures;
  } cases[] = {
      {nullptr, nullptr, nullptr, home + "/.cache/tumbleplink", home + "/Pictures"},
      {"/var/cache/me", nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/var/cache/me/tumbleplink",
       home + "/Bilder"},
      {"relative/cache", nullptr, "# comment\nXDG_PICTURES_DIR=\"/srv/pics/\"\n",
       home + "/.cache/tumbleplink", "/srv/pics"},
      // The home folder itself switches the pictures folder off.
      {nullptr, nullptr, "XDG_PICTURES_DIR=\"$HOME/\"\n", home + "/.cache/tumbleplink",
       home + "/Pictures"},
      {nullptr, "/etc/cfg", "XDG_DOWNLOAD_DIR=\"$HOME/Down\"\n", home + "/.cache/tumbleplink",
       home + "/Pictures"},
      {nullptr, nullptr, "XDG_PICTURES_DIR=$HOME/unquoted\n", home + "/.cache/tumbleplink",
       home + "/Pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dirsText ? c.dirsText : "(no file)");
    const EnvLookup env = [&](std::string_view name) -> std::optional<std::string> {
      if (name == "HOME") return home;
      if (name == "XDG_CACHE_HOME" && c.xdgCache) return c.xdgCache;
      if (name == "XDG_CONFIG_HOME" && c.xdgConfig) return c.xdgConfig;
      return std::nullopt;
    };
    const std::string dirsPath = c.xdgConfig ? std::string(c.xdgConfig) + "/user-dirs.dirs"
                                             : home + "/.config/user-dirs.dirs";
    const ReadText read = [&](const std::string& p) -> std::optional<std::string> {
      if (p == dirsPath && c.dirsText) return std::string(c.dirsText);
      return std::nullopt;
    };
    EXPECT_EQ(DesktopCacheFolder(env), c.cache);
    EXPECT_EQ(DesktopPicturesFolder(env, read), c.pictures);
  }
}
#endif

}  // namespace
}  // namespace tp
