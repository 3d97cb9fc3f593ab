/*
 * Plays a script against the game, one line at a time. RunLine cuts a line into words, finds the
 * verb in the table from Commands, checks the argument count and calls that verb's handler; most
 * handlers act on the running game and finish with Frame, which plays one frame and lets host_
 * change games after it. All failures meet in error_: RunLine empties it, Fail fills it and
 * returns false, and Run prints it with the line number and stops. Before start there is no game,
 * so settings such as queued random values, the daily date and a watch code wait in members until
 * Start uses them. StateJson reads the scene, the store and the outside clients back as one JSON
 * object, which is how a script sees what its commands did.
 */
#include "apps/sim/Script.h"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <type_traits>

#include "board/BallController.h"
#include "board/Replay.h"
#include "board/UserController.h"
#include "effects/CoinFlightManager.h"
#include "effects/WinAnimationManager.h"
#include "menus/LooseMenuButtonGroupController.h"
#include "menus/PricedButton.h"
#include "platform/json.h"
#include "platform/numtext.h"
#include "platform/physics.h"
#include "platform/skeleton.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "scene/Watch.h"
#include "services/MusicController.h"
#include "services/SoundController.h"
#include "services/VibrationManager.h"

namespace tp {

namespace {

// Blanks are spaces, tabs and the carriage return that getline leaves on a line ending in CR LF.
// The words are views into the line, not copies, so they last only as long as its text, and From
// can work out where each one stood. `pref k "a b"` gives three words: pref, k and "a b" with its
// quotes.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // Blanks at the end of the line bring i to its end; without this stop the next test would read
    // line[i] past the text.
    if (i >= line.size()) break;
    size_t j = i;
    if (line[i] == '"') {  // a quoted text keeps its spaces; the quotes stay on the word
      // Only a quote that begins a word groups text: `x"a b"` still splits at the space. An
      // unclosed quote takes the rest of the line, and whatever follows a closing quote directly
      // begins a new word.
      j = line.find('"', i + 1);
      j = j == std::string_view::npos ? line.size() : j + 1;
    } else {
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    }
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// The whole word has to be the number. from_chars skips no blanks and takes no plus sign, so "-3"
// is read while "+3", "12x" and an empty word give nothing, as does a value too large for long
// long.
std::optional<long long> Int(std::string_view w) {
  long long v = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc{} || end != w.data() + w.size()) return std::nullopt;
  return v;
}

// Infinities and NaN are refused here, so callers need only check their own ranges before using
// the value as a coordinate or a length of time.
std::optional<double> Number(std::string_view w) {
  const std::optional<double> v = numtext::Parse(w);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// The rest of the line from one of its words on, as written.
std::string_view From(std::string_view line, std::string_view word) {
  // The subtraction is valid only when word is a view into this very line, as the words from Words
  // are. A literal or a copied string would give a meaningless offset.
  return line.substr(static_cast<size_t>(word.data() - line.data()));
}

// From keeps whatever ends the line, and one blank or carriage return after a closing quote would
// make Quoted say no. Callers trim first where the end of the text matters.
std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The length test keeps a lone quote mark, which is both front and back, from counting as a pair.
// Only the two ends are looked at, so quotes inside the text are allowed.
bool Quoted(std::string_view s) {
  return s.size() >= 2 && s.front() == '"' && s.back() == '"';
}

// A text between double quotes without them; any other as it is.
std::string_view Unquoted(std::string_view s) {
  return Quoted(s) ? s.substr(1, s.size() - 2) : s;
}

// The place of a word among the ones a command takes there, or -1. The words are written
// one after another, each ended by a NUL: "true\0false\0".
int OneOf(std::string_view word, const char* words) {
  // The literal's own closing NUL comes right after the last word's, so *words is 0 there and the
  // loop ends. For "false" in "true\0false\0" the first pass moves words on by 5 and the second
  // returns 1. An empty word matches nothing, which lets callers pass "" for an absent argument
  // and get -1.
  for (int i = 0; *words; ++i) {
    const std::string_view c(words);
    if (c == word) return i;
    words += c.size() + 1;
  }
  return -1;
}

std::string Num(double v) {
  // A value that would round to zero at four places becomes a plain 0 first, so a tiny negative
  // does not carry its sign into the text.
  if (std::fabs(v) < 5e-5) v = 0;
  // With four decimals 2.5 is "2.5000" and ends as "2.5"; 100 is "100.0000", where the zeros go
  // only as far as the point, then the point goes too, leaving "100".
  std::string s = numtext::Fixed(v, 4);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The state line is put together as plain text rather than through a string stream: the
// browser page runs this file too, and a stream would bring the whole C++ locale library
// into its download. Each piece is appended by a small writer of its own, out of line: the
// page's code then holds one call for each key instead of the text's temporaries. A key or
// an item after the first in its object or array gets its comma from the writer. Numbers
// other than integers go through Num. State texts come from the store and may hold any
// bytes; json::AppendQuoted keeps every line valid.
class StateLine {
 public:
  // The opening brace of the whole state is written here and closed by the last Raw of StateJson.
  // It also means text_ is not empty when Item looks at its last character.
  StateLine() : text_(1, '{') {}
  // The comma before an item, unless it opens its array or object.
  void Item() {
    // The last character alone decides, so no nesting depth has to be kept. It also means that a
    // value must follow its Key at once without an Item between them: after the colon, Item would
    // write a comma.
    const char c = text_.back();
    if (c != '{' && c != '[') text_ += ',';
  }
  // "key": after its comma; the keys are the runner's own, with nothing to escape.
  StateLine& Key(const char* key) {
    Item();
    text_ += '"';
    text_ += key;
    text_ += "\":";
    return *this;
  }
  // Raw adds neither a comma nor an escape. It is for brackets, for separators inside a fixed
  // tuple and for text that is JSON already.
  void Raw(std::string_view s) { text_ += s; }
  void Raw(char c) { text_ += c; }
  void Int(long long v) { text_ += std::to_string(v); }
  void Real(double v) { text_ += Num(v); }
  void Bool(bool b) { text_ += b ? "true" : "false"; }
  void Null() { text_ += "null"; }
  void Text(std::string_view s) { json::AppendQuoted(text_, s); }
  // The text, or null without one.
  void TextOrNull(const std::string* s) {
    if (s)
      Text(*s);
    else
      Null();
  }
  // Presence is passed apart from the text because an empty text can be a real value. Callers for
  // whom empty means none pass !s.empty() and get null.
  void TextOrNull(std::string_view s, bool present) { present ? Text(s) : Null(); }
  void KeyInt(const char* key, long long v) { Key(key).Int(v); }
  void KeyReal(const char* key, double v) { Key(key).Real(v); }
  void KeyBool(const char* key, bool b) { Key(key).Bool(b); }
  void KeyNull(const char* key) { Key(key).Null(); }
  void KeyText(const char* key, std::string_view s) { Key(key).Text(s); }
  // The caller closes what it opens, with a Raw of the matching bracket. Left as the last
  // character, the opening bracket is what tells Item that the next entry is the first.
  void KeyOpen(const char* key, char c) { Key(key).Raw(c); }
  // Direct access to the buffer, for a writer that appends to a string itself, such as
  // json::AppendObject.
  std::string& text() { return text_; }
  // Moves the text out, so it is the last call on a StateLine: Item would afterwards have no
  // character it can count on.
  std::string str() { return std::move(text_); }

 private:
  std::string text_;
};

// The on-screen control bound to the handler that a press at its centre would reach.
// covered tells when one is shown but something lies over it.
Button* ShownButton(Scene& scene, std::string_view handler, bool& covered) {
  // The first control that can be pressed wins, even after covered ones. covered can thus be true
  // beside a returned button, and it means something only when the result is null: true for shown
  // but covered, false for not shown at all.
  covered = false;
  for (const ShownControl& c : ShownControls(scene, handler)) {
    if (c.pressable) return c.button;
    covered = true;
  }
  return nullptr;
}

}  // namespace

// With a frame hook the caller plays the frames; without one the runner plays them on a
// HeadlessBackend. The callbacks given to host_ below capture this, so the runner must stay at one
// address for as long as host_ can call them.
ScriptRunner::ScriptRunner(PreferenceStore& prefs, uint64_t seed, Print print, FrameHook frame)
    : prefs_(prefs),
      seed_(seed),
      print_(std::move(print)),
      frame_(std::move(frame)),
      host_(prefs, seed) {
  host_.UseServices([this] { return Outside(); });
  // The runner's own frames play on its headless backend, made for each game.
  host_.OnMade([this](Game& g) {
    // Frame and WorldToScreen choose by backend_ alone, so while a game runs either backend_ or
    // frame_ has to be set. This line keeps that true for each new game.
    if (!frame_) backend_ = std::make_unique<HeadlessBackend>(g.scene());
  });
  // The backend was made for the scene that is ending, so it is dropped with it, and OnMade builds
  // another for the next game.
  host_.OnEnding([this] { backend_.reset(); });
  host_.UseStep([this] { return Frame(); });
  // dateClock_ is tested at each call, not once here, so a clock set after construction is used
  // too.
  host_.UseDateClock([this] { return dateClock_ ? dateClock_() : ClockNow(); });
}

ScriptRunner::~ScriptRunner() = default;

// An entry holds the verb, its arguments and help as text, the argument count, whether a running
// game is needed, and the handler. A count of -1 turns off RunLine's check, and that handler must
// then test w.size() before it indexes w. Verbs marked false for the game must cope with game()
// being null. The table is static, so the returned span stays valid.
std::span<const ScriptCommand> ScriptRunner::Commands() {
  using R = ScriptRunner;
  static constexpr ScriptCommand kCommands[] = {
      {"random", "V ...",
       "values the game's random source returns next, before the seeded generator", -1, false,
       &R::Random},
      {"pref", "KEY INT | KEY \"TEXT\"", "write a preference before start", -1, false, &R::Pref},
      {"menu", "", "start with the main menu shown, as the game opens (before start)", 0, false,
       &R::Menu},
      {"daily", "YYYY-MM-DD",
       "open that date's daily round: at start (before start), or now (one frame, after the "
       "shot under way)",
       1, false, &R::Daily},
      {"start", "", "start the scene (runs its first frame)", 0, false, &R::Start},
      {"reload", "", "end the scene and start a new one on the same store", 0, true, &R::Reload},
      {"press", "X Y", "press the pointer at world coordinates (one frame)", 2, true, &R::Pointer},
      {"drag", "X Y", "move the pressed pointer to world coordinates (one frame)", 2, true,
       &R::Pointer},
      {"release", "", "let go where the pointer last was (one frame)", 0, true, &R::Release},
      {"shoot", "C", "press and release under column C (0 to 4)", 1, true, &R::Shoot},
      {"tap", "NAME", "press and release the shown control bound to the handler NAME", 1, true,
       &R::TapControl},
      {"ball", "I J", "press and release on the ball at column I, row J", 2, true, &R::TapBall},
      {"step", "S", "advance S seconds of game time in frames of 1/60 s", 1, true, &R::Step},
      {"settle", "", "step until the game waits only for the player (at most 120 s)", 0, true,
       &R::SettleCommand},
      {"state", "", "print the state as one line of JSON", 0, true, &R::State},
      {"ad", "available true|false | watch | close",
       "the ad client's availability event; the video shown now plays to its end, or is closed "
       "early (one frame)",
       -1, true, &R::Ad},
      {"pause", "true|false",
       "the app goes to the background (true) or comes back (false), between two frames", 1, true,
       &R::Pause},
      {"back", "", "press the back key (Escape, a phone's back) (one frame)", 0, true, &R::Back},
      {"replay", "CODE",
       "play a replay code's round on a new board to its end, each action once the game has "
       "settled",
       1, true, &R::ReplayCommand},
      {"watch", "CODE",
       "before start: the start opens a watch of the code's round, move by move, on a store "
       "of its own (a damaged code: the main menu, saying so)",
       1, false, &R::WatchCommand},
      {"share", "result Shared|NotShared|Unknown TARGET",
       "the open share sheet's answer, with the target the player chose (one frame)", 3, true,
       &R::ShareCommand},
      {"clipboard", "take|refuse|later | answer copied|refused",
       "how the clipboard answers the copies from now on: takes each, refuses each, or holds "
       "its answers; or gives its oldest held answer (one frame)",
       -1, false, &R::ClipboardCommand},
      {"type", "[TEXT]",
       "the player erases the text field that takes keys and types TEXT, the rest of the "
       "line (none: the field is left empty) (one frame)",
       -1, true, &R::TypeCommand},
      {"enter", "", "the player presses Enter in the text field that takes keys (one frame)", 0,
       true, &R::EnterCommand},
      {"score", "on | answer STATUS [retry=S] [BODY] | name NAME | top [DATE] | wait",
       "the score server's client: on from the next start; the oldest waiting request answered "
       "(STATUS 0: no answer came; BODY the rest of the line) (one frame); the player's name; "
       "the top list of DATE (else the runner's day) asked for (one frame); frames until a real server has "
       "answered every request (at most 20 s)",
       -1, false, &R::ScoreCommand},
  };
  return kCommands;
}

// Returns false so that a handler can set the message and leave in one statement, `return
// Fail(...)`.
bool ScriptRunner::Fail(std::string_view message) {
  error_ = message;
  return false;
}

// The parts may view temporaries, as with std::to_string in PlayReplay: those live until the
// caller's full expression ends, and the text has been copied into error_ by then.
bool ScriptRunner::Fail(std::initializer_list<std::string_view> parts) {
  error_.clear();
  for (std::string_view p : parts) error_ += p;
  return false;
}

// RunLine asks this for verbs whose table entry needs a game. Handlers such as ClipboardCommand
// and ScoreCommand ask it themselves, because only some of their forms do.
bool ScriptRunner::NeedStarted() {
  return game() ? true : Fail("the game has not started (use start)");
}

// The game's outside world: a client given to the runner where there is one, else the scripted one
// that commands drive. The pointers are borrowed, so what they lead to must outlive the game.
// scores may be null, which leaves the game without a score server.
HostServices ScriptRunner::Outside() {
  HostServices s;
  s.ads = adClient_ ? adClient_ : &ads_;
  s.share = &shareSheet();
  s.clipboard = &clipboard();
  s.textInput = &textInput();
  s.linkBase = linkBase_;
  s.notify = &notifier();
  s.clock = [this] { return ClockNow(); };
  s.analytics = &analytics();
  s.attribution = &attribution();
  s.config = config_;
  s.scores = scoreClient();
  return s;
}

// One frame of whichever game is running. After it the game may be another one, so callers that go
// on ask game() again.
bool ScriptRunner::Frame() {
  ++frames_;
  if (backend_)
    backend_->Frame();
  else
    frame_(*game());
  // The random source's error is read before the switch below, which can end the scene that holds
  // it. Fail copies the text into error_, so the reference is not needed afterwards.
  const std::string& e = game()->scene().random.Error();
  if (!e.empty()) return Fail(std::string_view(e));
  // A game that asked to go for another (a watch, or the player's from a watch) goes after
  // its frame; the new one's first frames are played through this one.
  host_.SwitchIfAsked();
  // The switch can play frames of the new game through this same function, and a failure in them
  // reaches this call only by way of error_. Returning plain true would hide it.
  return error_.empty();
}

bool ScriptRunner::SwitchIfAsked() {
  return host_.SwitchIfAsked();
}

// Needs a running game. Without the runner's backend the scene's own camera converts the point,
// taken on the plane z = 0.
Vec2 ScriptRunner::WorldToScreen(Vec2 world) const {
  if (backend_) return backend_->WorldToScreen(world);
  const Vec3 s = game()->scene().camera.WorldToScreenPoint({world.x, world.y, 0});
  return {s.x, s.y};
}

void ScriptRunner::StepSeconds(double seconds) {
  // Rounded to the nearest whole frame: 0.1 s is 6 frames, 0.01 s is 0.6 and plays 1, 0.005 s is
  // 0.3 and plays none.
  const long frames = std::lround(seconds * 60.0);
  for (long i = 0; i < frames; ++i)
    if (!Frame()) return;
}

// False has two meanings, told apart by error_: a text there means a frame failed, an empty one
// that the 7200 frames ran out. The test comes before each frame, so a game already settled plays
// none.
bool ScriptRunner::Settle() {
  constexpr int kLimit = 120 * 60;
  for (int i = 0; i < kLimit; ++i) {
    if (game()->Settled()) return true;
    if (!Frame()) return false;
  }
  // The loop tests before each frame, so the state after the very last one is still unread here.
  return game()->Settled();
}

// Press and release fall in two separate frames. The screen point is worked out again for the
// release, so it stands for the same world point even if the view changed during the first frame.
bool ScriptRunner::Tap(Vec2 world) {
  game()->scene().PointerDown(WorldToScreen(world));
  if (!Frame()) return false;
  game()->scene().PointerUp(WorldToScreen(world));
  return Frame();
}

bool ScriptRunner::RunLine(std::string_view line) {
  // Must come first: Frame, Step and Settle's callers take any text in error_ as a failure, and
  // one left from an earlier line would fail this one.
  error_.clear();
  if (size_t hash = line.find('#'); hash != std::string_view::npos) {
    // A '#' inside a quoted text is part of the text.
    const size_t quote = line.find('"');
    // Only the first '#' and the first quote are compared. `step 1 # wait` is cut to `step 1 `,
    // while `pref k "a#b"` stays whole. A '#' after a quote is never cut, so a line with a quoted
    // text takes no comment behind it.
    if (quote == std::string_view::npos || hash < quote) line = line.substr(0, hash);
  }
  const std::vector<std::string_view> w = Words(line);
  // Blank lines and lines holding only a comment succeed without doing anything.
  if (w.empty()) return true;
  const std::string_view cmd = w[0];
  for (const ScriptCommand& c : Commands()) {
    if (c.verb != cmd) continue;
    const size_t argc = w.size() - 1;
    // A quoted text counts as one argument. The count is checked before the need for a game, so a
    // wrong count is reported first even when nothing has started.
    if (c.arity >= 0 && argc != static_cast<size_t>(c.arity)) {
      const char digit[] = {static_cast<char>('0' + c.arity), 0};  // no verb takes ten
      return Fail({cmd, " takes ", digit, c.arity == 1 ? " argument" : " arguments"});
    }
    if (c.needsGame && !NeedStarted()) return false;
    // The handler gets the line with its comment already cut. The words are views into that same
    // line, which From relies on.
    return (this->*c.run)(line, w);
  }
  return Fail({"unknown command: ", cmd});
}

bool ScriptRunner::Random(std::string_view, Args w) {
  if (w.size() == 1) return Fail("random takes one or more integers");
  // All values are read before any is queued, so a bad one in the middle leaves the queue as it
  // was.
  std::vector<int> values;
  for (size_t i = 1; i < w.size(); ++i) {
    auto v = Int(w[i]);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return Fail({"not an integer: ", w[i]});
    values.push_back(static_cast<int>(*v));
  }
  for (int v : values) {
    if (game())
      game()->scene().random.Queue(v);
    else
      queuedRandom_.push_back(v);
  }
  return true;
}

bool ScriptRunner::Pref(std::string_view line, Args w) {
  if (game()) return Fail("pref must come before start");
  if (w.size() < 3) return Fail("pref takes a key and an integer or a quoted text");
  const std::string key(w[1]);
  // The value is the rest of the line, so a quoted text may hold spaces.
  const std::string_view rest = TrimEnd(From(line, w[2]));
  // The test is on the whole rest of the line, not on the third word, so inner quotes survive:
  // `pref k "a "b" c"` stores a "b" c.
  if (Quoted(rest)) {
    prefs_.SetString(key, Unquoted(rest));
  } else {
    // An unquoted value has to be one word; a quoted one may have been split into several, which
    // is why the count is checked only on this side.
    if (w.size() != 3) return Fail("pref takes a key and an integer or a quoted text");
    auto v = Int(rest);
    if (!v || *v < INT32_MIN || *v > INT32_MAX)
      return Fail("pref value is neither a 32-bit integer nor a quoted text");
    prefs_.SetInt(key, static_cast<int32_t>(*v));
  }
  prefs_.Save();
  return true;
}

bool ScriptRunner::Menu(std::string_view, Args) {
  if (game()) return Fail("menu must come before start");
  openMenu_ = true;
  return true;
}

bool ScriptRunner::Daily(std::string_view, Args w) {
  const std::optional<int> day = replay::DayFromDate(w[1]);
  if (!day) return Fail("daily takes a date YYYY-MM-DD from 1970-01-01 on");
  // Only a note before the start: Start gives the day to the board. A date that cannot be read has
  // failed already, at its own line.
  if (!game()) {
    daily_ = day;
    return true;
  }
  // On a running game (the page's is always running): as the Daily button opens today's.
  UserController* board = game()->board();
  if (!board) return Fail("daily: the game has no board");
  board->AskDaily(*day);
  return Frame();
}

bool ScriptRunner::WatchCommand(std::string_view, Args w) {
  if (game()) return Fail("watch must come before start");
  // The code is not judged here, so a damaged one gives no error at this line; Start learns of it
  // from what host_.Open returns.
  WatchNext(w[1]);
  return true;
}

bool ScriptRunner::Start(std::string_view, Args) {
  if (game()) return Fail("the game has already started");
  // Moving from an optional leaves it holding an emptied string, not nothing, so the reset on the
  // next line is what really clears the code.
  const std::optional<std::string> code = std::move(watchCode_);
  watchCode_.reset();
  const GameHost::Opened opened = host_.Open(code);
  // A watch leaves at once, so the daily date, the queued random values and the menu flag are not
  // applied to it.
  if (opened == GameHost::Opened::Watch) {
    game()->Start();
    return Frame();
  }
  if (daily_ && opened == GameHost::Opened::Player)
    if (UserController* board = game()->board()) board->openOnStart = daily_;
  // Queued before Start, so that draws made in the game's first frame already take the script's
  // values.
  for (int v : queuedRandom_) game()->scene().random.Queue(v);
  queuedRandom_.clear();
  // Scripts go straight to the board; `menu` first opens on the main menu, as the game does
  // (a damaged code's game is on it already).
  if (opened == GameHost::Opened::Player && openMenu_) game()->OpenMainMenu();
  game()->Start();
  return Frame();
}

bool ScriptRunner::Reload(std::string_view, Args) {
  // As a restart of the app: the scene ends and a new one starts on the same store.
  const std::vector<int> left = game()->scene().random.TakeQueued();
  // The app opens again where the player was: the daily round of the day it was on.
  std::optional<int> daily;
  if (const UserController* board = game()->board(); board && !board->Watching())
    daily = board->DailyDay();
  shareSheet().Forget();  // a sheet goes with the app that opened it
  clipboard_.Forget();    // and so do the clipboard's answers still to come
  ++reloads_;
  // All that the new game takes over has been read by now, since the old scene ends with this
  // call. The seed moves on by one each time: a runner seeded with 7 reloads with 8, then 9, so
  // the rounds differ but repeat from run to run.
  host_.NewGame(seed_ + reloads_);
  for (int v : left) game()->scene().random.Queue(v);
  // Asked of the new game, as the earlier board is gone, and set before Start, which plays by it.
  // No value means the ordinary round; a watch's day was left out above.
  if (UserController* board = game()->board()) board->openOnStart = daily;
  game()->Start();
  return Frame();
}

bool ScriptRunner::Pointer(std::string_view, Args w) {
  auto x = Number(w[1]);
  auto y = Number(w[2]);
  // press and drag share this handler; w[0] tells them apart here and in the branch below.
  if (!x || !y) return Fail({w[0], " takes two numbers (world x and y)"});
  const Vec2 p{static_cast<float>(*x), static_cast<float>(*y)};
  if (w[0] == "press")
    game()->scene().PointerDown(WorldToScreen(p));
  else
    game()->scene().PointerMove(WorldToScreen(p));
  // Kept in world coordinates, and Release converts it when it comes. Only press and drag set it;
  // shoot, tap and ball leave it alone.
  lastPointer_ = p;
  return Frame();
}

bool ScriptRunner::Release(std::string_view, Args) {
  // Released where the pointer last was.
  game()->scene().PointerUp(WorldToScreen(lastPointer_));
  return Frame();
}

bool ScriptRunner::Shoot(std::string_view, Args w) {
  auto c = Int(w[1]);
  if (!c || *c < 0 || *c >= UserController::kColumns)
    return Fail("shoot takes a column from 0 to 4");
  const UserController* board = game()->board();
  // The column's x comes from the board's own table of places, so the tap follows the layout. Its
  // height, -4, is the one at which StateJson tests inputOpen.
  const float x = board ? board->ballPos[*c][0].x : 0.f;
  return Tap({x, -4.f});
}

bool ScriptRunner::TapControl(std::string_view, Args w) {
  bool covered = false;
  Button* b = ShownButton(game()->scene(), w[1], covered);
  // covered is looked at only when no button came back, because it can also be set beside a good
  // one.
  if (!b && covered) return Fail({"the control bound to ", w[1], " is covered"});
  if (!b) return Fail({"no control bound to ", w[1], " is shown"});
  auto* rt = b->gameObject().GetComponent<RectTransform>();
  // Already a screen point, so no conversion is needed. It is read once and used for the release
  // too: the press's frame may move or remove the control, and b is not touched after it.
  const Vec2 screen = rt->ScreenRect().Center();
  game()->scene().PointerDown(screen);
  if (!Frame()) return false;
  game()->scene().PointerUp(screen);
  return Frame();
}

bool ScriptRunner::TapBall(std::string_view, Args w) {
  auto i = Int(w[1]);
  auto j = Int(w[2]);
  if (!i || !j) return Fail("ball takes a column and a row");
  const UserController* board = game()->board();
  // The ranges are checked as long long before the casts, so a huge number cannot wrap into a
  // valid cell. A cell outside the board and an empty one give the same message.
  const BallController* ball = board && *i >= 0 && *i < 5 && *j >= 0 && *j < 7
                                   ? board->Ball(static_cast<int>(*i), static_cast<int>(*j))
                                   : nullptr;
  if (!ball) return Fail({"no ball at column ", w[1], ", row ", w[2]});
  const Vec3 p = ball->gameObject().Position();
  return Tap({p.x, p.y});
}

bool ScriptRunner::Step(std::string_view, Args w) {
  auto s = Number(w[1]);
  // At most 3600 s, or 216000 frames; `step 0` is allowed and plays none.
  if (!s || *s < 0 || *s > 3600) return Fail("step takes seconds from 0 to 3600");
  StepSeconds(*s);
  return error_.empty();
}

bool ScriptRunner::SettleCommand(std::string_view, Args) {
  // Fail is called only when error_ is empty, so that the reason a frame failed is not replaced by
  // the time limit's message.
  if (!Settle()) return error_.empty() ? Fail("the game did not settle within 120 s") : false;
  return true;
}

bool ScriptRunner::State(std::string_view, Args) {
  print_(StateJson() + '\n');
  return true;
}

bool ScriptRunner::Back(std::string_view, Args) {
  game()->scene().BackKey();
  return Frame();
}

bool ScriptRunner::Pause(std::string_view, Args w) {
  // The words stand in the order false, true, so that the index is the truth value. No frame is
  // played here: the change falls between two frames.
  const int pause = OneOf(w[1], "false\0true\0");
  if (pause < 0) return Fail("pause takes true or false");
  game()->scene().ApplicationPause(pause == 1);
  return true;
}

bool ScriptRunner::Ad(std::string_view, Args w) {
  if (adClient_) return Fail("the game plays on another ad client; ad drives the scripted one");
  // An absent or unknown word gives -1 and falls through to the message at the end. The index
  // follows the order in the literal, so both must change together.
  const int what = OneOf(w.size() > 1 ? w[1] : "", "watch\0close\0available\0");
  const int available = w.size() == 3 ? OneOf(w[2], "false\0true\0") : -1;
  if (what == 2 && available >= 0)
    ads_.SetAvailable(available == 1);
  else if (what == 0 && w.size() == 2)
    ads_.Watch();
  else if (what == 1 && w.size() == 2)
    ads_.Close();
  else
    return Fail("ad takes available true|false, watch or close");
  return Frame();
}

bool ScriptRunner::ShareCommand(std::string_view, Args w) {
  // RunLine has already made sure of three arguments, so w[1] to w[3] exist.
  const auto result = ParseShareResult(w[2]);
  if (w[1] != "result" || !result)
    return Fail("share takes result Shared|NotShared|Unknown and a target");
  // A quoted target may be empty or hold spaces.
  if (!shareSheet().Answer(*result, std::string(Unquoted(w[3])))) return Fail("no share sheet is open");
  return Frame();
}

bool ScriptRunner::TypeCommand(std::string_view line, Args w) {
  if (keysIn_) return Fail("the game plays on another keyboard; type drives the scripted one");
  // Taken from the line, not from the words, so spaces inside and at the end are typed as well.
  // Only the one space after the verb is dropped: `type  a` with two spaces types " a". Quotes are
  // typed as they stand, and `type` alone gives an empty text.
  std::string_view text = From(line, w[0]).substr(w[0].size());
  if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!keys_.Type(std::string(text))) return Fail("no text field takes keys");
  return Frame();
}

bool ScriptRunner::EnterCommand(std::string_view, Args) {
  if (keysIn_) return Fail("the game plays on another keyboard; enter drives the scripted one");
  if (!keys_.Enter()) return Fail("no text field takes keys");
  return Frame();
}

bool ScriptRunner::ClipboardCommand(std::string_view, Args w) {
  if (clipboardIn_)
    return Fail("the game plays on another clipboard; clipboard drives the recorded one");
  // The modes in RecordingClipboard::Mode's order.
  static_assert(static_cast<int>(RecordingClipboard::Mode::Later) == 2);
  // The first three indices are cast straight to Mode below, so their order has to follow the
  // enum's; answer comes after them as 3.
  const int what = OneOf(w.size() > 1 ? w[1] : "", "take\0refuse\0later\0answer\0");
  if (w.size() == 2 && what >= 0 && what < 3) {
    clipboard_.mode = static_cast<RecordingClipboard::Mode>(what);
    return true;
  }
  const int answer = w.size() == 3 ? OneOf(w[2], "refused\0copied\0") : -1;
  if (what == 3 && answer >= 0) {
    // Setting a mode works before the start, so the table asks for no game; an answer plays a
    // frame and does need one.
    if (!NeedStarted()) return false;
    if (!clipboard_.AnswerNext(answer == 1)) return Fail("the clipboard holds no answer");
    return Frame();
  }
  return Fail("clipboard takes take, refuse, later or answer copied|refused");
}

// In order: a client given from outside, then the scripted one if `score on` was used or the
// configuration names a server, else none.
ScoreClient* ScriptRunner::scoreClient() {
  if (scoresIn_) return scoresIn_;
  if (scoresOn_ || (config_ && config_->Get(ConfigKey::ScoreServer))) return &scores_;
  return nullptr;
}

// Null before the start and in a scene whose Main object is absent or has no ScoreSender, so
// callers test it.
ScoreSender* ScriptRunner::Sender() const {
  GameObject* main = game() ? game()->scene().Find("Main") : nullptr;
  return main ? main->GetComponent<ScoreSender>() : nullptr;
}

bool ScriptRunner::ScoreCommand(std::string_view line, Args w) {
  const size_t n = w.size();
  const int what = OneOf(n > 1 ? w[1] : "", "on\0answer\0name\0top\0wait\0");
  if (what == 0 && n == 2) {
    scoresOn_ = true;
    // A game that is already running gets the client here; one made later gets it through Outside.
    if (game()) game()->scene().services.scores = scoreClient();
    return true;
  }
  // Each bracket is a form that is allowed: answer and name with at least one more word, top with
  // at most one, wait with none. An unknown word, or `on` with something behind it, fits none of
  // them and gets the message.
  if (!((what == 1 || what == 2) && n >= 3) && !(what == 3 && n <= 3) && !(what == 4 && n == 2))
    return Fail("score takes on, answer STATUS [retry=S] [BODY], name NAME, top [DATE] or wait");
  if (!NeedStarted()) return false;
  ScoreSender* sender = Sender();
  if (what == 1) {
    if (scoresIn_) return Fail("the game plays on a real score server; score answer drives the scripted one");
    const std::optional<long long> status = Int(w[2]);
    if (!status || *status < 0 || *status > 599)
      return Fail("score answer takes a status from 0 to 599");
    // The index of the body's first word. In `score answer 429 retry=5 slow down` the retry word
    // moves it from 3 to 4 and the body is "slow down"; with nothing left the body is empty.
    size_t next = 3;
    std::optional<int> retryAfter;
    if (n > 3 && w[3].starts_with("retry=")) {
      retryAfter = ParseRetryAfter(w[3].substr(6));
      if (!retryAfter) return Fail("score answer's retry= takes whole seconds");
      next = 4;
    }
    // The body is the rest of the line as written, spaces and all.
    const std::string_view body = n > next ? From(line, w[next]) : std::string_view();
    if (!scores_.Answer(static_cast<int>(*status), std::string(body), retryAfter))
      return Fail("no score request is waiting");
  } else if (what == 2) {
    if (!sender || !sender->SetName(Unquoted(TrimEnd(From(line, w[2])))))
      return Fail("a name is 1 to 16 letters, digits, spaces, - and _");
    // Setting the name plays no frame, unlike answer, top and wait, which end in one.
    return true;
  } else if (what == 3) {
    const std::string date = n == 3 ? std::string(w[2]) : replay::DateText(replay::DayOf(ClockNow()));
    if (!replay::DayFromDate(date)) return Fail("score top takes a date as YYYY-MM-DD");
    if (sender) sender->AskTop(date);
  } else {
    // The limit is real time, not frames, because a real server answers in its own time. Frames go
    // on during the wait so that the game can take the answers in.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sender && (sender->Sending() || sender->TopAsked())) {
      if (std::chrono::steady_clock::now() > until) return Fail("the score server did not answer within 20 s");
      // 5 ms, asleep; std::this_thread::sleep_for brings long double arithmetic to the page.
      const timespec pause{0, 5'000'000};
      nanosleep(&pause, nullptr);
      if (!Frame()) return false;
    }
  }
  return Frame();
}

bool ScriptRunner::ReplayCommand(std::string_view, Args w) {
  return PlayReplay(w[1]);
}

// Plays the code's actions one by one, settling before the first and after each, so that an action
// meets a board at rest. Leaves the replayed round open on the player's board.
bool ScriptRunner::PlayReplay(std::string_view code) {
  const replay::ReadResult read = replay::Read(code);
  if (!read) return Fail({"replay: ", read.error});
  UserController* board = game()->board();
  if (!board) return Fail("replay: the game has no board");
  board->OpenReplay(*read.round);
  if (!Settle()) return error_.empty() ? Fail("replay: the board did not settle") : false;
  const std::vector<replay::Action>& actions = read.round->actions;
  for (size_t i = 0; i < actions.size(); ++i) {
    if (!board->Perform(actions[i]))
      return Fail({"replay: action ", std::to_string(i + 1), " could not be made on the board"});
    if (!Settle()) return error_.empty() ? Fail("replay: the board did not settle") : false;
  }
  const replay::Tape* tape = board->Tape();
  // The board keeps a tape of what it plays, and that tape has to spell the very code that was
  // given. Otherwise the round went another way, even though each action could be made.
  if (!tape || tape->Code() != code)
    return Fail("replay: the board played the code to another end");
  return true;
}

// Stops at the first failing line and returns 2, leaving the rest unread; 0 means the script was
// played to its end. Blank and comment lines count towards the number.
int ScriptRunner::Run(std::istream& in, std::ostream& err) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!RunLine(line)) {
      err << "line " << number << ": " << error_ << '\n';
      return 2;
    }
  }
  return 0;
}

// Needs a running game, but its board and data may be null. Most keys are then still written, with
// 0, false, null or an empty list, so that a reader finds the same shape.
std::string ScriptRunner::StateJson() {
  StateLine j;
  Scene& scene = game()->scene();
  const UserController* board = game()->board();
  const DataManagerController* data = game()->data();
  // found asks only whether the scene has an object of that name; shown takes an object and also
  // wants it and its parents active.
  auto found = [&scene](const char* name) { return scene.Find(name) != nullptr; };
  auto shown = [](const GameObject* o) { return o && o->activeInHierarchy(); };
  j.KeyOpen("columns", '[');
  for (int i = 0; i < UserController::kColumns; ++i) {
    j.Item();
    j.Raw('[');
    // The test for a board sits in the loop's condition, so without one each column is still
    // written, as an empty array.
    for (int k = 0; board && k < static_cast<int>(board->balls[i].size()); ++k) {
      j.Item();
      j.Int(board->GetBallValue(i, k));
    }
    j.Raw(']');
  }
  j.Raw(']');
  j.KeyOpen("balls", '[');
  for (int i = 0; i < UserController::kColumns; ++i) {
    j.Item();
    j.Raw('[');
    for (int k = 0; board && k < static_cast<int>(board->balls[i].size()); ++k) {
      j.Item();
      const BallController* b = board->Ball(i, k);
      // An empty cell is written as null, not skipped, so that the place in the array remains the
      // row.
      if (!b) {
        j.Null();
        continue;
      }
      const Vec3 p = b->gameObject().Position();
      const GameObject* ring = b->gameObject().FindChild("Circle");
      // A tuple read by position: value, column, row, x, y, tag, the ring's scale (0 without a
      // ring), pulse. Its commas are written by hand, so a new field belongs at the end, where it
      // shifts none of the others.
      j.Raw('[');
      j.Int(b->_ballValue);
      j.Raw(',');
      j.Int(b->_xIndex);
      j.Raw(',');
      j.Int(b->_yIndex);
      j.Raw(',');
      j.Real(p.x);
      j.Raw(',');
      j.Real(p.y);
      j.Raw(',');
      j.Text(b->gameObject().tag());
      j.Raw(',');
      j.Real(ring ? ring->localScale.x : 0);
      j.Raw(',');
      j.Bool(b->isPulseActive);
      j.Raw(']');
    }
    j.Raw(']');
  }
  j.Raw(']');
  const BallController* shooter = board ? board->CurrentBall() : nullptr;
  // The shooter is the waiting ball; once shot it belongs to its column.
  if (shooter && board && !board->isActiveBall) {
    j.KeyInt("shooter", shooter->_ballValue);
    j.KeyReal("shooterX", shooter->gameObject().Position().x);
  } else {
    j.KeyNull("shooter");
    j.KeyNull("shooterX");
  }
  // Open when a press on the play area would reach the board and start an aim: no shot or
  // strike under way and no panel over the board.
  const Vec2 pressAt = WorldToScreen({0, -4.f});
  j.KeyBool("inputOpen", board && !board->isActiveBall && !board->isActivePowerUp &&
                             !board->StrikeRunning() &&
                             scene.PointerTargetAt(pressAt) == &board->gameObject());
  // Without a line object the three keys stay, as false, 0 and false; refused can be true only
  // while the line is shown.
  const GameObject* line = board ? board->line.Get() : nullptr;
  const auto* lr = line ? line->GetComponent<LineRenderer>() : nullptr;
  j.KeyOpen("line", '{');
  j.KeyBool("shown", shown(line));
  j.KeyReal("x", lr ? lr->points[0].x : 0);
  j.KeyBool("refused", board && shown(line) && board->LineRefused());
  j.Raw('}');
  j.KeyInt("score", data ? data->GetCount() : 0);
  j.KeyInt("bestScore", data ? data->GetBestCount() : 0);
  j.KeyInt("bestValue", data ? data->GetBestValue() : 0);
  j.KeyInt("maxBallValue", board ? board->maxBallValue : 0);
  // Without the data object the keys from level to hammers are left out altogether, unlike the
  // ones above, which fall back to 0.
  if (data) {
    j.KeyInt("level", data->GetLevelId());
    const auto* next = data->nextLevelText.Get<Text>();
    // Read back from the label on the screen, so it is what the player sees. A label that is not a
    // plain integer gives null.
    const auto nextLevel = next ? Int(next->text) : std::nullopt;
    if (nextLevel)
      j.KeyInt("nextLevel", *nextLevel);
    else
      j.KeyNull("nextLevel");
    j.KeyInt("progress", data->LevelProgress());
    j.KeyReal("bar", data->BarFill());
    j.KeyInt("levelReached", data->LevelReached());
    j.KeyInt("rewardsDue", data->LevelRewardsDue());
    j.KeyInt("coins", data->GetCoinCount());
    j.KeyInt("hammers", data->GetHummerCount());
  }
  {
    // The code of the round being played (board/Replay.h); null when it has none.
    const std::string code = board ? board->ReplayCode() : std::string();
    j.Key("replay").TextOrNull(code, !code.empty());
  }
  if (const WatchController* w = game()->watch()) {
    j.KeyOpen("watch", '{');
    j.KeyInt("index", static_cast<long long>(w->Index()));
    j.KeyInt("total", static_cast<long long>(w->Total()));
    j.KeyBool("playing", w->Playing());
    j.Raw('}');
  } else {
    j.KeyNull("watch");
  }
  j.KeyBool("finger", board && board->currentFinger);
  j.KeyBool("hammerButton", shown(board ? board->hummerPowerupButton.Get() : nullptr));
  j.KeyBool("hammerMode", board && board->isActivePowerUp);
  const auto* hammerPanel = board ? board->hummerPanel.Get<RectTransform>() : nullptr;
  j.KeyReal("hammerPanelY", hammerPanel ? hammerPanel->anchoredPosition.y : 0);
  j.KeyBool("shop", found("HummerBankMenu"));
  // The shown buttons whose price the wallet cannot pay, by their handlers.
  j.KeyOpen("unaffordable", '[');
  scene.ForEachObject([&](GameObject& o) {
    const auto* priced = o.GetComponent<PricedButton>();
    const auto* button = o.GetComponent<Button>();
    if (!priced || !button || !priced->Dimmed() || !IsShownUi(o)) return;
    j.Item();
    j.Text(button->handler);
  });
  j.Raw(']');
  {
    const GameObject* group = scene.Find("LooseMenuButtonGroup");
    const auto* g = group ? group->GetComponent<LooseMenuButtonGroupController>() : nullptr;
    auto text = [&j](const char* key, const ObjectRef& r) {
      const Text* t = r.Get<Text>();
      j.KeyText(key, t ? std::string_view(t->text) : std::string_view());
    };
    j.KeyOpen("lossPanel", '{');
    j.KeyBool("shown", board && board->LossPanelShown());
    // The four texts are the panel's own labels and appear only if the panel's group is in the
    // scene; shown is written either way.
    if (g) {
      text("score", g->_score);
      text("bestScore", g->_bestScore);
      text("maxBallValue", g->_maxBallValue);
      text("bestMaxBallValue", g->_bestMaxBallValue);
    }
    j.Raw('}');
    j.KeyBool("newBest", found("LooseNewBest"));
  }
  {
    // The level-complete celebration.
    const GameObject* w = scene.Find("WinAnimationManager");
    const auto* win = w ? w->GetComponent<WinAnimationManager>() : nullptr;
    auto track = [&j](const char* key, const ObjectRef* r) {
      const GameObject* o = r ? r->Get() : nullptr;
      // An animation counts only while its object is active, so a hidden hero or gift gives null
      // whatever it last played.
      const auto* sk = o && o->activeInHierarchy() ? o->GetComponent<SkeletonAnimation>() : nullptr;
      const std::string_view name = sk ? std::string_view(sk->CurrentAnimation()) : "";
      j.Key(key).TextOrNull(name, !name.empty());
    };
    const std::string_view phase = win ? win->Phase() : std::string_view();
    j.Key("celebration").TextOrNull(phase, !phase.empty());
    track("hero", win ? &win->heroJumpAnimation : nullptr);
    track("gift", win ? &win->giftBoxSkeletonAnimation : nullptr);
    j.KeyBool("choicePanel", shown(win ? win->unBlockerPanel.Get() : nullptr));
    // A coin counts only if its reference still leads to a controller, its object is active and it
    // is in flight; coins at rest or hidden are passed over.
    int flying = 0;
    if (const auto* coins = win ? win->coinsUp.Get<CoinFlightManager>() : nullptr)
      for (const ObjectRef& c : coins->coins)
        if (const auto* coin = c.Get<CoinFlightController>();
            coin && coin->gameObject().activeInHierarchy() && coin->Flying())
          ++flying;
    j.KeyInt("coinsFlying", flying);
    j.KeyBool("rateUs", found("RateUsMenu"));
    j.KeyBool("x3Text", shown(win ? win->x3Text.Get() : nullptr));
  }
  {
    // The daily round in play, with its day's figures as the store holds them.
    const std::optional<int> day = board ? board->DailyDay() : std::nullopt;
    if (day) {
      const daily::Records r = board->DailyRecords();
      j.KeyOpen("daily", '{');
      j.KeyText("date", replay::DateText(*day));
      j.KeyInt("best", r.BestOn(*day));
      j.KeyInt("streak", r.StreakOn(*day));
      j.KeyInt("attempt", r.AttemptOn(*day));
      j.Raw('}');
    } else {
      j.KeyNull("daily");
    }
    j.KeyBool("dailyPanel", board && board->DailyPanelShown());
  }
  j.KeyBool("mainMenu", found("MainMenu"));
  j.KeyBool("pausePanel", found("PauseMenu"));
  j.KeyReal("timeScale", scene.time.timeScale);
  // The three switches as their controllers hold them (what plays, not what is stored).
  const GameObject* soundManager = scene.Find("SoundManager");
  const GameObject* musicManager = scene.Find("MusicManager");
  const GameObject* vibrationManager = scene.Find("VibrationManager");
  const auto* sound = soundManager ? soundManager->GetComponent<SoundController>() : nullptr;
  const auto* music = musicManager ? musicManager->GetComponent<MusicController>() : nullptr;
  const auto* vibration =
      vibrationManager ? vibrationManager->GetComponent<VibrationManager>() : nullptr;
  j.KeyBool("sound", sound && sound->SoundParam());
  j.KeyBool("music", music && music->MusicParam());
  j.KeyBool("vibration", vibration && vibration->VibroState());
  if (const std::optional<double> reminder = notifier().NextDueIn())
    j.KeyReal("reminder", *reminder);
  else
    j.KeyNull("reminder");
  j.KeyOpen("outbox", '[');  // each line is a JSON object already
  for (const std::string& sent : analytics().outbox().TakeWritten()) {
    j.Item();
    j.Raw(sent);
  }
  j.Raw(']');

  // Texts by object name; where several share a name (the floating bonus texts), the first.
  j.KeyOpen("texts", '{');
  std::vector<std::string_view> named;
  scene.ForEachObject([&](GameObject& o) {
    auto* t = o.GetComponent<Text>();
    if (!t || !o.activeInHierarchy()) return;
    if (std::find(named.begin(), named.end(), o.name()) != named.end()) return;
    named.push_back(o.name());
    j.Item();
    j.Text(o.name());
    j.Raw(':');
    j.Text(t->text);
  });
  j.Raw('}');
  // The same choice as in Outside, so the state describes the client the game really plays on.
  const VideoAdClient& ads = adClient_ ? *adClient_ : ads_;
  j.KeyOpen("ad", '{');
  j.KeyBool("available", ads.Available());
  j.Key("showing").TextOrNull(ads.Showing() ? &*ads.Showing() : nullptr);
  j.Raw('}');
  if (const ShareRequest* r = shareSheet().Showing()) {
    j.KeyOpen("shareSheet", '{');
    j.KeyText("subject", r->subject);
    j.KeyText("text", r->text);
    j.Key("file").TextOrNull(r->files.empty() ? nullptr : &r->files.front());
    j.Key("link").TextOrNull(r->link, !r->link.empty());
    j.Raw('}');
  } else {
    j.KeyNull("shareSheet");
  }
  {
    // The last text the clipboard took.
    const std::optional<std::string>& copied = clipboard().LastCopied();
    j.Key("clipboard").TextOrNull(copied ? &*copied : nullptr);
  }
  {
    // The text field taking keys, with what it was given.
    const TextInput& keys = textInput();
    if (keys.Active()) {
      j.KeyOpen("textField", '{');
      j.KeyText("text", keys.Text());
      j.Raw('}');
    } else {
      j.KeyNull("textField");
    }
  }
  // Both are needed, a sender in the scene and a client in its services; lacking either, the whole
  // key is null.
  if (const ScoreSender* sender = Sender(); sender && game()->scene().services.scores) {
    // The score client: the requests waiting for the script's answer, the stored queue, the
    // kept answer and the top list as the game reads them.
    const scores::State st = sender->Load();
    j.KeyOpen("scoreServer", '{');
    j.KeyOpen("waiting", '[');
    for (const ScoreRequest& r : scores_.Waiting()) {
      j.Item();
      j.Raw('{');
      j.KeyText("method", r.method);
      j.KeyText("path", r.path);
      j.KeyText("body", r.body);
      j.KeyText("token", r.token);
      j.Raw('}');
    }
    j.Raw(']');
    j.KeyOpen("queue", '[');
    for (const std::string& q : st.queue) {
      j.Item();
      j.Text(q);
    }
    j.Raw(']');
    j.KeyText("name", st.name);
    j.KeyText("token", st.token);
    j.KeyBool("sending", sender->Sending());
    j.KeyInt("tries", sender->Tries());
    // The wait left, in the scene's real time: a next try at 12.5 read at 10 gives 2.5, and one
    // already past gives 0, not a negative number.
    j.KeyReal("retryIn", std::max(0.0, sender->NextTry() - game()->scene().time.realTime));
    if (st.answer) {
      j.KeyOpen("answer", '{');
      j.KeyInt("status", st.answer->status);
      j.KeyText("date", st.answer->date);
      j.KeyInt("rank", st.answer->rank);
      j.KeyInt("total", st.answer->total);
      j.Raw('}');
    } else {
      j.KeyNull("answer");
    }
    j.KeyText("topDate", sender->TopDate());
    j.KeyOpen("top", '[');
    for (const scores::TopEntry& e : sender->Top()) {
      j.Item();
      j.Raw('{');
      j.KeyInt("rank", e.rank);
      j.KeyText("name", e.name);
      j.KeyInt("score", e.score);
      j.KeyText("replay", e.replay);
      j.Raw('}');
    }
    j.Raw("]}");
  } else {
    j.KeyNull("scoreServer");
  }
  j.Key("prefs");
  // Appends straight to the buffer behind the colon that Key has just written, so nothing may be
  // written between these two calls.
  json::AppendObject(j.text(), prefs_.All());
  j.KeyOpen("events", '[');
  for (const std::string& e : game()->calls().Take()) {
    j.Item();
    j.Text(e);
  }
  // Closes the events array and then the brace that the constructor opened; keys added to the
  // state must come before this.
  j.Raw("]}");
  return j.str();
}

}  // namespace tp
