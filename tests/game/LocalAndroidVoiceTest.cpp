// The offline voice on Android: the platform calls, in their order, through the
// host bridge, answered by a stand-in for the platform's text-to-speech service.
#include "tests/TestSupport.h"
#include "engine/core/Log.h"
#include "engine/platform/HostBridge.h"
#include "game/voice/LocalAndroidVoice.h"
#include <algorithm>
#include <map>
#include <stdexcept>

using namespace Tovrin;
using eng::HostValue;

namespace {

// Answers like Android's TextToSpeech: a voice set to walk, voices that may need the network.
class FakeAndroid : public eng::IHost {
public:
    std::vector<std::pair<std::string, bool>> voices; // name, needs the network
    std::vector<std::string> calls;
    // Keyed by handle. The names make the call log readable, and the size of the map shows whether
    // an object was left unreleased.
    std::map<long long, std::string> live; // objects made and not yet released
    // RunOnUiThread just stores the step here; a test runs it by hand and so chooses what happens
    // before, during and after it.
    std::function<void()> uiStep;          // the UI thread runs it later
    eng::HostProxyHandler listener;
    std::string failOn;                             // a method that throws
    // Called after the "new" entry is logged but before the object has a handle, the moment at
    // which the caller has nothing to release yet.
    std::function<void(const std::string&)> making; // runs while an object is being made

    void Call(const std::string&, const std::vector<std::string>&) override {}
    bool CallBool(const std::string&, bool fallback) override { return fallback; }
    int CallInt(const std::string&, int fallback) override { return fallback; }
    std::string CallString(const std::string&, const std::string& fallback) override { return fallback; }

    long long CurrentActivity() override { return Make("activity"); }
    void RunOnUiThread(long long activity, std::function<void()> step) override {
        calls.push_back("runOnUiThread(" + live[activity] + ")");
        uiStep = std::move(step);
    }
    // The object is named by the part after the last dot: android.speech.tts.TextToSpeech becomes
    // TextToSpeech. A name without a dot is kept whole, since npos + 1 is 0.
    long long NewObject(const std::string& cls, const std::vector<HostValue>& args) override {
        calls.push_back("new " + cls + Args(args));
        if (making) making(cls);
        return Make(cls.substr(cls.rfind('.') + 1));
    }
    long long NewProxy(const std::string& iface, eng::HostProxyHandler handler) override {
        calls.push_back("proxy " + iface);
        listener = std::move(handler);
        return Make("listener");
    }
    HostValue CallObject(long long object, const std::string& method, const std::vector<HostValue>& args) override {
        // Checking with count first keeps operator[] from adding an entry for a released handle,
        // which would upset the checks on the size of the map. Such a call shows as "?" in the
        // log.
        std::string self = live.count(object) ? live[object] : "?";
        calls.push_back(self + "." + method + Args(args));
        if (method == failOn) throw std::runtime_error("no engine");
        if (method == "getVoices") return HostValue::Object(Make("voices"));
        if (method == "iterator") {
            // One cursor serves whatever iterators are made, so a new iterator restarts the walk
            // and two cannot run side by side.
            next = 0;
            return HostValue::Object(Make("iterator"));
        }
        if (method == "hasNext") return HostValue::Text(next < voices.size() ? "true" : "false");
        if (method == "next") {
            network[Make(voices[next].first)] = voices[next].second;
            ++next;
            // On this path made still holds the handle of the voice just created, because nothing
            // else was made after it.
            return HostValue::Object(made);
        }
        if (method == "isNetworkConnectionRequired") return HostValue::Text(network[object] ? "true" : "false");
        return {};
    }
    // The name is read before the entry goes. A second release of the same handle would log
    // "release " with no name and so fail an exact list.
    void ReleaseObject(long long object) override {
        calls.push_back("release " + live[object]);
        live.erase(object);
    }

    std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

private:
    // The first handle is 101 and the number only grows, so 0 stays free to mean null and a fake
    // does not give out a released handle again.
    long long made = 100;
    size_t next = 0;
    std::map<long long, bool> network;
    long long Make(const std::string& name) {
        live[++made] = name;
        return made;
    }
    std::string Args(const std::vector<HostValue>& args) {
        std::string out;
        for (auto& a : args)
            out += (out.empty() ? "" : ", ") + (a.isText ? a.text : a.object ? live[a.object] : std::string("null"));
        return "(" + out + ")";
    }
};

class LocalAndroidVoiceTest : public EngineTest {
protected:
    FakeAndroid android;
    eng::IHost* before = nullptr;
    // Two tests below call SetUp again by hand, one of them without a TearDown in between. The
    // host is then the fake itself, and saving it again would make TearDown restore a pointer into
    // this fixture.
    bool saved = false;
    LocalAndroidVoice* tts = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        if (!saved) before = eng::HostBridge::Host();
        saved = true;
        android = FakeAndroid();
        eng::HostBridge::SetHost(&android);
        eng::HostBridge::ClearCallLog();
        tts = eng::GameObject::Create("Tts")->AddComponent<LocalAndroidVoice>();
        // Set before the first frame, because Start in that frame already asks the platform for
        // the UI thread.
        tts->useHostBridge = true;
        Frame(); // Start
    }
    void TearDown() override {
        EngineTest::TearDown();
        eng::HostBridge::SetHost(before);
    }
    // The UI thread makes the engine; the platform then reports its start.
    void Started(const char* status) {
        // The listener exists only once the UI step has made the proxy, so the step must run
        // before the report. The closing frame lets the component take the report up.
        ASSERT_TRUE(android.uiStep);
        android.uiStep();
        android.listener("onInit", {HostValue::Text(status)});
        Frame();
    }
};

TEST_F(LocalAndroidVoiceTest, MadeOnTheUiThreadThenSpeaksWithTheFirstOfflineVoice) {
    EXPECT_EQ(android.TakeCalls(), std::vector<std::string>{"runOnUiThread(activity)"});
    EXPECT_EQ(tts->Engine(), 0) << "made on the UI thread, not before";
    android.uiStep();
    EXPECT_EQ(android.TakeCalls(),
              (std::vector<std::string>{"proxy android.speech.tts.TextToSpeech$OnInitListener",
                                        "new android.speech.tts.TextToSpeech(activity, listener)"}));
    tts->Speak("你好");
    EXPECT_TRUE(android.TakeCalls().empty()) << "nothing before the engine reports ready";

    android.listener("onInit", {HostValue::Text("0")});
    Frame();
    EXPECT_TRUE(tts->ready);
    // The first voice without network need is taken even when it is not a Chinese one.
    android.voices = {{"zh-cloud", true}, {"en-local", false}, {"zh-local", false}};
    // zh-cloud needs the network and is released at once. en-local does not, so it is set and the
    // walk ends without asking for zh-local. The iterator, the voice set and the locale are then
    // released in the reverse order of their making.
    tts->Speak("停车!");
    EXPECT_EQ(android.TakeCalls(), (std::vector<std::string>{
                                       "new java.util.Locale(zh, CN)",
                                       "TextToSpeech.setLanguage(Locale)",
                                       "TextToSpeech.getVoices()",
                                       "voices.iterator()",
                                       "iterator.hasNext()",
                                       "iterator.next()",
                                       "zh-cloud.isNetworkConnectionRequired()",
                                       "release zh-cloud",
                                       "iterator.hasNext()",
                                       "iterator.next()",
                                       "en-local.isNetworkConnectionRequired()",
                                       "TextToSpeech.setVoice(en-local)",
                                       "release en-local",
                                       "TextToSpeech.speak(停车!, 0, null, offline-sister)",
                                       "release iterator",
                                       "release voices",
                                       "release Locale",
                                   }));
    // A second line flushes the first (queue mode 0), and Stop stops the engine.
    tts->Speak("慢一点.");
    auto second = android.TakeCalls();
    EXPECT_NE(std::find(second.begin(), second.end(), "TextToSpeech.speak(慢一点., 0, null, offline-sister)"),
              second.end());
    tts->Stop();
    EXPECT_EQ(android.TakeCalls(), std::vector<std::string>{"TextToSpeech.stop()"});
    // The bridge notes the call without its arguments, unlike the fake, hence the shorter text.
    auto& log = eng::HostBridge::CallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "new android.speech.tts.TextToSpeech"), log.end())
        << "the bridge's own record of the calls";

    // Order matters here: the engine is silenced and shut down before its handle goes, and the
    // listener it reports to goes last.
    eng::Destroy(tts->gameObject());
    Frame();
    EXPECT_EQ(android.TakeCalls(), (std::vector<std::string>{"TextToSpeech.stop()", "TextToSpeech.shutdown()",
                                                             "release TextToSpeech", "release listener"}));
    EXPECT_EQ(android.live.size(), 1u) << "only the activity remains (the platform owns it)";
    EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 0);
}

TEST_F(LocalAndroidVoiceTest, FailedStartNoOfflineVoiceOrAFailingCallSpeaksNothing) {
    struct Case {
        const char* status;
        std::vector<std::pair<std::string, bool>> voices;
        const char* failOn;
        const char* warning; // nullptr: silent, without a message
    };
    const Case cases[] = {
        {"-1", {{"zh-local", false}}, "", nullptr},     // the engine failed to start
        {"0", {{"a", true}, {"b", true}}, "", nullptr}, // only voices that need the network
        {"0", {{"zh-local", false}}, "getVoices", "Local TTS unavailable: no engine"},
    };
    for (const Case& c : cases) {
        // The framework's own SetUp has already run once, so the first round sets up twice. What
        // matters is that each case gets its own fake and component.
        SetUp();
        Started(c.status);
        android.voices = c.voices;
        android.failOn = c.failOn;
        android.TakeCalls();
        eng::Log::ClearCaptured();
        // With a started engine this is 3: the activity, the listener and the engine. When
        // getVoices throws, the Locale has already been made, so a Speak that skipped its release
        // on the way out would leave 4.
        size_t liveBefore = android.live.size();
        tts->Speak("你好");
        auto calls = android.TakeCalls();
        for (auto& call : calls) EXPECT_EQ(call.find(".speak("), std::string::npos) << c.status << " " << c.failOn;
        if (c.warning) {
            EXPECT_TRUE(eng::Log::Contains(c.warning)) << c.failOn;
            EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 1);
        } else {
            EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 0) << c.status;
        }
        EXPECT_EQ(android.live.size(), liveBefore) << "what a Speak made is released: " << c.failOn;
        TearDown();
    }
}

// The component may go before the UI thread has made the engine, or while it is making it: the
// engine is then never left running (made and not shut down).
TEST_F(LocalAndroidVoiceTest, DestroyedBeforeTheUiThreadMadeTheEngineLeavesNoneRunning) {
    ASSERT_TRUE(android.uiStep);
    // From here tts points at a destroyed component until SetUp runs again; the stored step still
    // exists and must notice that by itself.
    eng::Destroy(tts->gameObject());
    Frame();
    android.TakeCalls();
    android.uiStep();
    EXPECT_TRUE(android.TakeCalls().empty()) << "nothing is made for a component that is gone";

    SetUp();
    ASSERT_TRUE(android.uiStep);
    // The main thread destroys the component while the UI thread is inside the engine's constructor.
    android.making = [&](const std::string& cls) {
        // This runs inside NewObject, when the component has no engine handle to shut down. The
        // step has to find the component gone once the constructor returns, and shut the engine
        // down itself.
        if (cls == "android.speech.tts.TextToSpeech") eng::Destroy(tts->gameObject()), Frame();
    };
    android.uiStep();
    auto calls = android.TakeCalls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"TextToSpeech.stop()", "TextToSpeech.shutdown()", "release TextToSpeech",
                                        "release listener"}));
    for (auto& [handle, name] : android.live) EXPECT_TRUE(name != "TextToSpeech" && name != "listener") << name;
    android.listener("onInit", {HostValue::Text("0")}); // a late start report changes nothing
    EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 0);
}

} // namespace
