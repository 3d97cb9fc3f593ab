// The one gateway to the preference store: a read and a write for every stored key. A read
// of a missing key gives its fixed default and writes nothing; every write is saved at once.
// Stateless; several objects carry one and all reach the same store.
//
// A folder of its own, under every controller folder and over the engine alone: the board,
// the progress, the celebration, the menus and the sound, music and vibration switches all
// read and write the store through it, so wherever it sat among them some folder would have
// to look up to reach it (in progress/ it tied services/ and progress/ into a loop). Nor is
// it a service: it holds the game's own keys, not an outside client.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.h"

namespace tp {

namespace prefkeys {
inline constexpr std::string_view kLevelId = "levelId";
inline constexpr std::string_view kBestCount = "bestCount";
inline constexpr std::string_view kCount = "count";
inline constexpr std::string_view kBestValue = "bestValue";
inline constexpr std::string_view kHummerCount = "HummerCount";
inline constexpr std::string_view kCoinCount = "CoinCount";
inline constexpr std::string_view kRateUsState = "RateUsState";
inline constexpr std::string_view kNoRateUsState = "NoRateUsState";
inline constexpr std::string_view kCurrentLevelData = "currentLevelData";
inline constexpr std::string_view kCurrentBallValue = "currentBallValue";
inline constexpr std::string_view kMusicParam = "musicParam";
inline constexpr std::string_view kSoundParam = "soundParam";
inline constexpr std::string_view kVibroParam = "vibroParam";
// The points gathered towards the level, saved with the board: the bar a player saw.
inline constexpr std::string_view kLevelProgress = "levelProgress";
// Levels completed whose reward has not been collected: each is celebrated again at the
// next start, so a reward earned survives a restart until the player takes it.
inline constexpr std::string_view kLevelRewardsDue = "levelRewardsDue";
// The replay code of the round in play (board/Replay.h), saved with its board: its first
// board and every action since, so that the code always plays back to the stored board.
inline constexpr std::string_view kReplay = "replay";
// The daily round in play has keys of its own, beside the endless round's.
inline constexpr std::string_view kDailyLevelData = "dailyLevelData";
inline constexpr std::string_view kDailyBallValue = "dailyBallValue";
inline constexpr std::string_view kDailyCount = "dailyCount";
inline constexpr std::string_view kDailyReplay = "dailyReplay";
// The daily round's records (progress/DailyRecords.h), each day as days since 1970: the best
// score of a day and that day, the days in a row with a finished daily round and the last of
// them, the attempt at a day's board and its day, and whether the stored daily round is
// finished. Written together with the round's end.
inline constexpr std::string_view kDailyBest = "dailyBest";
inline constexpr std::string_view kDailyBestDay = "dailyBestDay";
inline constexpr std::string_view kDailyStreak = "dailyStreak";
inline constexpr std::string_view kDailyStreakDay = "dailyStreakDay";
inline constexpr std::string_view kDailyAttempt = "dailyAttempt";
inline constexpr std::string_view kDailyAttemptDay = "dailyAttemptDay";
inline constexpr std::string_view kDailyFinished = "dailyFinished";
// The daily board's submissions: the codes still to send (one line each), the player's token
// and name, and the server's answer to the last one it answered.
inline constexpr std::string_view kScoreQueue = "scoreQueue";
inline constexpr std::string_view kScoreToken = "scoreToken";
inline constexpr std::string_view kScoreName = "scoreName";
inline constexpr std::string_view kScoreAnswer = "scoreAnswer";
}  // namespace prefkeys

// Where a round in play is stored: the endless round's keys, or the daily round's.
struct RoundKeys {
  std::string_view board, ball, count, replay;
};
inline constexpr RoundKeys kEndlessRoundKeys{prefkeys::kCurrentLevelData,
                                             prefkeys::kCurrentBallValue, prefkeys::kCount,
                                             prefkeys::kReplay};
inline constexpr RoundKeys kDailyRoundKeys{prefkeys::kDailyLevelData, prefkeys::kDailyBallValue,
                                           prefkeys::kDailyCount, prefkeys::kDailyReplay};

// A round in play as stored (a missing board or code reads as empty, a missing ball as -1).
struct SavedRound {
  std::string board;
  int ball = -1;
  int count = 0;
  std::string replay;
};

// The daily records as stored (a missing day reads as -1, a missing number as 0). Read as
// they stand: progress/DailyRecords.h judges them.
struct SavedDaily {
  int best = 0;
  int bestDay = -1;
  int streak = 0;
  int streakDay = -1;
  int attempt = 0;
  int attemptDay = -1;
  int finished = 0;
  bool operator==(const SavedDaily&) const = default;
};

// The submissions as stored, read as they stand (progress/ScoreSender.h judges them).
struct SavedScores {
  std::string queue;
  std::string token;
  std::string name;
  std::string answer;
  bool operator==(const SavedScores&) const = default;
};

class SaveProgressController : public Component {
 public:
  void SaveLevelNumber(int levelId) { SetInt(prefkeys::kLevelId, levelId); }
  int GetLevelNumber() const { return GetInt(prefkeys::kLevelId, 1); }
  void SaveBestCount(int bestCount) { SetInt(prefkeys::kBestCount, bestCount); }
  int GetBestCount() const { return GetInt(prefkeys::kBestCount, 0); }
  void SaveBestValue(int bestCount) { SetInt(prefkeys::kBestValue, bestCount); }
  int GetBestValue() const { return GetInt(prefkeys::kBestValue, 0); }
  void SaveHummerCount(int count) { SetInt(prefkeys::kHummerCount, count); }
  int GetHummerCount() const { return GetInt(prefkeys::kHummerCount, 2); }
  void SaveCoinCount(int count) { SetInt(prefkeys::kCoinCount, count); }
  int GetCoinCount() const { return GetInt(prefkeys::kCoinCount, 200); }
  void SaveRateUsState(int state) { SetInt(prefkeys::kRateUsState, state); }
  int GetRateUsState() const { return GetInt(prefkeys::kRateUsState, 0); }
  void SaveNoRateUsState(int state) { SetInt(prefkeys::kNoRateUsState, state); }
  int GetNoRateUsState() const { return GetInt(prefkeys::kNoRateUsState, 0); }
  void SaveMusicParam(int value) { SetInt(prefkeys::kMusicParam, value); }
  int GetMusicParam() const { return GetInt(prefkeys::kMusicParam, 1); }
  void SaveSoundParam(int value) { SetInt(prefkeys::kSoundParam, value); }
  int GetSoundParam() const { return GetInt(prefkeys::kSoundParam, 1); }
  void SaveVibroParam(int value) { SetInt(prefkeys::kVibroParam, value); }
  int GetVibroParam() const { return GetInt(prefkeys::kVibroParam, 1); }
  void SaveLevelProgress(int points) { SetInt(prefkeys::kLevelProgress, points); }
  // -1 when none is stored (a store written before the key came): the bar then follows
  // the score.
  int GetLevelProgress() const { return GetInt(prefkeys::kLevelProgress, -1); }
  void SaveLevelRewardsDue(int count) { SetInt(prefkeys::kLevelRewardsDue, count); }
  int GetLevelRewardsDue() const { return GetInt(prefkeys::kLevelRewardsDue, 0); }
  // The round in play under its keys, written together.
  void SaveRound(const RoundKeys& keys, const SavedRound& round);
  SavedRound LoadRound(const RoundKeys& keys) const;
  // The daily records, written together.
  void SaveDaily(const SavedDaily& daily);
  SavedDaily LoadDaily() const;
  // The submissions, written together.
  void SaveScores(const SavedScores& scores);
  SavedScores LoadScores() const;

 private:
  int GetInt(std::string_view key, int fallback) const;
  void SetInt(std::string_view key, int value);
  std::string GetString(std::string_view key) const;
  void SetString(std::string_view key, std::string_view value);
};

}  // namespace tp
