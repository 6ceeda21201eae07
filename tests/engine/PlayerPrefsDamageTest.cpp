// Damage the store's open-time check must catch: a key index that no longer
// matches the table. Such a store loads every row, but deleting or updating a
// key goes through the index and silently misses it, so a deleted setting
// comes back at the next launch.
#include <gtest/gtest.h>
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "tests/engine/PrefsFolderTest.h"
#include <sqlite3.h>
#include <filesystem>
#include <fstream>

using namespace eng;
namespace fs = std::filesystem;

namespace {

class PlayerPrefsDamageTest : public PrefsFolderTest {
protected:
    void SetUp() override {
        PrefsFolderTest::SetUp();
        fs::create_directories(dir);
    }
    static void Exec(sqlite3* db, const char* sql) {
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
};

TEST_F(PlayerPrefsDamageTest, KeyIndexOutOfStepWithTheTableIsDamage) {
    // A store of the game's own layout whose key index was swapped with that of
    // another table: every page is in use once, so the quick check passes,
    // but none of the store's keys is in its index.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/prefs.sqlite").c_str(), &db), SQLITE_OK);
    Exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value);"
             "INSERT INTO prefs VALUES('Tovrin.Coins', 500), ('gone', 'delete me');"
             "CREATE TABLE spare(key TEXT PRIMARY KEY NOT NULL, value);"
             "INSERT INTO spare VALUES('x', 1), ('y', 2);");
    auto root = [&](const char* index) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, index, -1, SQLITE_STATIC);
        int page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
        sqlite3_finalize(st);
        return page;
    };
    int ours = root("sqlite_autoindex_prefs_1"), theirs = root("sqlite_autoindex_spare_1");
    ASSERT_TRUE(ours > 0 && theirs > 0);
    std::string swap = "PRAGMA writable_schema = ON;"
                       "UPDATE sqlite_master SET rootpage = CASE name WHEN 'sqlite_autoindex_prefs_1' THEN " +
                       std::to_string(theirs) + " ELSE " + std::to_string(ours) +
                       " END WHERE name IN ('sqlite_autoindex_prefs_1', 'sqlite_autoindex_spare_1');"
                       "PRAGMA writable_schema = OFF;";
    Exec(db, swap.c_str());
    sqlite3_close(db);

    PlayerPrefs::Reopen();
    EXPECT_TRUE(Log::Contains("is damaged")) << "a store whose index misses its keys was taken as sound";
    PlayerPrefs::DeleteKey("gone");
    PlayerPrefs::SetInt("Tovrin.Coins", 700);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close(false);
    PlayerPrefs::Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("gone")) << "a deleted and saved key came back";
    EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Coins"), 700);
}

// Byte 18 of the header is the format version needed to write the file. Damage
// there opens and reads fine, but SQLite then refuses every write: each Save
// would fail from then on and nothing would ever be kept again.
TEST_F(PlayerPrefsDamageTest, HeaderThatForbidsWritingStartsANewStoreWithTheValues) {
    PlayerPrefs::SetInt("Tovrin.Coins", 500);
    PlayerPrefs::SetString("name", "妹妹");
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    {
        std::fstream f(dir + "/prefs.sqlite", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(18);
        f.put(char(9));
    }
    PlayerPrefs::Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Coins"), 500);
    PlayerPrefs::SetInt("Tovrin.Coins", 600);
    ASSERT_TRUE(PlayerPrefs::Save()) << "the store could not be written any more";
    EXPECT_TRUE(Log::Contains("is damaged"));
    PlayerPrefs::Close(false);
    PlayerPrefs::Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Coins"), 600);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "妹妹") << "a value the damaged file still held was dropped";
}

} // namespace
