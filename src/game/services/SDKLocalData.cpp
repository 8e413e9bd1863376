#include "game/services/SDKLocalData.h"

#include "engine/storage/StoredSettings.h"

bool SDKLocalData::IsNatureUser() { return engine::StoredSettings::GetInt("IsNatureUser", 0) == 1; }

void SDKLocalData::SetIsNatureUser(bool value) { engine::StoredSettings::SetInt("IsNatureUser", value ? 1 : 0); }
