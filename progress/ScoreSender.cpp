/*
 * Sends finished rounds' replay codes to a score server one at a time and fetches a day's top
 * list. Queue stores a code, Update polls the client and posts the front code once a token and a
 * name exist, and Answered either schedules another try or takes the code out of the queue. Queue,
 * token, name and last answer live in the store and are loaded anew for each operation, while the
 * request ids, the try count and the top list are held in memory. The free functions check and
 * convert what passes between store, server and display.
 */
#include "progress/ScoreSender.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "platform/json.h"
#include "platform/prefs.h"

namespace tp::scores {
namespace {

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// What a name may hold.
bool NameChar(char c) {
  return IsAlnum(c) || c == ' ' || c == '-' || c == '_';
}
bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A whole number from 0 to 10^9 written without fraction.
std::optional<int> Count(const json::Value& v) {
  // The upper bound is also what makes the cast to int below fit.
  if (v.kind != json::Value::Kind::Number || !v.integral || v.number < 0 || v.number > 1e9)
    return std::nullopt;
  return static_cast<int>(v.number);
}

// The pointer returned points into members, so it is valid only while that vector lives unchanged.
const json::Value* Find(const std::vector<json::Member>& members, std::string_view name) {
  const json::Value* found = nullptr;
  for (const auto& m : members) {
    if (m.name != name) continue;
    if (found) return nullptr;  // said twice: neither is believed
    found = &m.value;
  }
  return found;
}

std::string Grouped(int n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in 1234 three are left at i =
    // 1, giving "1,234".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Ordinal(int n) {
  const int tens = n % 100;
  const char* suffix = "th";
  // 11, 12 and 13 keep "th" in every hundred: 111 leaves 11 and reads "111th", while 121 leaves 21
  // and reads "121st".
  if (tens < 11 || tens > 13) {
    switch (n % 10) {
      case 1: suffix = "st"; break;
      case 2: suffix = "nd"; break;
      case 3: suffix = "rd"; break;
      default: break;
    }
  }
  std::string out = Grouped(n);
  out += suffix;
  return out;
}

// The parts of a text between its separators (none for an empty text).
std::vector<std::string_view> Split(std::string_view text, char separator) {
  // The parts are views into text, which must outlive them. Two separators in a row give an empty
  // part, but one at the very end adds none: "a b " gives "a" and "b".
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const size_t end = text.find(separator);
    out.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::optional<int> Whole(std::string_view t) {
  // Nine digits reach at most 999999999, so the sum below cannot overflow an int.
  if (t.empty() || t.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  // A number has one spelling: "0" is read, "007" is not.
  if (t.size() > 1 && t.front() == '0') return std::nullopt;
  return n;
}

// "200 DATE RANK TOTAL" or "STATUS".
std::optional<Answer> ReadAnswer(std::string_view text) {
  const std::vector<std::string_view> words = Split(text, ' ');
  if (words.empty()) return std::nullopt;
  const auto status = Whole(words[0]);
  if (!status || *status < 200 || *status > 599) return std::nullopt;
  if (*status != 200) {
    // A status that calls for another try is not a final answer, so a stored "503" counts as none
    // while "409" is read.
    if (words.size() != 1 || OutcomeOf(*status) != Outcome::Done) return std::nullopt;
    return Answer{*status, "", 0, 0};
  }
  if (words.size() != 4 || !DateValid(words[1])) return std::nullopt;
  const auto rank = Whole(words[2]), total = Whole(words[3]);
  if (!rank || !total || *rank < 1 || *rank > *total) return std::nullopt;
  return Answer{200, std::string(words[1]), *rank, *total};
}

}  // namespace

bool NameValid(std::string_view name) {
  if (name.empty() || name.size() > kNameMax) return false;
  if (std::all_of(name.begin(), name.end(), [](char c) { return c == ' '; })) return false;
  return std::all_of(name.begin(), name.end(), NameChar);
}

// Characters that do not fit are dropped, not refused, and do not count towards the limit. The
// result can be empty or all spaces, so it still has to pass NameValid.
std::string NameTyped(std::string_view typed) {
  std::string out;
  for (char c : typed) {
    if (out.size() >= kNameMax) break;
    if (NameChar(c)) out += c;
  }
  return out;
}

std::string NameOf(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string MadeName(unsigned number) {
  const std::string four = std::to_string(number % 10000);
  std::string out = "Player";
  // Padding keeps four digits: 42 gives "Player0042". The remainder has at most four digits, so
  // the subtraction cannot go below 0.
  out.append(4 - four.size(), '0');
  out += four;
  return out;
}

bool TokenValid(std::string_view token) {
  return token.size() == 32 && std::all_of(token.begin(), token.end(), IsHex);
}

// The allowed characters leave out the line break, which State::Stored puts between the codes of
// the queue.
bool CodeValid(std::string_view code) {
  return !code.empty() && code.size() <= 4096 &&
         std::all_of(code.begin(), code.end(),
                     [](char c) { return IsAlnum(c) || c == '-' || c == '_'; });
}

// Checks the shape, not the calendar: a month of 13 passes. With digits and dashes alone, a date
// can go into AskTop's path and between the spaces of a stored answer.
bool DateValid(std::string_view d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (d[i] < '0' || d[i] > '9') return false;
  return true;
}

// Each part is judged by itself: a bad line, token, name or answer is left out and the rest is
// kept. Past the limit the earliest lines stay.
State State::From(const SavedScores& stored) {
  State s;
  for (std::string_view line : Split(stored.queue, '\n'))
    if (CodeValid(line) && s.queue.size() < kQueueLimit) s.queue.emplace_back(line);
  if (TokenValid(stored.token)) s.token = stored.token;
  if (NameValid(stored.name)) s.name = stored.name;
  s.answer = ReadAnswer(stored.answer);
  return s;
}

SavedScores State::Stored() const {
  SavedScores out;
  for (const auto& code : queue) {
    if (!out.queue.empty()) out.queue += '\n';
    out.queue += code;
  }
  out.token = token;
  out.name = name;
  if (answer) {
    out.answer = std::to_string(answer->status);
    // Other statuses are written as the number alone, the one form ReadAnswer takes for them.
    if (answer->status == 200) {
      for (const std::string& part :
           {answer->date, std::to_string(answer->rank), std::to_string(answer->total)}) {
        out.answer += ' ';
        out.answer += part;
      }
    }
  }
  return out;
}

Outcome OutcomeOf(int status) {
  // 408 is a request timeout, 429 too many requests and 500 up a server error: the same code may
  // succeed later. Other statuses are final, refusals included.
  if (status == 0 || status == 408 || status == 429 || status >= 500) return Outcome::Retry;
  return Outcome::Done;
}

double WaitAfter(int tries, std::optional<int> retryAfter) {
  double wait = kFirstWait;
  // The first try waits kFirstWait, the second twice that, the third four times. Stopping at the
  // cap also keeps the loop short however high tries climbs.
  for (int i = 1; i < tries && wait < kLongestWait; ++i) wait *= 2;
  wait = std::min(wait, kLongestWait);
  // The server's wish can lengthen the wait but not shorten it, and has a cap of its own.
  if (retryAfter) wait = std::max(wait, std::min<double>(*retryAfter, kLongestRetryAfter));
  return wait;
}

std::string SubmitBody(std::string_view name, std::string_view code) {
  std::string body = "{\"name\":";
  json::AppendQuoted(body, name);
  body += ",\"replay\":";
  json::AppendQuoted(body, code);
  body += '}';
  return body;
}

std::optional<Answer> ReadSubmitAnswer(std::string_view body) {
  const auto members = json::ParseObject(body);
  if (!members) return std::nullopt;
  const json::Value* date = Find(*members, "date");
  const json::Value* rank = Find(*members, "rank");
  const json::Value* total = Find(*members, "total");
  if (!date || !date->IsText() || !DateValid(date->text) || !rank || !total) return std::nullopt;
  const auto r = Count(*rank), t = Count(*total);
  // A rank outside 1 to total makes the whole body unreadable, which Answered treats as a reason
  // to try again.
  if (!r || !t || *r < 1 || *r > *t) return std::nullopt;
  return Answer{200, date->text, *r, *t};
}

std::string RankLine(int rank, int total) {
  std::string out = Ordinal(rank);
  out += " of ";
  out += Grouped(total);
  out += " today";
  return out;
}

std::string CleanName(std::string_view name) {
  std::string out;
  size_t shown = 0;
  size_t i = 0;
  // The limit counts characters, not bytes: a sequence of three bytes uses up one place.
  while (i < name.size() && shown < kNameMax) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
      ++shown;
      ++i;
      continue;
    }
    // A whole UTF-8 sequence of two or three bytes is kept (no control or format range).
    size_t len = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : 0;
    // The length is tested first, so the loop does not read past the end of a name cut off in
    // mid-sequence.
    bool whole = len && i + len <= name.size();
    for (size_t k = 1; whole && k < len; ++k)
      whole = (static_cast<unsigned char>(name[i + k]) & 0xc0) == 0x80;
    if (whole) {
      const auto c1 = static_cast<unsigned char>(name[i + 1]);
      // C1 controls (U+0080..U+009F), surrogates, and U+2000..U+206F (spaces, direction marks).
      if (c == 0xc2 && c1 < 0xa0) whole = false;
      if (c == 0xed && c1 >= 0xa0) whole = false;
      // These would be longer spellings of characters that fit in two bytes, which UTF-8 forbids.
      if (c == 0xe0 && c1 < 0xa0) whole = false;
      if (c == 0xe2 && (c1 == 0x80 || c1 == 0x81)) whole = false;
      if (c == 0xef && c1 == 0xbb) whole = false;  // the byte-order mark's block
    }
    if (whole) {
      out.append(name.substr(i, len));
      ++shown;
      i += len;
    } else {
      // Skipping one byte lets the scan find its place again. Continuation bytes left behind have
      // no length of their own and fall out the same way, so a four-byte emoji leaves nothing.
      ++i;
    }
  }
  // all_of is true for an empty string too, so a name with nothing left also becomes "?".
  const bool blank = std::all_of(out.begin(), out.end(), [](char c) { return c == ' '; });
  return blank ? std::string("?") : out;
}

std::optional<std::vector<TopEntry>> ReadTop(std::string_view body, std::string_view date) {
  const auto members = json::ParseObject(body);
  if (!members) return std::nullopt;
  const json::Value* d = Find(*members, "date");
  const json::Value* entries = Find(*members, "entries");
  // The answer must name the day asked for, or another day's list could be shown under it.
  if (!d || !d->IsText() || d->text != date || !entries ||
      entries->kind != json::Value::Kind::Nested)
    return std::nullopt;
  const auto items = json::ParseArray(entries->raw);
  if (!items) return std::nullopt;
  std::vector<TopEntry> out;
  for (std::string_view item : *items) {
    // Entries passed over below do not count towards the limit, so a later good one can take their
    // place.
    if (out.size() >= static_cast<size_t>(kTopCount)) break;
    const auto e = json::ParseObject(item);
    if (!e) continue;
    const json::Value* rank = Find(*e, "rank");
    const json::Value* name = Find(*e, "name");
    const json::Value* score = Find(*e, "score");
    const json::Value* code = Find(*e, "replay");
    if (!rank || !name || !name->IsText() || !score) continue;
    const auto r = Count(*rank), s = Count(*score);
    if (!r || !s || *r < 1) continue;
    TopEntry entry{*r, CleanName(name->text), *s, ""};
    // A bad replay costs the entry its replay, not its place in the list.
    if (code && code->IsText() && CodeValid(code->text)) entry.replay = code->text;
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace tp::scores

namespace tp {

ScoreClient* ScoreSender::Client() const {
  return scene().services.scores;
}

scores::State ScoreSender::Load() const {
  const auto* store = gameObject().GetComponent<SaveProgressController>();
  return store ? scores::State::From(store->LoadScores()) : scores::State{};
}

void ScoreSender::Save(const scores::State& state) {
  if (auto* store = gameObject().GetComponent<SaveProgressController>())
    store->SaveScores(state.Stored());
}

void ScoreSender::Queue(std::string_view code) {
  if (!Client() || !scores::CodeValid(code)) return;
  scores::State state = Load();
  if (std::find(state.queue.begin(), state.queue.end(), code) != state.queue.end()) return;
  // A full queue gives up its oldest code for the new one.
  if (state.queue.size() >= scores::kQueueLimit) state.queue.erase(state.queue.begin());
  state.queue.emplace_back(code);
  // The token is made with the first code queued and reused after that. Its 32 hex digits are the
  // form TokenValid accepts when the state is read back.
  if (state.token.empty()) {
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) state.token += kHex[device() % 16];
  }
  Save(state);
}

bool ScoreSender::NameAsked() const {
  const scores::State state = Load();
  return !state.queue.empty() && state.name.empty();
}

const std::string& ScoreSender::OfferedName() {
  // Made once and kept, so repeated calls offer the same name. It is not stored until it is passed
  // to SetName.
  if (offered_.empty()) offered_ = scores::MadeName(std::random_device{}());
  return offered_;
}

bool ScoreSender::SetName(std::string_view name) {
  // State::From applies the same test, so a name stored here is not dropped at the next load.
  if (!scores::NameValid(name)) return false;
  scores::State state = Load();
  state.name = std::string(name);
  Save(state);
  return true;
}

bool ScoreSender::Waiting(std::string_view code) const {
  const scores::State state = Load();
  return std::find(state.queue.begin(), state.queue.end(), code) != state.queue.end();
}

void ScoreSender::AskTop(std::string_view date) {
  ScoreClient* client = Client();
  if (!client || !scores::DateValid(date)) return;
  topAskedDate_ = std::string(date);
  // Asking again replaces the id awaited: the earlier request's answer then matches nothing in
  // Answered and is dropped.
  topRequest_ = client->Send({0, "GET", "/v1/daily/" + topAskedDate_ + "/top?limit=10", "", ""});
}

void ScoreSender::Answered(const ScoreAnswer& answer) {
  if (answer.id == topRequest_) {
    topRequest_ = 0;
    // A failed or unreadable answer leaves the last list and its date in place. There is no retry
    // here: AskTop has to be called again.
    if (answer.status != 200) return;
    if (auto top = scores::ReadTop(answer.body, topAskedDate_)) {
      top_ = std::move(*top);
      topDate_ = topAskedDate_;
    }
    return;
  }
  if (answer.id != sending_) return;
  sending_ = 0;
  const double now = scene().time.realTime;
  if (scores::OutcomeOf(answer.status) == scores::Outcome::Retry) {
    ++tries_;
    // The code stays at the front of the stored queue, so Update sends it again once this time has
    // passed.
    nextTry_ = now + scores::WaitAfter(tries_, answer.retryAfter);
    return;
  }
  std::optional<scores::Answer> kept;
  if (answer.status == 200) {
    kept = scores::ReadSubmitAnswer(answer.body);
    if (!kept) {  // a 200 we cannot read is tried again like no answer
      ++tries_;
      nextTry_ = now + scores::WaitAfter(tries_, std::nullopt);
      return;
    }
  } else {
    // A final refusal also takes the code off the queue, or it would hold up the ones behind it.
    kept = scores::Answer{answer.status, "", 0, 0};
  }
  tries_ = 0;
  nextTry_ = now;
  // Written at once, or, while a player's action plays out, held with it by the save point:
  // never a commit here, which would land half of that action. Lost with it, the code is
  // sent again and answered the same.
  PrefBatch batch(scene().services.prefs);
  scores::State state = Load();
  // Removed by value, not from the front: Queue may have dropped the oldest code while this one
  // was on its way.
  std::erase(state.queue, sendingCode_);
  state.answer = kept;
  Save(state);
}

void ScoreSender::Update() {
  ScoreClient* client = Client();
  if (!client) return;
  // Answers come first, so a code just settled can be followed by the next one in the same call.
  for (const ScoreAnswer& answer : client->Poll()) Answered(answer);
  if (sending_ || scene().time.realTime < nextTry_) return;
  const scores::State state = Load();
  if (state.queue.empty() || state.token.empty() || state.name.empty()) return;
  // The code is copied but stays queued until its answer, so quitting in between does not lose it.
  sendingCode_ = state.queue.front();
  sending_ = client->Send(
      {0, "POST", "/v1/scores", scores::SubmitBody(state.name, sendingCode_), state.token});
}

// Infinity means that nothing here is due by itself, 0 that a code is waiting, and other values
// how long the caller may rest.
double ScoreSender::SecondsUntilChange() const {
  if (!Client()) return std::numeric_limits<double>::infinity();
  // An answer may come at any moment from outside the scene.
  if (sending_ || topRequest_) return 0.1;
  const double wait = nextTry_ - scene().time.realTime;
  if (wait > 0) return wait;
  return Load().queue.empty() ? std::numeric_limits<double>::infinity() : 0;
}

}  // namespace tp
