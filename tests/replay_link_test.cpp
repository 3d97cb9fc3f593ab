// Replay links: the link made from the share link (its query and fragment kept) or the
// page's address, and none without an address or a code; the copy through the clipboard,
// answered at once or later; the loss panel's "Copy replay link" row (the runner's clipboard
// state after it, the line that tells the answer, the row hidden and the panel closed up
// when there is no link); and the share request's link beside its unchanged text.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "menus/LooseMenuButtonGroupController.h"
#include "menus/ReplayLink.h"
#include "platform/clipboard.h"
#include "platform/config.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/share.h"
#include "platform/ui.h"
#include "tests/game_fixture.h"

namespace tp {
namespace {

using testing::GameTest;

constexpr const char* kLink = "https://example.com/tumbleplink";
// A round of the board's own alphabet (what a link carries; the link never reads it).
constexpr const char* kCode = "BA0aZz-_9";

// A lost board: every column full, no bottom ball equal to the shooter's (4), and no two
// equal balls touching, so the round has a code. kLostWithoutCode has two that touch: a
// board the rules would not have left, which has none.
constexpr const char* kLost = "0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|";
constexpr const char* kLostWithoutCode =
    "0;0;1;0;1;0;|1;0;1;0;1;0;|0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|";

TEST(ReplayLinkTest, TheLinkStartsFromTheShareLinkElseThePageAndKeepsItsQueryAndFragment) {
  struct Case {
    const char* what;
    std::optional<std::string> shareLink;
    std::string linkBase;
    std::string code;
    std::string link;
  } cases[] = {
      {"the share link", kLink, "", kCode, std::string(kLink) + "?replay=" + kCode},
      {"the share link wins over the page", kLink, "http://127.0.0.1:8760/", kCode,
       std::string(kLink) + "?replay=" + kCode},
      {"a share link with a query", "https://example.com/p?ref=share&x=1", "", "C",
       "https://example.com/p?ref=share&x=1&replay=C"},
      {"a share link that ends its query open", "https://example.com/p?", "", "C",
       "https://example.com/p?replay=C"},
      {"a replay the share link held is replaced", "https://example.com/p?replay=OLD&x=1&replay",
       "", "C", "https://example.com/p?x=1&replay=C"},
      {"a parameter that only starts like it stays", "https://example.com/p?replayed=1", "", "C",
       "https://example.com/p?replayed=1&replay=C"},
      {"the fragment stays last", "https://example.com/p?x=1#top", "", "C",
       "https://example.com/p?x=1&replay=C#top"},
      {"the page's address", std::nullopt, "http://127.0.0.1:8760/index.html", kCode,
       std::string("http://127.0.0.1:8760/index.html?replay=") + kCode},
      {"no address at all", std::nullopt, "", kCode, ""},
      {"an address of a file", std::nullopt, "file:///home/p/index.html", kCode, ""},
      {"an address of a script", std::nullopt, "javascript:alert(1)", kCode, ""},
      {"an address with a space", std::nullopt, "https://example.com/a b", kCode, ""},
      {"an address with a line break", std::nullopt, "https://example.com/\nx", kCode, ""},
      {"no code", kLink, "", "", ""},
      {"a code with an ampersand", kLink, "", "BA&x=1", ""},
      {"a code with markup", kLink, "", "BA\"><b>", ""},
      {"a code with a space", kLink, "", "BA x", ""},
  };
  for (const Case& c : cases) {
    AppConfig config;
    config.Set(ConfigKey::ShareLink, c.shareLink);
    Services services;
    services.config = &config;
    services.linkBase = c.linkBase;
    EXPECT_EQ(ReplayLink(services, c.code), c.link) << c.what;
  }
  // No configuration at all is no share link.
  Services bare;
  bare.linkBase = "https://example.org/play/";
  EXPECT_EQ(ReplayLink(bare, "C"), "https://example.org/play/?replay=C");
}

// A scene with the share link and a recording clipboard, and what each copy was answered.
class CopyTest : public ::testing::Test {
 protected:
  CopyTest() {
    config.Set(ConfigKey::ShareLink, kLink);
    scene.services.config = &config;
    scene.services.clipboard = &clipboard;
  }
  bool Copy(const std::string& code) {
    return CopyReplayLink(scene, code, [this](bool copied) { answers.push_back(copied); });
  }
  AppConfig config;
  RecordingClipboard clipboard;
  Scene scene;
  std::vector<bool> answers;
};

TEST_F(CopyTest, ACopyIsAnsweredOnceWithWhatTheClipboardSaid) {
  const std::string link = std::string(kLink) + "?replay=" + kCode;
  EXPECT_TRUE(Copy(kCode));
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(clipboard.LastCopied(), link);

  clipboard.mode = RecordingClipboard::Mode::Refuse;
  EXPECT_FALSE(Copy("Other"));
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  EXPECT_EQ(clipboard.Text(), std::string(kLink) + "?replay=Other") << "it was handed over";
  EXPECT_EQ(clipboard.LastCopied(), link) << "a refused text is not on the clipboard";

  // Nothing to copy: answered no at once, the clipboard never asked.
  const int asked = clipboard.Copies();
  EXPECT_FALSE(Copy(""));
  scene.services.config = nullptr;
  EXPECT_FALSE(Copy(kCode));
  EXPECT_EQ(clipboard.Copies(), asked);
  scene.services.config = &config;
  scene.services.clipboard = nullptr;
  EXPECT_FALSE(Copy(kCode));
  EXPECT_EQ(answers, (std::vector<bool>{true, false, false, false, false}));
  // The form without an answer says the same.
  EXPECT_FALSE(CopyReplayLink(scene, kCode));
}

TEST_F(CopyTest, AClipboardThatAnswersLaterIsToldOnlyByItsAnswer) {
  clipboard.mode = RecordingClipboard::Mode::Later;
  EXPECT_TRUE(Copy("First")) << "asked, not yet refused";
  EXPECT_TRUE(Copy("Second"));
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(clipboard.LastCopied(), std::nullopt);
  ASSERT_TRUE(clipboard.AnswerNext(false));
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(clipboard.LastCopied(), std::nullopt);
  ASSERT_TRUE(clipboard.AnswerNext(true));
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  EXPECT_EQ(clipboard.LastCopied(), std::string(kLink) + "?replay=Second");
  EXPECT_FALSE(clipboard.AnswerNext(true)) << "each copy is answered once";
  EXPECT_EQ(answers.size(), 2u);
}

// The loss panel through the runner, with the share link (or a page's address) configured
// before the game starts, as the page and the desktop have it.
struct ConfigFirst {
  AppConfig config;  // outlives the runner's game
};

class LossPanelLinkTest : public ConfigFirst, public GameTest {
 protected:
  void StartLost(const char* board, bool withLink = true) {
    if (withLink) config.Set(ConfigKey::ShareLink, kLink);
    runner.UseConfig(&config);
    StartWith(board, 4);
    Run({"settle"});
    ASSERT_TRUE(Board().LossPanelShown());
  }
  std::string State() { return runner.StateJson(); }
  static bool Holds(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
  }
  std::string Notice() {
    const GameObject* o = runner.game()->scene().Find("CopyReplayLinkNotice");
    const auto* t = o && o->activeInHierarchy() ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : std::string();
  }
  bool ButtonShown() {
    const GameObject* o = runner.game()->scene().Find("CopyReplayLinkButton");
    return o && IsShownUi(*o);
  }
  // The panel's height and the continue button's top edge, in the panel's own units.
  std::pair<float, float> PanelShape() {
    Scene& s = runner.game()->scene();
    const auto* group = s.Find("LooseMenuButtonGroup")->GetComponent<RectTransform>();
    const auto* cont = s.Find("ContinueButton")->GetComponent<RectTransform>();
    return {group->sizeDelta.y, cont->anchoredPosition.y + cont->sizeDelta.y / 2};
  }
};

TEST_F(LossPanelLinkTest, TheButtonCopiesTheLostRoundsLinkAndSaysSoForAFewSeconds) {
  StartLost(kLost);
  const std::string code = Board().ReplayCode();
  ASSERT_FALSE(code.empty());
  const std::string link = std::string(kLink) + "?replay=" + code;
  EXPECT_TRUE(Holds(State(), "\"clipboard\":null"));
  Run({"tap CopyReplayLink"});
  EXPECT_TRUE(Holds(State(), "\"clipboard\":\"" + link + "\""));
  EXPECT_EQ(Notice(), "Replay link copied");
  EXPECT_FALSE(ButtonShown()) << "the line takes the button's place";
  Run({"step 2.9"});
  EXPECT_EQ(Notice(), "Replay link copied");
  Run({"step 0.2"});
  EXPECT_EQ(Notice(), "");
  EXPECT_TRUE(ButtonShown());
  // The panel's other buttons are where they were: the new game still starts one.
  Run({"tap LooseGame", "settle"});
  EXPECT_FALSE(Board().LossPanelShown());
}

TEST_F(LossPanelLinkTest, ARefusedCopySaysSoAndLeavesTheClipboardAsItWas) {
  StartLost(kLost);
  Run({"clipboard refuse", "tap CopyReplayLink"});
  EXPECT_EQ(Notice(), "Could not copy the link");
  EXPECT_TRUE(Holds(State(), "\"clipboard\":null"));
}

TEST_F(LossPanelLinkTest, AnAnswerThatComesLaterIsToldWhenItComes) {
  StartLost(kLost);
  Run({"clipboard later", "tap CopyReplayLink", "step 0.5"});
  EXPECT_EQ(Notice(), "") << "nothing is told before the clipboard has answered";
  EXPECT_TRUE(ButtonShown());
  Run({"clipboard answer refused"});
  EXPECT_EQ(Notice(), "Could not copy the link");
  EXPECT_TRUE(Holds(State(), "\"clipboard\":null"));
  // Pressed again once the line has gone: this time it goes through.
  Run({"step 3.1", "tap CopyReplayLink", "clipboard answer copied"});
  EXPECT_EQ(Notice(), "Replay link copied");
  EXPECT_TRUE(Holds(State(), "\"clipboard\":\"" + std::string(kLink) + "?replay="));
}

// The loss panel of a lost board on a runner of its own: whether the copy button shows and
// takes a tap, the panel's height, and the tops of the row and the continue button, in the
// panel's own units.
struct PanelShape {
  bool code = false;
  bool button = false;
  bool tapped = false;
  float height = 0, rowTop = 0, rowBottom = 0, continueTop = 0;
};

PanelShape ShapeOf(const char* board, bool withLink) {
  AppConfig config;  // outlives the runner's game
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner runner(prefs, 1, out);
  if (withLink) config.Set(ConfigKey::ShareLink, kLink);
  runner.UseConfig(&config);
  PanelShape shape;
  if (!testing::RunAll(runner, {"pref currentLevelData \"" + std::string(board) + "\"",
                                "pref currentBallValue 4", "start", "settle"}))
    return shape;
  Scene& s = runner.game()->scene();
  const GameObject* panel = s.Find("LooseMenuButtonGroup");
  const auto* g = panel ? panel->GetComponent<LooseMenuButtonGroupController>() : nullptr;
  if (!g) return shape;
  const auto* group = panel->GetComponent<RectTransform>();
  // Found through the panel's own references: a hidden row is found by no name.
  const auto* row = g->_copyLinkRow.Get<RectTransform>();
  const auto* cont = s.Find("ContinueButton")->GetComponent<RectTransform>();
  const GameObject* button = g->_copyLinkButton.Get();
  shape.code = !runner.game()->board()->ReplayCode().empty();
  shape.button = button && IsShownUi(*button);
  shape.height = group->sizeDelta.y;
  shape.rowTop = row->anchoredPosition.y + row->sizeDelta.y / 2;
  shape.rowBottom = row->anchoredPosition.y - row->sizeDelta.y / 2;
  shape.continueTop = cont->anchoredPosition.y + cont->sizeDelta.y / 2;
  shape.tapped = runner.RunLine("tap CopyReplayLink");
  return shape;
}

TEST(LossPanelRowTest, WithoutALinkTheRowIsHiddenAndThePanelClosesUpAroundIt) {
  const PanelShape shown = ShapeOf(kLost, true);
  ASSERT_TRUE(shown.code);
  EXPECT_TRUE(shown.button);
  EXPECT_TRUE(shown.tapped);
  EXPECT_LT(shown.continueTop, shown.rowBottom) << "the continue stands under the row";
  struct Case {
    const char* what;
    const char* board;
    bool withLink;
    bool code;
  } cases[] = {{"no address", kLost, false, true}, {"no code", kLostWithoutCode, true, false}};
  for (const Case& c : cases) {
    const PanelShape hidden = ShapeOf(c.board, c.withLink);
    EXPECT_EQ(hidden.code, c.code) << c.what;
    EXPECT_FALSE(hidden.button) << c.what;
    EXPECT_FALSE(hidden.tapped) << c.what;
    // The row's height and the gap under it are given back, and the continue stands where
    // the row stood, counted from the panel's top.
    EXPECT_FLOAT_EQ(shown.height - hidden.height, shown.rowTop - shown.continueTop) << c.what;
    EXPECT_FLOAT_EQ(hidden.height / 2 - hidden.continueTop, shown.height / 2 - shown.rowTop)
        << c.what;
  }
}

// A share hands the sheet the round's replay link from the share link or the page's address,
// and none without either; the text stays the sentence it was.
TEST(ShareLinkTest, TheRequestCarriesTheRoundsLinkBesideTheSameText) {
  struct Case {
    const char* what;
    std::optional<std::string> shareLink;
    std::string linkBase;
    std::string base;  // what the link starts from; empty: no link
    std::string text;
  } cases[] = {
      {"the share link", kLink, "http://127.0.0.1:8760/", kLink,
       std::string("I scored 0 points in Tumbleplink! ") + kLink},
      {"the page's address", std::nullopt, "http://127.0.0.1:8760/", "http://127.0.0.1:8760/",
       "I scored 0 points in Tumbleplink! "},
      {"no address", std::nullopt, "", "", "I scored 0 points in Tumbleplink! "},
  };
  for (const Case& c : cases) {
    AppConfig config;
    config.Set(ConfigKey::ShareLink, c.shareLink);
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner runner(prefs, 1, out);
    runner.UseConfig(&config);
    runner.UseLinkBase(c.linkBase);
    ASSERT_TRUE(testing::RunAll(runner, {"start", "settle", "tap ClickShare", "settle"})) << c.what;
    const ShareRequest* request = runner.shareSheet().Showing();
    ASSERT_NE(request, nullptr) << c.what;
    const std::string code = runner.game()->board()->ReplayCode();
    ASSERT_FALSE(code.empty()) << c.what;
    EXPECT_EQ(request->text, c.text) << c.what;
    const std::string link = c.base.empty() ? "" : c.base + "?replay=" + code;
    EXPECT_EQ(request->link, link) << c.what;
    const std::string state = runner.StateJson();
    EXPECT_NE(state.find(link.empty() ? std::string("\"file\":null,\"link\":null}")
                                      : "\"link\":\"" + link + "\"}"),
              std::string::npos)
        << c.what << ": " << state;
  }
}

TEST(ClipboardCommandTest, TheRunnersClipboardLinesAreReadStrictly) {
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner runner(prefs, 1, out);
  EXPECT_TRUE(runner.RunLine("clipboard later")) << "how it answers may be set before start";
  EXPECT_EQ(runner.recordedClipboard().mode, RecordingClipboard::Mode::Later);
  EXPECT_FALSE(runner.RunLine("clipboard answer copied"));
  EXPECT_EQ(runner.Error(), "the game has not started (use start)");
  ASSERT_TRUE(runner.RunLine("start"));
  EXPECT_FALSE(runner.RunLine("clipboard answer copied"));
  EXPECT_EQ(runner.Error(), "the clipboard holds no answer");
  for (const char* bad :
       {"clipboard", "clipboard maybe", "clipboard answer", "clipboard answer yes",
        "clipboard take now", "clipboard answer copied twice"}) {
    EXPECT_FALSE(runner.RunLine(bad)) << bad;
    EXPECT_EQ(runner.Error(), "clipboard takes take, refuse, later or answer copied|refused")
        << bad;
  }
  // Another clipboard (the page's) is not the runner's to drive.
  RecordingClipboard other;
  runner.UseClipboard(&other);
  EXPECT_FALSE(runner.RunLine("clipboard refuse"));
}

}  // namespace
}  // namespace tp
