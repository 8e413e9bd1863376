// StorageNotices: what the player is told about the stored settings. A damaged save moved aside is
// told once, on a tips page naming where it was kept; a store that cannot write shows a toast when the
// board opens, and again each time saving fails after having worked. Main thread only.
#pragma once

#include <string>

class StorageNotices {
  public:
    static constexpr const char* kNotSavedText =
        "Progress is not being saved: the save file cannot be written";

    // Called when the main page has opened: the tips page for a save moved aside at start, and the
    // toast when the store has no file to write to.
    static void ShowStartNotices();
    // Called after every save of the record with its outcome.
    static void OnSaved(bool saved);
    // The text of the tips page for a save kept at `path`.
    static std::string MovedAsideText(const std::string& path);

    static void ResetForTests();

  private:
    static inline bool boardOpen = false;
    static inline bool movedAsideShown = false;
    static inline bool lastSaveFailed = false;
};
