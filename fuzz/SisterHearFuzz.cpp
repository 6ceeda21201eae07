// Any bytes as what the player says to the sister during a live lesson (the
// real lesson scene, its controller and her car). Each line of the input is
// one phrase, heard and followed by a frame of the lesson. What must hold:
// - a phrase with anything but white space in it gets exactly one answer
//   (a restart gets the lesson's opening instead), and blank input none;
// - what she says is well-formed UTF-8 (it goes on screen and to the voice);
// - case does not matter: the phrase in ASCII capitals gets the same answer;
// - the car's intentions stay in range and the world stays finite.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/LevelManager.h"
#include "engine/scene/Scene.h"
#include <cmath>
#include <vector>

namespace {
using Tovrin::LevelManager;
using Tovrin::SisterCar;
using Tovrin::SisterPilot;

std::vector<std::string> said;

// White space as a player types it: ASCII, the no-break space, the full-width space.
std::string Stripped(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || (c >= '\t' && c <= '\r')) i += 1;
        else if (s.compare(i, 2, "\xC2\xA0") == 0) i += 2;
        else if (s.compare(i, 3, "\xE3\x80\x80") == 0) i += 3;
        else out += s[i++];
    }
    return out;
}

std::string Capitals(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

LevelManager* Lesson() {
    static LevelManager* lm = [] {
        tovrin_fuzz::InitEngineOnce();
        FUZZ_CHECK(eng::SceneManager::LoadSceneNow("tovrin env"), "the lesson scene did not load");
        LevelManager* m = LevelManager::Instance;
        FUZZ_CHECK(m && m->car && m->sister, "the lesson scene has no controller, car or sister");
        m->sister->OnLine.Subscribe([](const std::string&, const std::string& text) { said.push_back(text); });
        return m;
    }();
    return lm;
}

void CheckWorld(LevelManager* lm, const std::string& phrase) {
    SisterCar& car = *lm->car;
    std::string where = "after '" + tovrin_fuzz::Shown(phrase) + "'";
    FUZZ_CHECK(car.wheelTarget >= -1.f && car.wheelTarget <= 1.f, where + ": wheel " + std::to_string(car.wheelTarget));
    FUZZ_CHECK(std::isfinite(car.targetSpeed) && std::fabs(car.targetSpeed) <= 2.f * car.veryFastSpeed,
               where + ": target speed " + std::to_string(car.targetSpeed));
    int gear = int(car.gear);
    FUZZ_CHECK(gear >= 0 && gear <= 3, where);
    eng::Vec3 p = car.transform()->position();
    FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z), where + ": car position");
    FUZZ_CHECK(std::isfinite(car.Speed()), where + ": car speed");
}

// Hears one phrase; returns her answer ("" for none).
std::string Hear(SisterPilot& pilot, const std::string& phrase) {
    said.clear();
    pilot.Hear(phrase);
    std::string stripped = Stripped(phrase);
    bool restart = Capitals(stripped) == "RESTART";
    std::string where = "'" + tovrin_fuzz::Shown(phrase) + "'";
    if (stripped.empty()) FUZZ_CHECK(said.empty(), where + ": blank input answered '" + said[0] + "'");
    else if (!restart) FUZZ_CHECK(said.size() == 1, where + ": " + std::to_string(said.size()) + " answers");
    for (auto& line : said) {
        FUZZ_CHECK(!line.empty() && tovrin_fuzz::ValidUtf8(line),
                   where + ": answer '" + tovrin_fuzz::Shown(line) + "'");
        FUZZ_CHECK(pilot.LastLine() == said.back(), where);
    }
    return restart || said.empty() ? "" : said[0];
}

int FuzzHear(const uint8_t* data, size_t size) {
    LevelManager* lm = Lesson();
    eng::Log::ClearCaptured();
    if (size == 0) return 0;
    // Every input starts its own lesson, so that it replays the same on its own.
    lm->StartLevel(int(data[0] % uint8_t(std::max<size_t>(lm->levels.size(), 1))));
    eng::Engine::Frame(1.f / 60.f);
    std::string rest = tovrin_fuzz::Bytes(data + 1, size - 1);
    size_t start = 0;
    for (int n = 0; n < 8 && start <= rest.size(); ++n) {
        size_t end = rest.find('\n', start);
        if (end == std::string::npos) end = rest.size();
        std::string phrase = rest.substr(start, end - start);
        start = end + 1;
        SisterPilot* pilot = lm->sister;
        FUZZ_CHECK(pilot, "the sister is gone");
        std::string answer = Hear(*pilot, phrase);
        if (!answer.empty() && Capitals(phrase) != phrase) {
            std::string loud = Hear(*pilot, Capitals(phrase));
            FUZZ_CHECK(loud == answer,
                       "'" + tovrin_fuzz::Shown(phrase) + "' answered '" + answer + "' but in capitals '" + loud + "'");
        }
        eng::Engine::Frame(1.f / 60.f);
        CheckWorld(lm, phrase);
    }
    return 0;
}
} // namespace

TOVRIN_FUZZ_TARGET("sister_hear", FuzzHear)
