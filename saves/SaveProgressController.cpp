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

void SaveProgressController::SaveCurrentLevelData(std::string_view levelData) {
  PreferenceStore* store = scene().services.prefs;
  if (!store) return;
  store->SetString(prefkeys::kCurrentLevelData, levelData);
  store->Save();
}

std::string SaveProgressController::GetCurrentLevelData() const {
  const PreferenceStore* store = scene().services.prefs;
  if (!store || !store->HasKey(prefkeys::kCurrentLevelData)) return {};
  return store->GetString(prefkeys::kCurrentLevelData, "");
}

}  // namespace tp
