#include <gtest/gtest.h>
#include "engine/core/Log.h"
#include "engine/platform/Automation.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "tests/engine/PrefsFolderTest.h"
#include <sqlite3.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Each test gets a data folder of its own and a store opened from it.
class PlayerPrefsTest : public PrefsFolderTest {
protected:
    // What the next launch would see: everything not saved is gone.
    static void Crash() { PlayerPrefs::Close(false); }

    static std::vector<fs::path> BrokenFiles(const std::string& dir) {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("prefs.sqlite.broken-", 0) == 0 &&
                e.path().string().find("-wal") == std::string::npos)
                out.push_back(e.path());
        return out;
    }
};

TEST_F(PlayerPrefsTest, TypedValuesAndTypeMismatch) {
    PlayerPrefs::SetInt("i", -42);
    PlayerPrefs::SetFloat("f", 0.25f);
    PlayerPrefs::SetString("s", "第一次上路");
    EXPECT_EQ(PlayerPrefs::GetInt("i", 7), -42);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("f", 7.f), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetString("s", "x"), "第一次上路");

    // Another type answers the default; an integer also reads as a float.
    EXPECT_EQ(PlayerPrefs::GetInt("f", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("s", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetString("i", "x"), "x");
    EXPECT_EQ(PlayerPrefs::GetString("f", "x"), "x");
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("s", 7.f), 7.f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("i", 7.f), -42.f);

    // Writing another type replaces the value.
    PlayerPrefs::SetString("i", "now text");
    EXPECT_EQ(PlayerPrefs::GetInt("i", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetString("i"), "now text");

    EXPECT_TRUE(PlayerPrefs::HasKey("f"));
    PlayerPrefs::DeleteKey("f");
    EXPECT_FALSE(PlayerPrefs::HasKey("f"));
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("f", 3.f), 3.f);
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 11), 11);
}

TEST_F(PlayerPrefsTest, OnlySavedChangesSurviveReopen) {
    PlayerPrefs::SetInt("max", INT32_MAX);
    PlayerPrefs::SetInt("min", INT32_MIN);
    PlayerPrefs::SetFloat("f", 0.1f);
    PlayerPrefs::SetString("s", std::string("a\0b 中文", 10));
    PlayerPrefs::SetString("empty", "");
    PlayerPrefs::SetInt("gone", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::DeleteKey("gone");
    PlayerPrefs::SetInt("max", 5);
    EXPECT_TRUE(PlayerPrefs::HasUnsavedChanges());
    Crash();

    EXPECT_EQ(PlayerPrefs::GetInt("max"), INT32_MAX); // the unsaved 5 is lost
    EXPECT_EQ(PlayerPrefs::GetInt("min"), INT32_MIN);
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.1f); // bit-exact through the double column
    EXPECT_EQ(PlayerPrefs::GetString("s"), std::string("a\0b 中文", 10));
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    EXPECT_EQ(PlayerPrefs::GetString("empty", "x"), "");
    EXPECT_TRUE(PlayerPrefs::HasKey("gone"));

    PlayerPrefs::DeleteKey("gone");
    PlayerPrefs::SetInt("max", 5);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges());
    PlayerPrefs::Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
    EXPECT_EQ(PlayerPrefs::GetInt("max"), 5);
    EXPECT_TRUE(fs::exists(dir + "/prefs.sqlite"));
}

TEST_F(PlayerPrefsTest, DeleteAllCommitsWithTheSameSave) {
    for (int i = 0; i < 20; ++i) PlayerPrefs::SetInt("k" + std::to_string(i), i);
    ASSERT_TRUE(PlayerPrefs::Save());

    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetString("lang", "zh"); // written after the wipe: kept
    EXPECT_FALSE(PlayerPrefs::HasKey("k3"));
    Crash();
    EXPECT_EQ(PlayerPrefs::GetInt("k3"), 3); // the wipe was not saved

    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetString("lang", "zh");
    ASSERT_TRUE(PlayerPrefs::Save());
    Crash();
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(PlayerPrefs::HasKey("k" + std::to_string(i)));
    EXPECT_EQ(PlayerPrefs::GetString("lang"), "zh");
}

TEST_F(PlayerPrefsTest, ReopenFollowsAChangedDataFolder) {
    PlayerPrefs::SetInt("where", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    Paths::SetDataDir(dir + "/other");
    PlayerPrefs::Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("where"));
    EXPECT_EQ(PlayerPrefs::FilePath(), dir + "/other/prefs.sqlite");
    Paths::SetDataDir(dir);
    PlayerPrefs::Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("where"), 1);
}

// A damaged file must not stop the game: it is kept aside for inspection and
// the store starts over with defaults, and the new store works.
TEST_F(PlayerPrefsTest, DamagedStoreIsMovedAsideAndDefaultsAreRead) {
    const std::string path = dir + "/prefs.sqlite";
    auto writeBytes = [&](std::ios::openmode mode, std::streamoff at, const std::string& bytes) {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out | mode);
        f.seekp(at);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    };
    std::mt19937 rng(7);
    std::string garbage(6000, '\0');
    for (char& c : garbage) c = char(rng());

    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"garbage file", [&] { std::ofstream(path, std::ios::binary | std::ios::trunc) << garbage; }},
        {"garbage over the tables", [&] { writeBytes({}, 4096, garbage); }},
        {"truncated", [&] { fs::resize_file(path, 5000); }},
        // SQLite reports a schema format it does not know as a plain error, not as damage.
        {"unknown schema format in the header", [&] { writeBytes({}, 44, std::string("\0\0\0\x09", 4)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        Paths::SetDataDir(dir);
        for (int i = 0; i < 200; ++i) PlayerPrefs::SetString("key" + std::to_string(i), std::string(100, 'v'));
        PlayerPrefs::SetInt("Tovrin.Coins", 999);
        PlayerPrefs::Close(); // saves; the last close folds the log into the file
        ASSERT_GT(fs::file_size(path), 8192u);
        c.damage();
        Log::ClearCaptured();

        EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Coins", 100), 100);
        EXPECT_TRUE(Log::Contains("[PlayerPrefs]"));
        EXPECT_TRUE(PlayerPrefs::IsOpen());
        EXPECT_EQ(BrokenFiles(dir).size(), 1u);

        PlayerPrefs::SetInt("Tovrin.Coins", 5);
        ASSERT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Reopen();
        EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Coins"), 5);
        PlayerPrefs::Close(false);
    }
}

TEST_F(PlayerPrefsTest, GarbageFileIsKeptAsideUnchanged) {
    const std::string path = dir + "/prefs.sqlite";
    fs::create_directories(dir);
    std::string garbage = "this is not a settings database\n";
    std::ofstream(path, std::ios::binary) << garbage;
    EXPECT_FALSE(PlayerPrefs::HasKey("x"));
    EXPECT_TRUE(Log::Contains("damaged"));
    auto broken = BrokenFiles(dir);
    ASSERT_EQ(broken.size(), 1u);
    std::ifstream in(broken[0], std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), garbage);
}

// A data folder that cannot exist (its parent is a file): the game still runs
// on values kept in memory and says once that nothing is saved.
TEST_F(PlayerPrefsTest, UnusableFolderKeepsValuesInMemory) {
    fs::create_directories(dir);
    std::ofstream(dir + "/file") << "x";
    Paths::SetDataDir(dir + "/file/sub");
    PlayerPrefs::SetInt("Tovrin.Coins", 42);
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Coins"), 42);
    EXPECT_TRUE(Log::Contains("[PlayerPrefs] cannot open"));
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(Log::Count(LogLevel::Warning), 2); // the open, and one for the saves
    EXPECT_TRUE(PlayerPrefs::HasUnsavedChanges());
    EXPECT_TRUE(BrokenFiles(dir).empty());
}

// Root passes every permission check: a test of files the player may not read
// or write takes that power from this thread while it runs.
struct WithoutPermissionOverride {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool dropped = false;
    WithoutPermissionOverride() {
        if (syscall(SYS_capget, &header, saved) != 0) return;
        __user_cap_data_struct less[2];
        std::memcpy(less, saved, sizeof less);
        less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped = syscall(SYS_capset, &header, less) == 0;
    }
    ~WithoutPermissionOverride() {
        if (dropped) syscall(SYS_capset, &header, saved);
    }
};

// Every descriptor but `spare` taken until released.
struct FewDescriptors {
    std::vector<int> held;
    rlimit old{};
    explicit FewDescriptors(int spare) {
        // A low limit first, so that a machine allowing a million takes no time.
        getrlimit(RLIMIT_NOFILE, &old);
        rlimit low = old;
        low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 256);
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = dup(0)) >= 0;) held.push_back(fd);
        for (int i = 0; i < spare && !held.empty(); ++i) {
            close(held.back());
            held.pop_back();
        }
    }
    ~FewDescriptors() {
        for (int fd : held) close(fd);
        setrlimit(RLIMIT_NOFILE, &old);
    }
};

// A healthy store that cannot be opened (no descriptors left, no permission,
// something else in its place) is not damaged: it stays untouched, the game
// says why and runs on in memory, and the next normal start reads it again.
TEST_F(PlayerPrefsTest, AStoreThatCannotBeOpenedStaysWhereItIs) {
    const std::string path = dir + "/prefs.sqlite";
    struct Case {
        const char* name;
        const char* reason;                               // in the warning
        std::function<void(std::function<void()>)> under; // runs the open under the condition
    };
    const Case cases[] = {
        {"no descriptor free", "Too many open files",
         [](auto open) {
             FewDescriptors few(0);
             open();
         }},
        {"one descriptor free", "Too many open files",
         [](auto open) {
             FewDescriptors few(1);
             open();
         }},
        {"unreadable file", "Permission denied",
         [&](auto open) {
             fs::permissions(path, fs::perms::none);
             {
                 WithoutPermissionOverride user;
                 open();
             }
             fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
         }},
        {"unreadable folder", "Permission denied",
         [&](auto open) {
             fs::permissions(dir, fs::perms::owner_write | fs::perms::owner_read);
             {
                 WithoutPermissionOverride user;
                 open();
             }
             fs::permissions(dir, fs::perms::owner_all);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        PlayerPrefs::SetInt("Tovrin.Coins", 4242);
        PlayerPrefs::Close();
        Log::ClearCaptured();
        int coins = -1;
        bool open = true;
        c.under([&] {
            PlayerPrefs::Reopen();
            coins = PlayerPrefs::GetInt("Tovrin.Coins", 100);
            open = PlayerPrefs::IsOpen();
            PlayerPrefs::SetInt("Tovrin.Coins", 7);
            EXPECT_FALSE(PlayerPrefs::Save());
            PlayerPrefs::Close(false);
        });
        EXPECT_EQ(coins, 100);
        EXPECT_FALSE(open);
        EXPECT_TRUE(Log::Contains("cannot open the settings store"));
        EXPECT_TRUE(Log::Contains(c.reason)) << (Log::Captured().empty() ? "" : Log::Captured()[0].text);
        EXPECT_FALSE(Log::Contains("damaged"));
        EXPECT_TRUE(BrokenFiles(dir).empty());
        EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Coins"), 4242) << "the next normal start";
        PlayerPrefs::Close(false);
    }

    // Something else in its place is left alone too.
    fs::remove_all(dir);
    fs::create_directories(path);
    PlayerPrefs::Close(false);
    Log::ClearCaptured();
    PlayerPrefs::SetInt("Tovrin.Coins", 5);
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(BrokenFiles(dir).empty());
    EXPECT_TRUE(Log::Contains("cannot open the settings store"));
}

// Saved progress in a folder (or a file) that cannot be written still shows;
// changes are refused with a warning naming the folder, and the file is unchanged.
TEST_F(PlayerPrefsTest, AReadOnlyStoreShowsTheSavedValuesAndRefusesWrites) {
    const std::string path = dir + "/prefs.sqlite";
    struct Case {
        const char* name;
        std::string target;
        fs::perms readOnly, restore;
    };
    const Case cases[] = {
        {"read-only folder", dir, fs::perms::owner_read | fs::perms::owner_exec, fs::perms::owner_all},
        {"read-only file", path, fs::perms::owner_read, fs::perms::owner_read | fs::perms::owner_write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        PlayerPrefs::SetInt("Tovrin.Coins", 4242);
        PlayerPrefs::SetString("Tovrin.Name", "小妹");
        PlayerPrefs::Close();
        Log::ClearCaptured();
        fs::permissions(c.target, c.readOnly);
        {
            WithoutPermissionOverride user;
            PlayerPrefs::Reopen();
            EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Coins", 100), 4242);
            EXPECT_EQ(PlayerPrefs::GetString("Tovrin.Name"), "小妹");
            EXPECT_TRUE(PlayerPrefs::IsReadOnly());
            EXPECT_TRUE(Log::Contains("cannot be written"));
            PlayerPrefs::SetInt("Tovrin.Coins", 5);
            EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Coins"), 5); // this session goes on with it
            Log::ClearCaptured();
            EXPECT_FALSE(PlayerPrefs::Save());
            EXPECT_TRUE(Log::Contains("the data folder '" + dir + "'"));
            PlayerPrefs::Close(false);
        }
        fs::permissions(c.target, c.restore);
        EXPECT_TRUE(BrokenFiles(dir).empty());
        EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Coins"), 4242);
        EXPECT_FALSE(PlayerPrefs::IsReadOnly());
        PlayerPrefs::Close(false);
    }
}

TEST_F(PlayerPrefsTest, IntegersTooLargeForAnIntAreClampedWithAWarning) {
    PlayerPrefs::SetInt("Tovrin.Coins", 1);
    PlayerPrefs::Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/prefs.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE prefs SET value = 99999999999 WHERE key = 'Tovrin.Coins';"
                           "INSERT INTO prefs VALUES('low', -99999999999), ('fits', 2147483647);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Log::ClearCaptured();
    EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Coins"), INT_MAX);
    EXPECT_EQ(PlayerPrefs::GetInt("low"), INT_MIN);
    EXPECT_EQ(PlayerPrefs::GetInt("fits"), INT_MAX);
    EXPECT_TRUE(Log::Contains("'Tovrin.Coins' holds 99999999999"));
    EXPECT_TRUE(Log::Contains("'low' holds -99999999999"));
    EXPECT_EQ(Log::Count(LogLevel::Warning), 2);
}

TEST_F(PlayerPrefsTest, PrefCommandParsesValueTypes) {
    struct Case {
        const char* line;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"pref Tovrin.Coins 500", [] { EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Coins"), 500); }},
        {"pref n -12", [] { EXPECT_EQ(PlayerPrefs::GetInt("n"), -12); }},
        {"pref Tovrin.SoundVolume 0.35", [] { EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Tovrin.SoundVolume"), 0.35f); }},
        {"pref big 99999999999", [] { EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("big"), 99999999999.f); }},
        {"pref lang en", [] { EXPECT_EQ(PlayerPrefs::GetString("lang"), "en"); }},
        {"pref quoted \"12\"",
         [] {
             EXPECT_EQ(PlayerPrefs::GetString("quoted"), "12");
             EXPECT_FALSE(PlayerPrefs::GetInt("quoted", -1) == 12);
         }},
        {"pref phrase \"little right\"", [] { EXPECT_EQ(PlayerPrefs::GetString("phrase"), "little right"); }},
        {"pref name  小雨 ", [] { EXPECT_EQ(PlayerPrefs::GetString("name"), "小雨"); }},
        {"pref \"key with space\" 3", [] { EXPECT_EQ(PlayerPrefs::GetInt("key with space"), 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(Automation::RunLine(c.line, out, error)) << error;
        Crash(); // the command saved by itself
        c.check();
    }
    for (const char* bad : {"pref", "pref Tovrin.Coins", "pref   ", "pref \"unclosed 5"}) {
        std::ostringstream out;
        std::string error;
        EXPECT_FALSE(Automation::RunLine(bad, out, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// Kills a writer process at random moments, most of them inside a commit, and
// checks after each kill that the store reopens with one consistent
// generation: never older than the last one the writer reported committed,
// never torn between two.
TEST_F(PlayerPrefsTest, KilledWriterAlwaysLeavesTheLastCommit) {
    constexpr int KeyCount = 64;
    constexpr int Rounds = 48;
    const std::string pad(300, '.');
    auto valueOf = [&](int gen) { return std::to_string(gen) + pad; };
    std::mt19937 rng(20261224);
    std::uniform_int_distribution<int> delayUs(0, 40000);

    PlayerPrefs::Close(false);
    int committed = -1;
    int landedUnreported = 0, progressed = 0;
    for (int round = 0; round < Rounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Child: write generation after generation until killed.
            close(fds[0]);
            int gen = PlayerPrefs::GetInt("gen", -1);
            for (int n = gen + 1; n < gen + 100000; ++n) {
                for (int k = 0; k < KeyCount; ++k) PlayerPrefs::SetString("k" + std::to_string(k), valueOf(n));
                PlayerPrefs::SetInt("gen", n);
                if (!PlayerPrefs::Save()) _exit(3);
                if (write(fds[1], &n, sizeof n) != sizeof n) _exit(4);
            }
            _exit(0);
        }
        close(fds[1]);
        usleep(useconds_t(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited with " << WEXITSTATUS(status);
        int reported = committed, n = 0;
        while (read(fds[0], &n, sizeof n) == sizeof n) reported = n;
        close(fds[0]);

        PlayerPrefs::Reopen();
        int gen = PlayerPrefs::GetInt("gen", -1);
        ASSERT_GE(gen, reported) << "round " << round << ": a reported commit was lost";
        ASSERT_LE(gen, reported + 1) << "round " << round;
        for (int k = 0; k < KeyCount; ++k)
            ASSERT_EQ(PlayerPrefs::GetString("k" + std::to_string(k)), gen < 0 ? "" : valueOf(gen))
                << "round " << round << ": key " << k << " torn from generation " << gen;
        landedUnreported += gen == reported + 1;
        progressed += gen > committed;
        committed = gen;
        PlayerPrefs::Close(false);
    }
    EXPECT_FALSE(Log::Contains("[PlayerPrefs]"));
    // The writer made progress between kills, so the kills really hit a live writer.
    // (How many rounds progress depends on machine load; any progress proves the point.)
    EXPECT_GT(progressed, 0);
    RecordProperty("CommitsLandedUnreported", landedUnreported);
    RecordProperty("FinalGeneration", committed);
}

} // namespace
