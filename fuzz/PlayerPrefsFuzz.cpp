// Any bytes as a sequence of settings operations: values of every type and
// size (any float bit pattern, strings with NUL and broken UTF-8, keys alike)
// set, deleted, saved, and read back across restarts, clean and crashed, and
// across a store damaged on disk. A model of what was set and what was
// committed says what every read must answer.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "engine/platform/PlayerPrefs.h"
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <variant>

namespace {
using eng::PlayerPrefs;
using Value = std::variant<int, float, std::string>;
using Model = std::map<std::string, Value>;

struct Input {
    const uint8_t* p;
    size_t n;
    bool empty() const { return n == 0; }
    uint8_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
    std::string Text(size_t len) {
        len = std::min(len, n);
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
};

// Few keys, so that operations meet on the same key; sometimes a key of any bytes.
std::string Key(Input& in) {
    uint8_t b = in.Byte();
    if (b < 200) return "k" + std::to_string(b % 6);
    return in.Text(b - 200);
}

std::string Shown(const Value& v) {
    if (auto* i = std::get_if<int>(&v)) return "int " + std::to_string(*i);
    if (auto* f = std::get_if<float>(&v)) return "float " + std::to_string(*f);
    return "string '" + tovrin_fuzz::Shown(std::get<std::string>(v)) + "'";
}

// Equal as numbers (setting -0 over a stored 0 is no change), NaN equal to NaN.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool Same(const Model& a, const Model& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.index() != ib->second.index()) return false;
        if (auto* f = std::get_if<float>(&ia->second)) {
            if (!SameFloat(*f, std::get<float>(ib->second))) return false;
        } else if (ia->second != ib->second) {
            return false;
        }
    }
    return true;
}

// Every read of every key the model knows answers what the model holds.
void CheckReads(const Model& m, const std::map<std::string, bool>& known) {
    const int intDefault = 0x5eed;
    const float floatDefault = -1234.5f;
    const std::string textDefault = "\x01 default";
    for (auto& [key, unused] : known) {
        (void)unused;
        auto it = m.find(key);
        std::string where =
            "key '" + tovrin_fuzz::Shown(key) + "' holds " + (it == m.end() ? "nothing" : Shown(it->second));
        FUZZ_CHECK(PlayerPrefs::HasKey(key) == (it != m.end()), where);
        const Value* v = it == m.end() ? nullptr : &it->second;
        int wantInt = v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : intDefault;
        FUZZ_CHECK(PlayerPrefs::GetInt(key, intDefault) == wantInt, where);
        // An integer reads as a float too.
        float wantFloat = !v                                  ? floatDefault
                          : std::holds_alternative<float>(*v) ? std::get<float>(*v)
                          : std::holds_alternative<int>(*v)   ? float(std::get<int>(*v))
                                                              : floatDefault;
        FUZZ_CHECK(SameFloat(PlayerPrefs::GetFloat(key, floatDefault), wantFloat), where);
        std::string wantText = v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : textDefault;
        FUZZ_CHECK(PlayerPrefs::GetString(key, textDefault) == wantText, where);
    }
}

// What a restart finds of the committed values. SQLite has no NaN: a NaN float
// is stored as NULL, which loads as no value.
Model AfterRestart(const Model& committed) {
    Model m;
    for (auto& [k, v] : committed)
        if (!(std::holds_alternative<float>(v) && std::isnan(std::get<float>(v)))) m.emplace(k, v);
    return m;
}

// After damage on disk the store holds whatever it could still read (or, moved
// aside, nothing); a model rebuilt from the known keys describes it from then on.
Model ReadBack(const std::map<std::string, bool>& known) {
    Model m;
    for (auto& [key, unused] : known) {
        (void)unused;
        if (!PlayerPrefs::HasKey(key)) continue;
        const std::string probe = "\x02 probe";
        std::string s = PlayerPrefs::GetString(key, probe);
        if (s != probe || PlayerPrefs::GetString(key, "") == probe) {
            m[key] = s;
            continue;
        }
        int i = PlayerPrefs::GetInt(key, 1);
        if (i == PlayerPrefs::GetInt(key, 2)) m[key] = i;
        else m[key] = PlayerPrefs::GetFloat(key);
    }
    return m;
}

void WipeFolder() {
    std::error_code ec;
    std::string dir = eng::Paths::DataDir();
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(e.path(), ec);
}

int FuzzPrefs(const uint8_t* data, size_t size) {
    tovrin_fuzz::InitEngineOnce();
    eng::Log::ClearCaptured();
    PlayerPrefs::Close(false);
    WipeFolder();

    Input in{data, size};
    Model memory, committed;
    std::map<std::string, bool> known;
    int reopens = 0;
    for (int op = 0; op < 64 && !in.empty(); ++op) {
        uint8_t code = in.Byte() % 10;
        switch (code) {
        case 0: {
            std::string k = Key(in);
            int v = int(in.U32());
            PlayerPrefs::SetInt(k, v);
            memory[k] = v;
            known[k] = true;
            break;
        }
        case 1: {
            std::string k = Key(in);
            uint32_t bits = in.U32();
            float v;
            std::memcpy(&v, &bits, sizeof v);
            PlayerPrefs::SetFloat(k, v);
            memory[k] = v;
            known[k] = true;
            break;
        }
        case 2: {
            std::string k = Key(in);
            // Now and then a long value: 256 bytes a step, up to 64 KB.
            uint8_t len = in.Byte();
            std::string v;
            if (len >= 250) {
                size_t blocks = in.Byte();
                v.assign(blocks * 256, char(in.Byte()));
            } else {
                v = in.Text(len);
            }
            PlayerPrefs::SetString(k, v);
            memory[k] = v;
            known[k] = true;
            break;
        }
        case 3: {
            std::string k = Key(in);
            PlayerPrefs::DeleteKey(k);
            memory.erase(k);
            known[k] = true;
            break;
        }
        case 4:
            PlayerPrefs::DeleteAll();
            memory.clear();
            break;
        case 5:
            FUZZ_CHECK(PlayerPrefs::Save(), "Save failed on a healthy folder");
            FUZZ_CHECK(!PlayerPrefs::HasUnsavedChanges(), "changes left after Save");
            committed = memory;
            break;
        case 6: // a clean restart saves what is pending
            if (++reopens > 8) break;
            PlayerPrefs::Reopen();
            committed = memory = AfterRestart(memory);
            break;
        case 7: // a crash: what was not saved is gone
            if (++reopens > 8) break;
            PlayerPrefs::Close(false);
            PlayerPrefs::Reopen();
            committed = memory = AfterRestart(committed);
            break;
        case 8: { // damage on disk: bytes of the input over the database file
            if (++reopens > 8) break;
            PlayerPrefs::Close(true);
            uint32_t at = in.U32() % 16384;
            std::string junk = in.Text(in.Byte() % 64 + 1);
            {
                std::fstream f(PlayerPrefs::FilePath(), std::ios::in | std::ios::out | std::ios::binary);
                if (f) {
                    f.seekp(at);
                    f.write(junk.data(), std::streamsize(junk.size()));
                }
            }
            PlayerPrefs::Reopen();
            committed = memory = ReadBack(known);
            // The store is usable again after damage: what is saved now survives a restart.
            PlayerPrefs::SetInt("after damage", op);
            FUZZ_CHECK(PlayerPrefs::Save(), "Save failed after the store was damaged");
            PlayerPrefs::Close(false);
            PlayerPrefs::Reopen();
            FUZZ_CHECK(PlayerPrefs::GetInt("after damage", -1) == op, "a save after damage was lost");
            PlayerPrefs::DeleteKey("after damage");
            FUZZ_CHECK(PlayerPrefs::Save(), "Save failed after the store was damaged");
            break;
        }
        default: break;
        }
        CheckReads(memory, known);
        FUZZ_CHECK(PlayerPrefs::HasUnsavedChanges() || Same(memory, committed) || code == 8,
                   "unsaved changes forgotten before a Save");
    }
    // A clean restart keeps everything.
    PlayerPrefs::Reopen();
    CheckReads(AfterRestart(memory), known);
    PlayerPrefs::Close(false);
    return 0;
}
} // namespace

TOVRIN_FUZZ_TARGET("player_prefs", FuzzPrefs)
