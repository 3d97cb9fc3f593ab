/*
 * Turns typed reads and writes into calls on the scene's preference store, which is looked up
 * afresh on each call. The round, daily and score records are spread over one key per field, all
 * going through the same four private helpers. With no store, reads give their defaults and writes
 * are dropped without telling the caller.
 */
#include "saves/SaveProgressController.h"

#include "platform/prefs.h"

namespace tp {

int SaveProgressController::GetInt(std::string_view key, int fallback) const {
  const PreferenceStore* store = scene().services.prefs;
  if (!store || !store->HasKey(key)) return fallback;
  return store->GetInt(key, fallback);
}

void SaveProgressController::SetInt(std::string_view key, int value) {
  PreferenceStore* store = scene().services.prefs;
  if (!store) return;
  store->SetInt(key, value);
  store->Save();
}

// An absent key and a stored empty string look the same to the caller.
std::string SaveProgressController::GetString(std::string_view key) const {
  const PreferenceStore* store = scene().services.prefs;
  if (!store || !store->HasKey(key)) return {};
  return store->GetString(key, "");
}

void SaveProgressController::SetString(std::string_view key, std::string_view value) {
  PreferenceStore* store = scene().services.prefs;
  if (!store) return;
  store->SetString(key, value);
  store->Save();
}

void SaveProgressController::SaveRound(const RoundKeys& keys, const SavedRound& round) {
  // Declared before the first setter and alive until the function returns, so each setter's own
  // Save() call falls inside the batch.
  PrefBatch batch(scene().services.prefs);
  SetString(keys.board, round.board);
  SetInt(keys.ball, round.ball);
  SetInt(keys.count, round.count);
  SetString(keys.replay, round.replay);
}

SavedRound SaveProgressController::LoadRound(const RoundKeys& keys) const {
  // The ball falls back to -1 because 0 is a real value, the ball whose face shows 2.
  return {GetString(keys.board), GetInt(keys.ball, -1), GetInt(keys.count, 0),
          GetString(keys.replay)};
}

void SaveProgressController::SaveDaily(const SavedDaily& d) {
  PrefBatch batch(scene().services.prefs);
  SetInt(prefkeys::kDailyBest, d.best);
  SetInt(prefkeys::kDailyBestDay, d.bestDay);
  SetInt(prefkeys::kDailyStreak, d.streak);
  SetInt(prefkeys::kDailyStreakDay, d.streakDay);
  SetInt(prefkeys::kDailyAttempt, d.attempt);
  SetInt(prefkeys::kDailyAttemptDay, d.attemptDay);
  SetInt(prefkeys::kDailyFinished, d.finished);
}

SavedDaily SaveProgressController::LoadDaily() const {
  // Values fill SavedDaily by position: reordering its int members would swap records and still
  // compile.
  return {GetInt(prefkeys::kDailyBest, 0),        GetInt(prefkeys::kDailyBestDay, -1),
          GetInt(prefkeys::kDailyStreak, 0),      GetInt(prefkeys::kDailyStreakDay, -1),
          GetInt(prefkeys::kDailyAttempt, 0),     GetInt(prefkeys::kDailyAttemptDay, -1),
          GetInt(prefkeys::kDailyFinished, 0)};
}

void SaveProgressController::SaveScores(const SavedScores& s) {
  PrefBatch batch(scene().services.prefs);
  SetString(prefkeys::kScoreQueue, s.queue);
  SetString(prefkeys::kScoreToken, s.token);
  SetString(prefkeys::kScoreName, s.name);
  SetString(prefkeys::kScoreAnswer, s.answer);
}

SavedScores SaveProgressController::LoadScores() const {
  // All four members are strings, so this order must match SavedScores too.
  return {GetString(prefkeys::kScoreQueue), GetString(prefkeys::kScoreToken),
          GetString(prefkeys::kScoreName), GetString(prefkeys::kScoreAnswer)};
}

}  // namespace tp
