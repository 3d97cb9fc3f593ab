// What must hold for any input of each reader of outside input: the board text, the saved
// game as the scene resumes it, the desktop store's file, the runner's script lines and the
// replay codes. Each check takes the raw input bytes and returns what broke, or an empty
// string. The libFuzzer targets beside this file abort on a non-empty answer; the corpus test
// in the normal test build runs every committed corpus file through the same checks.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/sim/Script.h"
#include "backends/store/SqlitePreferenceStore.h"
#include "board/BallController.h"
#include "board/BoardText.h"
#include "board/Replay.h"
#include "board/Rules.h"
#include "board/UserController.h"
#include "platform/prefs.h"
#include "progress/DataManagerController.h"
#include "saves/SaveProgressController.h"

namespace tp::fuzz {

namespace detail {

inline std::vector<std::string_view> Lines(std::string_view input) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start <= input.size()) {
    const size_t end = std::min(input.find('\n', start), input.size());
    out.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

inline std::string Show(const BoardColumns& columns) {
  std::string s;
  for (const auto& column : columns) {
    for (int v : column) s += std::to_string(v) + ';';
    s += '|';
  }
  return s;
}

inline std::string Show(std::string_view bytes) {
  std::string s = "\"";
  for (unsigned char c : bytes.substr(0, 80)) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      s += buf;
    }
  }
  return s + (bytes.size() > 80 ? "\"..." : "\"");
}

inline std::optional<int32_t> Int32(std::string_view s) {
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// The board's columns as values, or what is wrong with them at rest.
inline std::string RestingBoard(const UserController& board, int valueLimit, BoardColumns& out) {
  for (int i = 0; i < kBoardColumns; ++i) {
    const auto& column = board.balls[i];
    if (static_cast<int>(column.size()) > UserController::kRows - 1)
      return "column " + std::to_string(i) + " holds " + std::to_string(column.size()) +
             " balls at rest";
    out[static_cast<size_t>(i)].clear();
    for (int j = 0; j < static_cast<int>(column.size()); ++j) {
      const BallController* b = board.Ball(i, j);
      if (!b) return "column " + std::to_string(i) + " has a gap at row " + std::to_string(j);
      if (b->_ballValue < 0 || b->_ballValue >= valueLimit)
        return "ball at " + std::to_string(i) + "," + std::to_string(j) + " has value " +
               std::to_string(b->_ballValue);
      if (b->_xIndex != i || b->_yIndex != j)
        return "ball at " + std::to_string(i) + "," + std::to_string(j) + " records " +
               std::to_string(b->_xIndex) + "," + std::to_string(b->_yIndex);
      out[static_cast<size_t>(i)].push_back(b->_ballValue);
    }
  }
  return {};
}

// A minimal JSON reader: true when text is exactly one JSON value in valid UTF-8.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : s_(text) {}
  bool Whole() {
    if (!Value(0)) return false;
    Space();
    return i_ == s_.size();
  }

 private:
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
      ++i_;
  }
  bool Eat(char c) {
    Space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool Literal(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  bool Number() {
    const size_t from = i_;
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    const size_t digits = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    if (i_ == digits || (s_[digits] == '0' && i_ - digits > 1)) return false;
    if (i_ < s_.size() && s_[i_] == '.') {
      const size_t f = ++i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      if (i_ == f) return false;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      const size_t e = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      if (i_ == e) return false;
    }
    return i_ > from;
  }
  bool String() {
    if (i_ >= s_.size() || s_[i_] != '"') return false;
    ++i_;
    while (i_ < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++i_ >= s_.size()) return false;
        const char e = s_[i_++];
        if (e == 'u') {
          for (int k = 0; k < 4; ++k, ++i_)
            if (i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_]))) return false;
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
        continue;
      }
      if (c < 0x80) {
        ++i_;
        continue;
      }
      // A well-formed UTF-8 sequence: no overlong form, no surrogate, nothing past U+10FFFF.
      size_t n = 0;
      unsigned char lo = 0x80, hi = 0xbf;
      if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
      } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) lo = 0xa0;
        if (c == 0xed) hi = 0x9f;
      } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
      } else {
        return false;
      }
      if (i_ + n > s_.size()) return false;
      const auto b1 = static_cast<unsigned char>(s_[i_ + 1]);
      if (b1 < lo || b1 > hi) return false;
      for (size_t k = 2; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s_[i_ + k]);
        if (b < 0x80 || b > 0xbf) return false;
      }
      i_ += n;
    }
    return false;
  }
  bool Value(int depth) {
    if (depth > 64) return false;
    Space();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '{') {
      ++i_;
      if (Eat('}')) return true;
      do {
        Space();
        if (!String() || !Eat(':') || !Value(depth + 1)) return false;
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      ++i_;
      if (Eat(']')) return true;
      do {
        if (!Value(depth + 1)) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"') return String();
    if (c == 't') return Literal("true");
    if (c == 'f') return Literal("false");
    if (c == 'n') return Literal("null");
    return Number();
  }

  std::string_view s_;
  size_t i_ = 0;
};

// The words of a script line as the runner splits them, after its comment rule.
inline std::vector<std::string_view> ScriptWords(std::string_view line) {
  if (size_t hash = line.find('#'); hash != std::string_view::npos) {
    const size_t quote = line.find('"');
    if (quote == std::string_view::npos || hash < quote) line = line.substr(0, hash);
  }
  std::vector<std::string_view> out;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && space(line[i])) ++i;
    if (i >= line.size()) break;
    size_t j = i;
    if (line[i] == '"') {
      j = line.find('"', i + 1);
      j = j == std::string_view::npos ? line.size() : j + 1;
    } else {
      while (j < line.size() && !space(line[j])) ++j;
    }
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// A private folder for one run of a check, emptied before and after.
class TempFolder {
 public:
  explicit TempFolder(std::string_view name) {
    namespace fs = std::filesystem;
    path_ = fs::temp_directory_path() /
            ("tp-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(path_, ec);
    fs::create_directories(path_, ec);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Every key the store lists reads back the same through the game's accessors.
inline std::string ReadEveryKey(const PreferenceStore& store) {
  constexpr int32_t kFallback = -123456789;
  for (const auto& [key, value] : store.All()) {
    const std::string k = Show(key);
    if (!store.HasKey(key)) return "All() lists key " + k + " that HasKey denies";
    if (const auto* i = std::get_if<int32_t>(&value)) {
      const int32_t got = store.GetInt(key, kFallback);
      if (got != *i)
        return "key " + k + " lists as " + std::to_string(*i) + " but reads as " +
               std::to_string(got);
      if (store.GetString(key, "fallback") != "fallback")
        return "integer key " + k + " also reads as a text";
    } else {
      const std::string& text = std::get<std::string>(value);
      const std::string got = store.GetString(key,
                                              "\x01"
                                              "fallback");
      if (got != text) return "key " + k + " lists as " + Show(text) + " but reads as " + Show(got);
      if (store.GetInt(key, kFallback) != kFallback)
        return "text key " + k + " also reads as an integer";
    }
  }
  return {};
}

// Writes one key of each kind and reads them back.
inline std::string WriteAndReadBack(PreferenceStore& store) {
  store.SetInt("fuzzProbe", -7);
  store.SetString("fuzzProbeText", "3;1;|0;|2;4;1;||4;|");
  store.Save();
  if (!store.HasKey("fuzzProbe") || store.GetInt("fuzzProbe", 0) != -7)
    return "a written integer does not read back";
  if (store.GetString("fuzzProbeText", "") != "3;1;|0;|2;4;1;||4;|")
    return "a written text does not read back";
  return {};
}

// The store opens a database in write-ahead mode before it finds out the database is not
// its own, and that rewrites the header's journal mode and counters; nothing else may change.
inline bool KeptAsItWas(std::string_view kept, std::string_view original) {
  if (kept.size() != original.size()) return false;
  if (kept == original) return true;
  if (original.size() < 100 || !original.starts_with(std::string_view("SQLite format 3\0", 16)))
    return false;
  for (size_t i = 0; i < original.size(); ++i) {
    // The journal mode, the change counter, the size in pages, and the change and library
    // version it was written by.
    const bool header = i == 18 || i == 19 || (i >= 24 && i < 32) || (i >= 92 && i < 100);
    if (!header && kept[i] != original[i]) return false;
  }
  return true;
}

inline std::string StoreCheckAt(const std::filesystem::path& dir, const std::string& path,
                                std::string_view original) {
  namespace fs = std::filesystem;
  std::string log, later;
  const auto keepFirst = [&later](const std::string& line) {
    if (later.empty()) later = line;
  };
  std::unique_ptr<PreferenceStore> store = SqlitePreferenceStore::Open(path, &log, keepFirst);
  if (!store) return "Open answered no store";
  if (!dynamic_cast<SqlitePreferenceStore*>(store.get()))
    return "Open fell back to a store in memory: " + log;
  // A file taken for damaged is kept, byte for byte, under another name.
  if (!log.empty()) {
    bool kept = false;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.find(".damaged-") == std::string::npos || name.ends_with("-wal") ||
          name.ends_with("-shm") || name.ends_with("-journal"))
        continue;
      kept = kept || KeptAsItWas(ReadFile(e.path()), original);
    }
    if (!kept) return "the damaged file was not kept as it was: " + log;
  }
  if (std::string e = ReadEveryKey(*store); !e.empty()) return e;
  if (std::string e = WriteAndReadBack(*store); !e.empty()) return e;
  // A store that opened works: what goes wrong later is said on this line.
  if (!later.empty()) return "the store opened does not work: " + later;
  store.reset();
  // The store as left is a valid one: it opens without complaint and keeps the written keys.
  log.clear();
  store = SqlitePreferenceStore::Open(path, &log, keepFirst);
  if (!log.empty()) return "the store as written is not valid on reopening: " + log;
  if (!store || store->GetInt("fuzzProbe", 0) != -7 ||
      store->GetString("fuzzProbeText", "") != "3;1;|0;|2;4;1;||4;|")
    return "the written keys are gone after reopening";
  if (std::string e = ReadEveryKey(*store); !e.empty()) return e;
  return later.empty() ? std::string() : "the store reopened does not work: " + later;
}

}  // namespace detail

// The stored board text. Parsed with the game's limits and with edge limits: a board is
// rejected whole or is valid, and a valid one written back reads the same.
inline std::string CheckBoardText(std::string_view input) {
  struct Limits {
    int maxRows;
    int valueLimit;
  };
  for (const Limits l : {Limits{6, 30}, Limits{0, 5}, Limits{1, 1}, Limits{7, 1 << 30}}) {
    const std::string at =
        " (maxRows " + std::to_string(l.maxRows) + ", values " + std::to_string(l.valueLimit) + ")";
    const std::optional<BoardColumns> board = ParseBoardText(input, l.maxRows, l.valueLimit);
    if (!board) continue;
    for (size_t c = 0; c < board->size(); ++c) {
      const auto& column = (*board)[c];
      if (static_cast<int>(column.size()) > l.maxRows)
        return "column " + std::to_string(c) + " holds " + std::to_string(column.size()) +
               " values" + at;
      for (int v : column)
        if (v < 0 || v >= l.valueLimit)
          return "column " + std::to_string(c) + " holds value " + std::to_string(v) + at;
    }
    const std::string written = detail::Show(*board);
    const std::optional<BoardColumns> again = ParseBoardText(written, l.maxRows, l.valueLimit);
    if (!again) return "the board written back as " + written + " is rejected" + at;
    if (*again != *board)
      return "the board written back as " + written + " reads as " + detail::Show(*again) + at;
  }
  return {};
}

// The whole saved game through the real scene. The input is lines:
//   1  currentLevelData (always stored, as text)
//   2  currentBallValue   3 count   4 levelId   5 CoinCount   6 HummerCount
//   7  bestCount          8 bestValue
//   9  the column shot, 0 to 4 (anything else shoots column 2)
//  10  levelProgress
// Lines 2 to 8 and 10: a 32-bit decimal integer is stored as an integer, any other text as a text
// (a key of the wrong kind), an empty or missing line leaves the key out.
// The game resumes the stored board when it is one the game would write, and starts a new
// board otherwise; after one shot it comes to rest with a valid board that is what it stored,
// and a restart of the app resumes exactly that board.
inline std::string CheckSavedGame(std::string_view input) {
  using detail::Show;
  const std::vector<std::string_view> lines = detail::Lines(input);
  auto line = [&](size_t i) { return i < lines.size() ? lines[i] : std::string_view(); };
  MemoryPreferenceStore prefs;
  const std::string_view stored = line(0);
  prefs.SetString(prefkeys::kCurrentLevelData, stored);
  const std::string_view intKeys[] = {prefkeys::kCurrentBallValue, prefkeys::kCount,
                                      prefkeys::kLevelId,          prefkeys::kCoinCount,
                                      prefkeys::kHummerCount,      prefkeys::kBestCount,
                                      prefkeys::kBestValue,        prefkeys::kLevelProgress};
  for (size_t k = 0; k < std::size(intKeys); ++k) {
    const std::string_view text = line(k < 7 ? k + 1 : k + 2);
    if (text.empty()) continue;
    if (auto v = detail::Int32(text))
      prefs.SetInt(intKeys[k], *v);
    else
      prefs.SetString(intKeys[k], text);
  }
  const std::optional<int32_t> column = detail::Int32(line(8));
  const int shot = column && *column >= 0 && *column < kBoardColumns ? *column : 2;

  std::ostringstream out;
  ScriptRunner runner(prefs, 1, out);
  auto run = [&](const std::string& l) -> std::string {
    if (runner.RunLine(l)) return {};
    return "runner line '" + l + "': " + runner.Error();
  };
  if (std::string e = run("start"); !e.empty()) return e;
  Game& game = *runner.game();
  const UserController* board = game.board();
  if (!board) return "the scene has no board";
  const auto* tpl = board->ballsObject.Get();
  const auto* tplBall = tpl ? tpl->GetComponent<BallController>() : nullptr;
  if (!tplBall || tplBall->ballsType.empty()) return "the ball template has no sprites";
  const int valueLimit = static_cast<int>(tplBall->ballsType.size());

  // Resumed or new, as the stored text says.
  const std::optional<BoardColumns> expected =
      ParseBoardText(stored, UserController::kRows - 1, valueLimit);
  BoardColumns atStart;
  if (std::string e = detail::RestingBoard(*board, valueLimit, atStart); !e.empty())
    return "at start: " + e;
  const BallController* shooter = board->CurrentBall();
  if (!shooter) return "at start: no ball at the shooter";
  if (expected) {
    if (atStart != *expected)
      return "stored board " + Show(stored) + " resumed as " + detail::Show(atStart);
    // The round's score comes back with its board (a count stored as a text reads as none).
    const auto count = line(2).empty() ? std::nullopt : detail::Int32(line(2));
    const DataManagerController* data = game.data();
    if (data && data->GetCount() != count.value_or(0))
      return "stored count " + std::string(line(2)) + " resumed as " +
             std::to_string(data->GetCount());
    const auto ballValue = line(1).empty() ? std::nullopt : detail::Int32(line(1));
    if (ballValue && *ballValue >= 0 && *ballValue < valueLimit &&
        shooter->_ballValue != *ballValue)
      return "stored shooter " + std::to_string(*ballValue) + " resumed as " +
             std::to_string(shooter->_ballValue);
  } else {
    for (const auto& c : atStart)
      if (c.size() != 1 || c[0] < 0 || c[0] > 4)
        return "stored board " + Show(stored) + " was not resumed, but the new board is " +
               detail::Show(atStart);
  }
  if (shooter->_ballValue < 0 || shooter->_ballValue >= valueLimit)
    return "at start: shooter value " + std::to_string(shooter->_ballValue);

  if (std::string e = run("step 0.1"); !e.empty()) return e;
  if (std::string e = run("shoot " + std::to_string(shot)); !e.empty()) return e;
  if (std::string e = run("settle"); !e.empty()) return e;

  BoardColumns atRest;
  if (std::string e = detail::RestingBoard(*board, valueLimit, atRest); !e.empty())
    return "after the shot: " + e;
  if (board->isActiveBall) return "after the shot: a shot is still under way at rest";
  shooter = board->CurrentBall();
  if (!shooter) return "after the shot: no ball at the shooter";
  if (shooter->_ballValue < 0 || shooter->_ballValue >= valueLimit)
    return "after the shot: shooter value " + std::to_string(shooter->_ballValue);
  const std::string text = prefs.GetString(prefkeys::kCurrentLevelData, "\x01");
  if (text != board->BoardText())
    return "after the shot: stored " + Show(text) + " but the board is " + board->BoardText();
  const int32_t storedShooter = prefs.GetInt(prefkeys::kCurrentBallValue, -100);
  if (storedShooter != shooter->_ballValue)
    return "after the shot: stored shooter " + std::to_string(storedShooter) + " but it is " +
           std::to_string(shooter->_ballValue);

  // A restart of the app resumes the board as stored.
  const int shooterValue = shooter->_ballValue;
  if (std::string e = run("reload"); !e.empty()) return e;
  const UserController* resumed = runner.game()->board();
  BoardColumns again;
  if (std::string e = detail::RestingBoard(*resumed, valueLimit, again); !e.empty())
    return "after a restart: " + e;
  if (again != atRest)
    return "the board " + detail::Show(atRest) + " resumed after a restart as " +
           detail::Show(again);
  if (!resumed->CurrentBall() || resumed->CurrentBall()->_ballValue != shooterValue)
    return "the shooter " + std::to_string(shooterValue) + " did not resume after a restart";
  return {};
}

// The desktop store over a damaged file: it opens a working store, keeps a file it cannot
// use, and every key it lists reads the same through the game's accessors.
inline std::string CheckStoreFile(std::string_view input) {
  detail::TempFolder dir("store");
  const std::string path = (dir.path() / "prefs.db").string();
  if (!detail::WriteFile(path, input)) return {};  // the machine's fault, not the store's
  return detail::StoreCheckAt(dir.path(), path, input);
}

// The valid store that CheckStoreWal puts beside its write-ahead log: these two keys, written
// by the store itself (make_corpus.sh makes the same file through the runner).
inline std::string ValidStoreBytes() {
  static const std::string bytes = [] {
    detail::TempFolder dir("store-base");
    const std::string path = (dir.path() / "prefs.db").string();
    {
      std::unique_ptr<PreferenceStore> store = SqlitePreferenceStore::Open(path);
      store->SetInt("CoinCount", 200);
      store->SetString("currentLevelData", "3;1;|0;|2;4;1;||4;|");
    }
    return detail::ReadFile(path);
  }();
  return bytes;
}

// The desktop store over a damaged write-ahead log beside a valid store: the same contract.
inline std::string CheckStoreWal(std::string_view input) {
  const std::string base = ValidStoreBytes();
  detail::TempFolder dir("store-wal");
  const std::string path = (dir.path() / "prefs.db").string();
  if (!detail::WriteFile(path, base) || !detail::WriteFile(path + "-wal", input)) return {};
  return detail::StoreCheckAt(dir.path(), path, base);
}

// The runner's script language. At most kMaxLines lines run, and the harness clamps `step`
// so that one input never plays more than kMaxFrames frames of stepping.
inline constexpr size_t kMaxScriptLines = 32;
inline constexpr double kMaxStepFrames = 3000;

inline std::string CheckScriptLines(std::string_view input) {
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner runner(prefs, 1, out);
  const std::vector<std::string_view> lines = detail::Lines(input);
  double framesLeft = kMaxStepFrames;
  for (size_t n = 0; n < lines.size() && n < kMaxScriptLines; ++n) {
    std::string line(lines[n]);
    const std::vector<std::string_view> w = detail::ScriptWords(line);
    if (w.size() == 2 && w[0] == "step") {
      const std::string arg(w[1]);
      char* end = nullptr;
      const double s = std::strtod(arg.c_str(), &end);
      if (!arg.empty() && end == arg.c_str() + arg.size() && std::isfinite(s) && s > 0) {
        const double allowed = std::max(0.0, std::floor(framesLeft) / 60.0);
        if (s > allowed) line = "step " + std::to_string(allowed);
        framesLeft -= std::min(s, allowed) * 60.0 + 1;
      }
    }
    const size_t printed = out.str().size();
    const bool ok = runner.RunLine(line);
    if (!ok && runner.Error().empty())
      return "line " + std::to_string(n + 1) + " " + detail::Show(line) + " failed with no message";
    // Every state line is one line of valid JSON.
    const std::string fresh = out.str().substr(printed);
    for (std::string_view l : detail::Lines(fresh)) {
      if (l.empty()) continue;
      if (!detail::JsonReader(l).Whole())
        return "line " + std::to_string(n + 1) +
               " printed a state that is not JSON: " + detail::Show(l);
    }
  }
  return {};
}

// A replay code, as a link or the store brings it: refused whole (a message and no round) or
// read to a valid end; a code read is the round's own code, and the rules play its round to
// the end the reader gave.
inline std::string CheckReplayCode(std::string_view input) {
  const replay::ReadResult read = replay::Read(input);
  if (!read) {
    if (read.error.empty()) return "refused " + detail::Show(input) + " without a message";
    return {};
  }
  if (!read.error.empty()) return "read " + detail::Show(input) + " with the error " + read.error;
  const replay::Round& round = *read.round;
  const std::string written = replay::Write(round);
  if (written != input)
    return "read " + detail::Show(input) + " and wrote it back as " + detail::Show(written);
  const replay::Standing& end = read.end;
  for (size_t c = 0; c < end.columns.size(); ++c) {
    if (end.columns[c].size() > static_cast<size_t>(rules::kRestRows))
      return detail::Show(input) + " ends with " + std::to_string(end.columns[c].size()) +
             " balls in column " + std::to_string(c);
    for (int v : end.columns[c])
      if (v < 0 || v >= rules::kValues)
        return detail::Show(input) + " ends with a ball of " + std::to_string(v);
  }
  if (rules::FindMerge(end.columns)) return detail::Show(input) + " ends with balls to merge";
  if (end.shooter < 0 || end.shooter >= rules::kValues)
    return detail::Show(input) + " ends with " + std::to_string(end.shooter) + " at the shooter";
  if (end.score < round.startScore)
    return detail::Show(input) + " ends below the score it started from";
  if (end.lost != rules::Lost(end.columns, end.shooter))
    return detail::Show(input) + " ends with its loss told wrong";
  replay::Standing played;
  const std::string wrong = replay::Play(round, played);
  if (!wrong.empty()) return "read " + detail::Show(input) + " but its round plays to " + wrong;
  if (played.columns != end.columns || played.shooter != end.shooter ||
      played.score != end.score || played.lost != end.lost || played.shots != end.shots)
    return "the rules play " + detail::Show(input) + " to another end than the reader's";
  return {};
}

}  // namespace tp::fuzz
