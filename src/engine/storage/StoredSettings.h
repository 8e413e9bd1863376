// StoredSettings: the persistent key-value store (int, float and string
// values by key). Values are read and written in memory; Save() commits every
// changed key in one SQLite transaction, so a completed Save() survives a
// crash or power cut and an interrupted one leaves the previous state.
// Main thread only, like the rest of the game.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class StoredSettings {
  public:
    enum class Type { Int = 0, Float = 1, String = 2 };

    struct Entry {
        std::string key;
        Type type = Type::Int;
        int intValue = 0;
        float floatValue = 0.0f;
        std::string stringValue;
    };

    // Opens (creating with mode 0600, and its directory with 0700) the database file and loads every
    // value into memory, replacing what memory held. The file is checked whole: a damaged database is
    // moved aside to a dated name beside it (MovedAsideFile) and a new one started. A value the store
    // cannot read stays in the file and its bytes are kept as text under KEY_DAMAGED. When the file
    // cannot be used (not a settings database, a directory, read-only, a full disk) the store works in
    // memory only, leaves the file untouched, and each Save tries the file again.
    // With `moveDamagedAside` false (the settings command) a damaged database is only reported and left
    // where it is, and Open fails.
    static bool Open(const std::filesystem::path& databaseFile, bool moveDamagedAside = true);
    // Where the last Open moved a damaged database (empty when it moved none).
    static std::filesystem::path MovedAsideFile();
    // Saves pending changes and closes the database. Values stay readable; later changes stay in memory.
    static void Close();
    static bool IsOpen();
    // The file given to the last Open (empty before any).
    static std::filesystem::path DatabaseFile();

    // A key holds one type; reading it as another type gives the default. Keys are any text.
    // SetFloat refuses NaN (logged, no effect): it could not be read back as a float.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Commits the changes made since the last Save(); true when they are on disk
    // (or when there was nothing to write). With no database open it first tries
    // the file of the last Open again. On failure the changes stay pending and it
    // returns false.
    static bool Save();
    // Save for records written again and again (the play time, the last-seen clock): the same atomic
    // commit, which survives the game being killed, but it does not wait for the disk, so a power cut
    // may take it back to the previous commit. The next Save makes it durable.
    static bool SaveLazily();
    static bool HasUnsavedChanges();

    static std::optional<Entry> Find(std::string_view key);
    // Every key, sorted by key.
    static std::vector<Entry> List();

    // Closes without saving and forgets every value (test harness only).
    static void ResetForTests();

  private:
    static bool Commit(bool waitForDisk);
};

// The persistent data directory: $XDG_DATA_HOME/muster, else ~/.local/share/muster.
std::filesystem::path DefaultDataDirectory();
// The settings database inside a data directory.
std::filesystem::path SettingsDatabaseIn(const std::filesystem::path& dataDirectory);

}  // namespace engine
