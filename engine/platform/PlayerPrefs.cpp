#include "engine/platform/PlayerPrefs.h"
#include "engine/core/Log.h"
#include "engine/platform/Automation.h"
#include "engine/platform/Paths.h"
#include <sqlite3.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <fcntl.h>
#include <unistd.h>

namespace eng {
namespace {
namespace fs = std::filesystem;

using Value = std::variant<int, float, std::string>;

struct Store {
    bool loaded = false; // the cache holds the store (db may still be null: memory only)
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    std::string path;
    std::unordered_map<std::string, Value> values;
    std::unordered_set<std::string> dirty; // keys changed or deleted since the last Save
    bool wipe = false;                     // DeleteAll since the last Save
    bool warnedClosed = false;             // memory-only: say so once, not at every flush
    bool readOnly = false;                 // opened for reading only: the folder or file cannot be written
};

Store& S() {
    static Store s;
    return s;
}

enum class OpenResult { Ok, Damaged, Failed, CannotWrite };

// Only a file SQLite itself calls damaged is moved aside. Anything else (no
// file descriptors left, no permission, locked by another process, disk full)
// says nothing about the file, which must then stay exactly where it is.
OpenResult Classify(int rc) {
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return OpenResult::Damaged;
    default: return OpenResult::Failed;
    }
}

// As Classify, for a failure on an open database: a header with a format
// number SQLite does not know ("unsupported file format", a plain error code)
// is damage too, or the store would stay unopened and nothing be saved again.
OpenResult Classify(sqlite3* db, int rc) {
    if ((rc & 0xff) == SQLITE_ERROR && db && std::strcmp(sqlite3_errmsg(db), "unsupported file format") == 0)
        return OpenResult::Damaged;
    return Classify(rc);
}

// Why an open failed, in plain words: SQLite's own message plus what the
// system said ("Permission denied", "Too many open files").
std::string Reason(sqlite3* db, int rc) {
    std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int sys = db ? sqlite3_system_errno(db) : 0;
    if (sys) why += ": " + std::string(std::strerror(sys));
    return why;
}

void Finalize(Store& s) {
    sqlite3_finalize(s.upsert);
    sqlite3_finalize(s.erase);
    s.upsert = s.erase = nullptr;
    if (s.db) sqlite3_close(s.db);
    s.db = nullptr;
}

void LoadRow(Store& s, sqlite3_stmt* st) {
    const unsigned char* k = sqlite3_column_text(st, 0);
    if (!k) return;
    std::string key(reinterpret_cast<const char*>(k), size_t(sqlite3_column_bytes(st, 0)));
    switch (sqlite3_column_type(st, 1)) {
    case SQLITE_INTEGER: {
        sqlite3_int64 v = sqlite3_column_int64(st, 1);
        int i = int(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
        if (i != v)
            Log::Warning("[PlayerPrefs] '" + key + "' holds " + std::to_string(v) +
                         ", which does not fit an int; read as " + std::to_string(i));
        s.values[key] = i;
        break;
    }
    case SQLITE_FLOAT: s.values[key] = float(sqlite3_column_double(st, 1)); break;
    case SQLITE_TEXT: {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        s.values[key] = std::string(t ? t : "", size_t(sqlite3_column_bytes(st, 1)));
        break;
    }
    default: // NULL (a NaN float) or a blob written by something else: no value
        break;
    }
}

// Reads every row. The statements that write are prepared only when the store
// may be written.
OpenResult ReadAll(Store& s, std::string& err, bool writable) {
    auto fail = [&](int code) {
        err = Reason(s.db, code);
        OpenResult r = Classify(s.db, code);
        Finalize(s);
        s.values.clear();
        return r;
    };
    sqlite3_stmt* st = nullptr;
    // The full check, not quick_check: that one does not compare the key index with the
    // table, and a store whose index lost a key deletes and updates it in vain.
    int rc = sqlite3_prepare_v2(s.db, "PRAGMA integrity_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(st);
    std::string check =
        rc == SQLITE_ROW && sqlite3_column_text(st, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
    if (check != "ok") {
        Finalize(s);
        err = "integrity check: " + check;
        return OpenResult::Damaged;
    }

    rc = sqlite3_prepare_v2(s.db, "SELECT key, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK && !writable && std::string(sqlite3_errmsg(s.db)).find("no such table") != std::string::npos)
        return OpenResult::Ok; // a read-only store that was never written: no values
    if (rc != SQLITE_OK) return fail(rc);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) LoadRow(s, st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(rc);
    if (!writable) return OpenResult::Ok;

    const char* up = "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
    if ((rc = sqlite3_prepare_v3(s.db, up, -1, SQLITE_PREPARE_PERSISTENT, &s.upsert, nullptr)) != SQLITE_OK)
        return fail(rc);
    const char* del = "DELETE FROM prefs WHERE key = ?1";
    if ((rc = sqlite3_prepare_v3(s.db, del, -1, SQLITE_PREPARE_PERSISTENT, &s.erase, nullptr)) != SQLITE_OK)
        return fail(rc);
    return OpenResult::Ok;
}

OpenResult TryOpen(Store& s, std::string& err) {
    int rc = sqlite3_open_v2(s.path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code) {
        err = Reason(s.db, code);
        OpenResult r = Classify(s.db, code);
        Finalize(s);
        s.values.clear();
        return r;
    };
    if (rc != SQLITE_OK) return fail(rc);
    // A write-protected file opens for reading only.
    if (sqlite3_db_readonly(s.db, "main") == 1) {
        Finalize(s);
        return OpenResult::CannotWrite;
    }
    sqlite3_busy_timeout(s.db, 2000);
    // WAL with a full sync per commit: a commit is atomic, and once Save()
    // returns it survives a crash or a power cut.
    const char* setup = "PRAGMA journal_mode=WAL;"
                        "PRAGMA synchronous=FULL;"
                        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value);";
    if ((rc = sqlite3_exec(s.db, setup, nullptr, nullptr, nullptr)) != SQLITE_OK) {
        // The folder refuses the log files (read-only): read what is there.
        if ((rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_CANTOPEN) {
            std::string folder = fs::path(s.path).parent_path().string();
            bool writableFolder = faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
            if (!writableFolder && faccessat(AT_FDCWD, s.path.c_str(), R_OK, AT_EACCESS) == 0) {
                Finalize(s);
                return OpenResult::CannotWrite;
            }
        }
        return fail(rc);
    }
    return ReadAll(s, err, true);
}

// A store that cannot be written is still read, so that saved progress shows.
// In a read-only folder SQLite cannot make the files a write-ahead log needs
// to be read; the file is then read as it is on disk.
OpenResult TryOpenReadOnly(Store& s, std::string& err) {
    OpenResult r = OpenResult::Failed;
    for (const char* how : {"?mode=ro", "?immutable=1"}) {
        std::string uri = "file:" + s.path + how;
        int rc = sqlite3_open_v2(uri.c_str(), &s.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) {
            err = Reason(s.db, rc);
            Finalize(s);
            r = Classify(rc);
            continue;
        }
        sqlite3_busy_timeout(s.db, 2000);
        r = ReadAll(s, err, false);
        if (r == OpenResult::Ok) return r;
    }
    return r;
}

std::string Timestamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Renames a damaged store (and its write-ahead log, which must not be replayed
// into a fresh database) out of the way. Returns the new name, or "" on failure.
std::string MoveAside(const std::string& path, std::string& err) {
    std::error_code ec;
    std::string base = path + ".broken-" + Timestamp();
    std::string aside = base;
    for (int n = 2; fs::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        err = ec.message();
        return "";
    }
    for (const char* side : {"-wal", "-journal"})
        if (fs::exists(path + side, ec)) fs::rename(path + side, aside + side, ec);
    fs::remove(path + "-shm", ec);
    return aside;
}

void Ensure() {
    Store& s = S();
    if (s.loaded) return;
    s.loaded = true;
    s.path = PlayerPrefs::FilePath();
    std::string err;
    OpenResult r = TryOpen(s, err);
    if (r == OpenResult::Ok) return;
    if (r == OpenResult::CannotWrite) {
        r = TryOpenReadOnly(s, err);
        if (r == OpenResult::Ok) {
            s.readOnly = true;
            Log::Warning("[PlayerPrefs] the settings store '" + s.path + "' cannot be written (the data folder '" +
                         fs::path(s.path).parent_path().string() +
                         "' or the file is read-only): saved values are shown, changes will not be saved");
            return;
        }
    }
    if (r == OpenResult::Damaged) {
        std::string moveErr;
        std::string aside = MoveAside(s.path, moveErr);
        if (aside.empty()) {
            Log::Warning("[PlayerPrefs] the settings store '" + s.path + "' is damaged (" + err +
                         ") and could not be moved aside (" + moveErr + "); using defaults, nothing will be saved");
            return;
        }
        Log::Warning("[PlayerPrefs] the settings store '" + s.path + "' is damaged (" + err + "); moved it to '" +
                     aside + "' and starting with defaults");
        if (TryOpen(s, err) == OpenResult::Ok) return;
    }
    Log::Warning("[PlayerPrefs] cannot open the settings store '" + s.path + "' (" + err +
                 "); the file is left as it is and settings are kept in memory only");
}

template <class T> void Set(const std::string& key, T&& value) {
    Ensure();
    Store& s = S();
    auto it = s.values.find(key);
    if (it != s.values.end()) {
        using V = std::decay_t<T>;
        if (const V* cur = std::get_if<V>(&it->second); cur && *cur == value) return; // unchanged: nothing to save
        it->second = std::forward<T>(value);
    } else {
        s.values.emplace(key, std::forward<T>(value));
    }
    s.dirty.insert(key);
}

template <class T> const T* Get(const std::string& key) {
    Ensure();
    Store& s = S();
    auto it = s.values.find(key);
    return it == s.values.end() ? nullptr : std::get_if<T>(&it->second);
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool WriteKey(Store& s, const std::string& key) {
    auto it = s.values.find(key);
    sqlite3_stmt* st = it == s.values.end() ? s.erase : s.upsert;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (it != s.values.end()) {
        const Value& v = it->second;
        if (auto* i = std::get_if<int>(&v)) sqlite3_bind_int(st, 2, *i);
        else if (auto* f = std::get_if<float>(&v)) sqlite3_bind_double(st, 2, double(*f));
        else {
            const std::string& t = std::get<std::string>(v);
            sqlite3_bind_text(st, 2, t.data(), int(t.size()), SQLITE_STATIC);
        }
    }
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE;
}

// --- automation: `pref KEY VALUE` -------------------------------------------

std::string Unquote(const std::string& s, bool& quoted) {
    quoted = s.size() >= 2 && s.front() == '"' && s.back() == '"';
    return quoted ? s.substr(1, s.size() - 2) : s;
}

bool ParseInt(const std::string& s, int& out) {
    if (s.empty() || std::isspace((unsigned char)s[0])) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno || *end || v < INT_MIN || v > INT_MAX) return false;
    out = int(v);
    return true;
}

bool ParseDecimal(const std::string& s, float& out) {
    if (s.empty() || std::isspace((unsigned char)s[0])) return false;
    char* end = nullptr;
    float v = std::strtof(s.c_str(), &end);
    if (*end || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool PrefCommand(const std::string& args, std::string& error) {
    std::string key, rest;
    if (!args.empty() && args[0] == '"') {
        size_t close = args.find('"', 1);
        if (close == std::string::npos) return error = "pref: unclosed quote in the key", false;
        key = args.substr(1, close - 1);
        rest = args.substr(close + 1);
    } else {
        size_t sp = args.find_first_of(" \t");
        key = args.substr(0, sp);
        rest = sp == std::string::npos ? "" : args.substr(sp);
    }
    size_t a = rest.find_first_not_of(" \t");
    rest = a == std::string::npos ? "" : rest.substr(a, rest.find_last_not_of(" \t") - a + 1);
    if (key.empty() || rest.empty()) return error = "pref needs KEY VALUE, got '" + args + "'", false;

    bool quoted = false;
    std::string text = Unquote(rest, quoted);
    int i = 0;
    float f = 0;
    if (!quoted && ParseInt(text, i)) PlayerPrefs::SetInt(key, i);
    else if (!quoted && ParseDecimal(text, f)) PlayerPrefs::SetFloat(key, f);
    else PlayerPrefs::SetString(key, text);
    if (!PlayerPrefs::Save()) return error = "pref: the settings store could not be saved", false;
    return true;
}

AutomationCommand prefCommand("pref", PrefCommand);

} // namespace

void PlayerPrefs::SetInt(const std::string& key, int value) { Set(key, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Set(key, value); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Set(key, value); }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    const int* v = Get<int>(key);
    return v ? *v : defaultValue;
}

// An integer reads as a float too, so `pref Tovrin.SoundVolume 1` works.
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    if (const float* v = Get<float>(key)) return *v;
    if (const int* i = Get<int>(key)) return float(*i);
    return defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    const std::string* v = Get<std::string>(key);
    return v ? *v : defaultValue;
}

bool PlayerPrefs::HasKey(const std::string& key) {
    Ensure();
    return S().values.count(key) > 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    Ensure();
    Store& s = S();
    if (s.values.erase(key)) s.dirty.insert(key);
}

void PlayerPrefs::DeleteAll() {
    Ensure();
    Store& s = S();
    s.values.clear();
    s.dirty.clear();
    s.wipe = true;
}

bool PlayerPrefs::HasUnsavedChanges() {
    Store& s = S();
    return s.loaded && (s.wipe || !s.dirty.empty());
}

namespace {
// Damage the integrity check at open did not see can show up only when a
// page is written (or a damaged header makes SQLite refuse all writes). Left alone, every later Save would fail the
// same way: the file is moved aside as at open and a fresh store gets everything the game holds now, so nothing but the
// damaged file is lost.
bool StartOverAfterDamage(Store& s, const std::string& why) {
    auto keep = std::move(s.values);
    Finalize(s);
    std::string err;
    std::string aside = MoveAside(s.path, err);
    if (!aside.empty() && TryOpen(s, err) == OpenResult::Ok) {
        Log::Warning("[PlayerPrefs] the settings store '" + s.path + "' is damaged (" + why + "); moved it to '" +
                     aside + "' and saving into a new one");
        s.values = std::move(keep);
        s.wipe = true; // the fresh file holds nothing: write every value
        s.dirty.clear();
        for (auto& [k, v] : s.values) s.dirty.insert(k);
        return true;
    }
    Finalize(s);
    s.values = std::move(keep);
    Log::Warning("[PlayerPrefs] the settings store '" + s.path + "' is damaged (" + why +
                 ") and no new one could be made (" + err + "); settings are kept in memory only");
    return false;
}
} // namespace

bool PlayerPrefs::Save() {
    Store& s = S();
    if (!HasUnsavedChanges()) return true;
    for (int attempt = 0;; ++attempt) {
        if (!s.db) {
            if (!s.warnedClosed)
                Log::Warning("[PlayerPrefs] settings not saved: the store '" + s.path + "' is not open");
            s.warnedClosed = true;
            return false;
        }
        if (s.readOnly) {
            if (!s.warnedClosed)
                Log::Warning("[PlayerPrefs] settings not saved: the data folder '" +
                             fs::path(s.path).parent_path().string() + "' (or the store in it) is read-only");
            s.warnedClosed = true;
            return false;
        }
        bool ok = Exec(s.db, "BEGIN IMMEDIATE");
        if (ok && s.wipe) ok = Exec(s.db, "DELETE FROM prefs");
        for (auto it = s.dirty.begin(); ok && it != s.dirty.end(); ++it) ok = WriteKey(s, *it);
        if (ok) ok = Exec(s.db, "COMMIT");
        if (ok) break;
        int code = sqlite3_errcode(s.db) & 0xff;
        std::string err = sqlite3_errmsg(s.db);
        if (!sqlite3_get_autocommit(s.db)) Exec(s.db, "ROLLBACK");
        bool damaged = code == SQLITE_CORRUPT || code == SQLITE_NOTADB ||
                       // A file we may write that SQLite still will not: its header forbids it.
                       (code == SQLITE_READONLY && access(s.path.c_str(), W_OK) == 0);
        if (attempt == 0 && damaged) {
            if (StartOverAfterDamage(s, err)) continue;
            return false;
        }
        Log::Warning("[PlayerPrefs] settings not saved to '" + s.path + "': " + err);
        return false;
    }
    s.dirty.clear();
    s.wipe = false;
    return true;
}

void PlayerPrefs::Close(bool savePending) {
    Store& s = S();
    if (!s.loaded) return;
    if (savePending) Save();
    Finalize(s);
    s.values.clear();
    s.dirty.clear();
    s.wipe = false;
    s.warnedClosed = false;
    s.readOnly = false;
    s.loaded = false;
}

void PlayerPrefs::Reopen() {
    Close();
    Ensure();
}

bool PlayerPrefs::IsOpen() { return S().db != nullptr; }
bool PlayerPrefs::IsReadOnly() { return S().db != nullptr && S().readOnly; }

std::string PlayerPrefs::FilePath() { return Paths::DataDir() + "/prefs.sqlite"; }

} // namespace eng
