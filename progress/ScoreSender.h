// The daily board's submissions: each finished daily round's code waits in the store until
// the score server has answered it, and the day's top list is asked for on request.
//
// A code is queued in the store's batch that ends the round, so that a restart finds it
// queued or not, never half written. The oldest is sent first; no answer, 429 and any 5xx
// try again after a wait that starts at 2 s and doubles to 5 min (a longer Retry-After
// wins, up to an hour); 200 and every other answer end it: it leaves the queue and the
// answer is kept (the rank of a 200). The token (32 hexadecimal characters) is made with the
// first code; nothing is sent before the player has given a name (the first finished round
// asks for it, offering "Player" and four digits).
// Everything read from the store or the server is read strictly: a value the game would not
// write counts as none, a name from the server is cleaned before it is shown.
// Dependencies: the store (saves/), the score client (platform/score.h), platform/json.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"
#include "platform/score.h"
#include "saves/SaveProgressController.h"

namespace tp::scores {

inline constexpr double kFirstWait = 2;
inline constexpr double kLongestWait = 300;
inline constexpr double kLongestRetryAfter = 3600;
inline constexpr size_t kQueueLimit = 32;  // older codes go first past it
inline constexpr size_t kNameMax = 16;
inline constexpr int kTopCount = 10;

// 1 to 16 letters, digits, spaces, - and _, not all spaces.
bool NameValid(std::string_view name);
// What a name field keeps of what is typed: the characters a name may hold, at most 16.
std::string NameTyped(std::string_view typed);
// The name a field's text gives: without its leading and trailing spaces.
std::string NameOf(std::string_view text);
// "Player" and four digits of the given number.
std::string MadeName(unsigned number);
bool TokenValid(std::string_view token);
// A replay code as the store may hold one: the code alphabet, 1 to 4096 characters.
bool CodeValid(std::string_view code);
// A date as the server writes it: YYYY-MM-DD.
bool DateValid(std::string_view date);

// The server's answer to a submission, as kept.
struct Answer {
  int status = 0;    // 200, or the final refusal
  std::string date;  // a 200's date
  int rank = 0;
  int total = 0;
  bool operator==(const Answer&) const = default;
};

struct State {
  std::vector<std::string> queue;
  std::string token;
  std::string name;
  std::optional<Answer> answer;
  bool operator==(const State&) const = default;

  static State From(const SavedScores& stored);
  SavedScores Stored() const;
};

// What an answer does with the submission it answers.
enum class Outcome { Done, Retry };
Outcome OutcomeOf(int status);
// The wait after a failed try (tries: how many failed in a row, from 1).
double WaitAfter(int tries, std::optional<int> retryAfter);

std::string SubmitBody(std::string_view name, std::string_view code);
// A 200's body read strictly: its date, rank and total; none when malformed.
std::optional<Answer> ReadSubmitAnswer(std::string_view body);

// "12th of 3,401 today".
std::string RankLine(int rank, int total);

struct TopEntry {
  int rank = 0;
  std::string name;  // cleaned: shown as it stands
  int score = 0;
  std::string replay;  // empty when the entry's code was not a code
  bool operator==(const TopEntry&) const = default;
};
// The top list's body read strictly; none when it is not the top list of that date. Names
// are cleaned (CleanName); an entry that is not an object of the right members is left out.
std::optional<std::vector<TopEntry>> ReadTop(std::string_view body, std::string_view date);
// A name from the server as the game shows it: control characters and anything outside
// printable ASCII and whole UTF-8 letters dropped, cut to 16 characters; "?" when nothing is
// left.
std::string CleanName(std::string_view name);

}  // namespace tp::scores

namespace tp {

// The component that sends the queue and asks for the top list, once a frame on the game's
// thread. It sits beside a SaveProgressController.
class ScoreSender : public Component {
 public:
  void Update() override;
  double SecondsUntilChange() const override;

  scores::State Load() const;
  // Queues a finished round's code (and makes the token with the first), in the store's
  // batch of the moment.
  void Queue(std::string_view code);
  // Changes the player's name for the submissions from now on; false when it is not valid.
  bool SetName(std::string_view name);
  // Whether a code waits for the player's name: one is queued and none was ever given.
  bool NameAsked() const;
  // The name a first round offers ("Player" and four digits), made once for this game.
  const std::string& OfferedName();
  // Whether the store holds a code of this date still to send (codes hold their day: the
  // caller names the codes of the day).
  bool Waiting(std::string_view code) const;

  // Asks for a date's top list; the answer replaces Top() when it comes.
  void AskTop(std::string_view date);
  const std::vector<scores::TopEntry>& Top() const { return top_; }
  const std::string& TopDate() const { return topDate_; }
  bool TopAsked() const { return topRequest_ != 0; }

  // The try under way and the wait before the next.
  bool Sending() const { return sending_ != 0; }
  int Tries() const { return tries_; }
  double NextTry() const { return nextTry_; }  // in the scene's real seconds

 private:
  ScoreClient* Client() const;
  void Save(const scores::State& state);
  void Answered(const ScoreAnswer& answer);

  std::string offered_;
  uint64_t sending_ = 0;
  std::string sendingCode_;
  int tries_ = 0;
  double nextTry_ = 0;
  uint64_t topRequest_ = 0;
  std::string topAskedDate_;
  std::string topDate_;
  std::vector<scores::TopEntry> top_;
};

}  // namespace tp
