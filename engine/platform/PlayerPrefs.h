#pragma once
#include <string>

namespace eng {

// Typed key/value store for settings and progress, kept in a SQLite database in
// the data folder. Reads come from an in-memory copy; changes stay in memory
// until Save(), which commits all of them in one transaction: after a crash the
// store holds either everything of a Save() or nothing of it.
//
// Each key holds one value of one type. Reading a key as another type than it
// was stored with answers the default, as a missing key does; the one
// exception is GetFloat, which also reads integers.
//
// Main thread only.
class PlayerPrefs {
public:
    static void SetInt(const std::string& key, int value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0.f);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Commits every change since the last Save(). Returns false (and keeps the
    // changes for the next try) when the database could not be written.
    static bool Save();
    static bool HasUnsavedChanges();

    // The store opens itself on first use. Close() saves pending changes unless
    // told not to (tests simulate a crash that way) and forgets the cache;
    // Reopen() closes and loads again from the current data folder.
    static void Close(bool savePending = true);
    static void Reopen();
    static bool IsOpen();
    // Open for reading only (the data folder or the file cannot be written):
    // the saved values read, Save() refuses with a warning that names the folder.
    static bool IsReadOnly();

    // The database file: Paths::DataDir() + "/prefs.sqlite".
    static std::string FilePath();
};

} // namespace eng
