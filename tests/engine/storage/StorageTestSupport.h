// Helpers shared by the storage tests: a private temporary directory, a look
// at the database through a connection of its own, and whole-file reads.
// Test code only.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace storagetest {

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "muster-storage-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
        path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path path;
};

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A second, independent connection: what another process would see on disk.
class RawDatabase {
  public:
    explicit RawDatabase(const std::filesystem::path& file, bool readOnly = false) {
        int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot open " + file.string() + ": " + sqlite3_errmsg(db));
        }
    }
    ~RawDatabase() { sqlite3_close_v2(db); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void Exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error("sql failed: " + sql + ": " + text);
        }
    }

    // key -> "TYPE VALUE" (the type column, then the value as text).
    sqlite3* Handle() { return db; }

    std::map<std::string, std::string> Rows() {
        std::map<std::string, std::string> rows;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, type, CAST(value AS TEXT) FROM settings", -1, &stmt,
                               nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("cannot read settings: ") + sqlite3_errmsg(db));
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            auto text = [&](int column) {
                auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
                return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
            };
            rows[text(0)] = text(1) + " " + text(2);
        }
        sqlite3_finalize(stmt);
        return rows;
    }

  private:
    sqlite3* db = nullptr;
};

// A settings file whose key index no longer matches its rows: the key "USER_DATA" is renamed in the
// index page only. SQLite's quick_check passes such a file; a write to it then goes astray.
inline void DamageTheKeyIndex(const std::filesystem::path& db) {
    long long rootPage = 0;
    {
        RawDatabase raw(db);
        raw.Exec("PRAGMA journal_mode=DELETE");
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(raw.Handle(), "SELECT rootpage FROM sqlite_master WHERE type='index'", -1,
                               &stmt, nullptr) != SQLITE_OK ||
            sqlite3_step(stmt) != SQLITE_ROW) {
            sqlite3_finalize(stmt);
            throw std::runtime_error("no key index in " + db.string());
        }
        rootPage = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    std::string bytes = ReadBytes(db);
    const size_t page = 4096;
    const size_t begin = static_cast<size_t>(rootPage - 1) * page;
    const size_t at = bytes.find("USER_DATA", begin);
    if (begin + page > bytes.size() || at == std::string::npos || at >= begin + page)
        throw std::runtime_error("the key USER_DATA is not in the index page of " + db.string());
    bytes[at + 8] = 'B';
    WriteBytes(db, bytes);
}

}  // namespace storagetest
