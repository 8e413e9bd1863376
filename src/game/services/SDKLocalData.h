// SDKLocalData: the SDK layer's flags and counters, each a direct read or
// write of one stored setting. Writes do not request a save: the store saves
// them with the next save, at quit or when the app loses focus.
#pragma once

class SDKLocalData {
  public:
    // The install was organic (stored "IsNatureUser" is 1).
    static bool IsNatureUser();
    static void SetIsNatureUser(bool value);
};
