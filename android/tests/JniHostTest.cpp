// The JNI host in a real JVM: the calls by name reach the host activity (a Java stand-in)
// and its answers come back, host messages posted in Java reach the game's receivers, the
// platform objects behave as JNI global references, and the offline voice runs end to end
// against stand-ins of Android's text-to-speech classes. The VM runs with -Xcheck:jni, and
// every test ends with nothing printed by it (no JNI misuse, no local references piling up).
#include "tests/TestSupport.h"
#include "android/jni/JniHost.h"
#include "android/tests/JavaVm.h"
#include "engine/platform/HostBridge.h"
#include "game/voice/LocalAndroidVoice.h"
#include <memory>
#include <stdexcept>
#include <thread>

using eng::HostBridge;
using eng::HostValue;
using namespace Tovrin::Testing;

namespace {

// Splits text into its lines without the newlines. Blank lines in the middle are kept, but a final
// newline adds no empty entry: "a\n\nb\n" gives "a", "" and "b", because start then reaches 5, the
// size, and the loop ends. Empty text gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line with no newline runs to the end of the text. For "a" this sets end to 1 and
        // start then becomes 2, past the size, so the loop stops.
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Runs the step and turns its failure into text, so that a table of cases can compare messages
// directly. Only std::runtime_error and what derives from it is caught; another exception type
// goes on to the test framework. The marker for a step that did not throw matches none of the
// expected messages, so such a step fails its comparison.
std::string ErrorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Keeps the messages in order of arrival and without merging equal ones, so a test sees a wrong
// order or a double delivery as well as a loss.
class Mailbox : public eng::Component, public eng::IHostMessageReceiver {
public:
    std::vector<std::string> got;
    void OnHostMessage(const std::string& message) override { got.push_back(message); }
};

// Each test is judged against counts taken at its own start, not against zero, because the host is
// shared by the suite and may still hold handles from earlier tests. Tests that make objects must
// release them or account for them in those counts.
class JniHostTest : public EngineTest {
protected:
    // One host a suite: made again for the next, as an app's process may.
    static inline std::unique_ptr<eng::JniHost> host;
    size_t objectsBefore = 0, handlersBefore = 0;
    long long globalsBefore = 0;

    // The test framework calls this for the derived voice suite too, so that suite gets a new host
    // on the same Java VM. The old host has to go first, which is why the suite's tear-down resets
    // it.
    static void SetUpTestSuite() {
        if (Vm()) host = std::make_unique<eng::JniHost>(Vm());
    }
    static void TearDownTestSuite() { host.reset(); }
    void SetUp() override {
        ASSERT_TRUE(host) << "no Java VM";
        EngineTest::SetUp();
        TestHostVoid("install");
        HostBridge::SetHost(host.get());
        HostBridge::ClearCallLog();
        // Throws away what the VM printed before this point, so that the check in TearDown speaks
        // for this test alone.
        TakeVmOutput();
        objectsBefore = host->LiveObjects();
        handlersBefore = host->LiveHandlers();
        globalsBefore = JniGlobalRefs();
    }
    // The references are compared first, while the host is still set and the scene still stands.
    // The VM's output is read last, so that complaints printed during the engine's own tear-down
    // count too. The casts keep the difference signed: a test that starts with 2 objects and ends
    // with 1 gives -1, where size_t would wrap round to a huge number.
    void TearDown() override {
        // The host's count is the VM's: no global reference made or dropped behind its back.
        EXPECT_EQ(JniGlobalRefs() - globalsBefore, (long long)host->LiveObjects() - (long long)objectsBefore);
        HostBridge::SetHost(nullptr);
        EngineTest::TearDown();
        EXPECT_EQ(TakeVmOutput(), "") << "the checked VM complained";
    }
};

// --- calls by name -------------------------------------------------------------------------

TEST_F(JniHostTest, CallsByNameReachTheActivityWithTheirArgumentsAndTheAnswersComeBack) {
    EXPECT_EQ(HostBridge::CallInt("getAge", 8), 12);
    EXPECT_EQ(HostBridge::CallString("getChannel", "xiaomi"), "oppo");
    EXPECT_TRUE(HostBridge::CallBool("getReward", false));

    // Text arguments become the parameters' types; overloads part by their count.
    HostBridge::Call("changeState", {"5"});
    HostBridge::Call("openDialog", {"客服邮箱", "help@example.com"});
    HostBridge::Call("ShowNative2", {"10.5", "20"});
    HostBridge::Call("ShowNative2", {"1", "2", "3", "4"});
    HostBridge::Call("setMusic", {"false"});
    // Beyond the first plane (a surrogate pair in Java) and a broken byte (one replacement character).
    HostBridge::Call("showTip", {"好🚗"});
    EXPECT_EQ(HostBridge::CallString("lastTip", ""), "好🚗") << "back as it went";
    HostBridge::Call("showTip", {"a\xff"});
    EXPECT_EQ(HostBridge::CallString("lastTip", ""), "a\xEF\xBF\xBD");
    // The log shows the arguments after conversion: "20" arrives as 20.0. The number after each
    // tip agrees with its length in Java chars: 好 takes one and the car two, which makes 3, while
    // "a" and one replacement character make 2.
    EXPECT_EQ(Lines(TestHostString("takeLog")), (std::vector<std::string>{
                                                    "changeState(5)",
                                                    "openDialog(客服邮箱, help@example.com)",
                                                    "ShowNative2(10.5, 20.0)",
                                                    "ShowNative2(1.0, 2.0, 3.0, 4.0)",
                                                    "setMusic(false)",
                                                    "showTip(好🚗 3)",
                                                    "showTip(a\xEF\xBF\xBD 2)",
                                                }));
    // Falling back can leave a warning, as the next test shows, so a count of zero also covers the
    // calls above that give no answer to compare.
    EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 0);
}

TEST_F(JniHostTest, ACallByNameTheHostCannotAnswerFallsBackWithAWarning) {
    struct Case {
        const char* what;
        // True if the caller got its own fallback back or, for a call with no answer, if nothing
        // reached the Java side.
        std::function<bool()> answersFallback;
        const char* warning; // nullptr: none
    };
    const Case cases[] = {
        {"missing method", [] { return HostBridge::CallInt("getPlan", 7) == 7; },
         "[JniHost] getPlan: no method getPlan"},
        {"method throws", [] { return HostBridge::CallString("getRuanZhu", "某某") == "某某"; },
         "[JniHost] getRuanZhu: shell not ready"},
        {"text for an int", [] { return HostBridge::CallInt("getStatus", 3) == 3; }, nullptr},
        {"argument of the wrong type",
         [] {
             // "five" cannot become the parameter that took "5" in the test above. A parameter
             // that does not fit counts as no matching method, and the empty log shows that Java
             // was not entered.
             HostBridge::Call("changeState", {"five"});
             return TestHostString("takeLog").empty();
         },
         "[JniHost] changeState: no method changeState for 1 arguments"},
        {"no activity yet",
         [] {
             TestHostVoid("noActivity");
             return HostBridge::CallBool("getReward", false) == false;
         },
         "[JniHost] getReward: no activity for getReward"},
    };
    // Captured messages are cleared for each case, otherwise the count of exactly one warning
    // would include those of the cases before it.
    for (const Case& c : cases) {
        eng::Log::ClearCaptured();
        EXPECT_TRUE(c.answersFallback()) << c.what;
        // A case without a warning still has to fall back: getStatus does answer, but not with a
        // number, so the caller's 3 comes back and nothing is logged.
        if (c.warning) {
            EXPECT_TRUE(eng::Log::Contains(c.warning)) << c.what;
            EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 1) << c.what;
        } else {
            EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 0) << c.what;
        }
    }
}

// The worker writes channel and answers without a lock. That holds only because the test reads
// them after join.
TEST_F(JniHostTest, AThreadOfTheGameIsAttachedForItsCallsAndDetachedWhenItEnds) {
    std::string channel;
    long long answers = 0;
    std::thread worker([&] {
        // Many calls on one attached thread: each must give back its local references.
        for (int i = 0; i < 300; ++i) {
            channel = host->CallString("getChannel", "");
            long long list = host->NewObject("java.util.ArrayList", {});
            host->CallObject(list, "add", {HostValue::Text(std::to_string(i))});
            // The comparison adds 1 when the text read back is this round's number. Each round
            // uses a new list, so index 0 holds i, and 300 correct rounds give 300.
            answers += std::stoll(host->CallObject(list, "get", {HostValue::Text("0")}).text) == i;
            host->ReleaseObject(list);
        }
        EXPECT_EQ(TestHostInt("threadsNamed", "tovrin"), 1) << "attached under the game's name";
    });
    // Detaching has to be finished by the time join returns, since the thread count below is read
    // straight after it.
    worker.join();
    EXPECT_EQ(channel, "oppo");
    EXPECT_EQ(answers, 300);
    EXPECT_EQ(TestHostInt("threadsNamed", "tovrin"), 0) << "detached when it ended";
    EXPECT_EQ(host->LiveObjects(), objectsBefore);
}

// --- host messages -------------------------------------------------------------------------

TEST_F(JniHostTest, AMessagePostedInJavaReachesTheReceiverBeforeTheNextFrame) {
    // Messages are addressed by object name, so this one must equal the name passed to
    // postFromThread. The shell's own answer to openVideo is expected in the same mailbox.
    auto* node = eng::GameObject::Create("RewardNode")->AddComponent<Mailbox>();
    HostBridge::Call("openVideo"); // the stand-in shell answers from a thread of its own
    TestHostVoid("postFromThread", "RewardNode", "done");
    EXPECT_TRUE(node->got.empty()) << "delivered on the game's thread, between frames";
    Frame();
    EXPECT_EQ(node->got, (std::vector<std::string>{"RewardSuccess", "done"}));
    Frame();
    EXPECT_EQ(node->got.size(), 2u) << "each message once";
}

// --- platform objects ----------------------------------------------------------------------

TEST_F(JniHostTest, PlatformObjectsAreHeldByHandlesAndTextMatchesTheParameterTypes) {
    const long long sb = host->NewObject("java.lang.StringBuilder", {HostValue::Text("ab")});
    ASSERT_NE(sb, 0);
    // "5" could be an int or text: the text overload (no conversion) wins. "x" fits a char.
    HostValue same = host->CallObject(sb, "append", {HostValue::Text("5")});
    const long long inserted = host->CallObject(sb, "insert", {HostValue::Text("0"), HostValue::Text("x")}).object;
    EXPECT_EQ(host->CallObject(sb, "toString", {}).text, "xab5");
    EXPECT_EQ(host->CallObject(sb, "length", {}).text, "4") << "plain answers come back as text";
    ASSERT_NE(same.object, 0) << "an object answer is a new handle";
    // StringBuilder does not override equals, so true means the very same object and not merely
    // equal text.
    EXPECT_EQ(host->CallObject(sb, "equals", {HostValue::Object(same.object)}).text, "true")
        << "to the same Java object";
    const long long set = host->NewObject("java.util.LinkedHashSet", {});
    host->CallObject(set, "add", {HostValue::Object(sb)});
    host->CallObject(set, "add", {HostValue::Null()});
    const long long it = host->CallObject(set, "iterator", {}).object; // an instance of a private class
    EXPECT_EQ(host->CallObject(it, "hasNext", {}).text, "true");
    // The five are sb, same, inserted, set and it. Handles are counted, not distinct Java objects,
    // and answers that came back as text, such as those of add and hasNext, hold none.
    EXPECT_EQ(host->LiveObjects(), objectsBefore + 5);
    for (long long h : {sb, same.object, inserted, set, it}) host->ReleaseObject(h);
    host->ReleaseObject(it); // twice: nothing
    EXPECT_EQ(host->LiveObjects(), objectsBefore);
    EXPECT_EQ(HostBridge::CurrentActivity(), eng::JniHost::ActivityHandle);
    EXPECT_EQ(HostBridge::CurrentActivity(), eng::JniHost::ActivityHandle) << "one handle, not one per call";
}

TEST_F(JniHostTest, AFailingPlatformCallThrowsTheJavaMessageAndKeepsNothing) {
    const long long list = host->NewObject("java.util.ArrayList", {});
    host->CallObject(list, "add", {HostValue::Text("one")});
    // Taken after the list is made and filled, so that only what the failing calls leave behind
    // would show.
    const size_t before = host->LiveObjects();
    struct Case {
        std::function<void()> call;
        // Compared whole, so the error has to carry the Java message alone, with no exception
        // class in front. For a class that cannot be found that message is just its name. 424242
        // stands for a handle the host did not give out, tried both as the receiver and as an
        // argument.
        const char* message;
    };
    const Case cases[] = {
        {[&] { host->CallObject(list, "get", {HostValue::Text("5")}); }, "Index 5 out of bounds for length 1"},
        {[&] { host->CallObject(list, "clear", {HostValue::Text("now")}); },
         "no method clear for 1 arguments on java.util.ArrayList"},
        {[&] { host->NewObject("android.no.Such", {}); }, "android.no.Such"},
        {[&] { host->NewObject("java.util.ArrayList", {HostValue::Text("many")}); },
         "no constructor for 1 arguments on java.util.ArrayList"},
        {[&] { host->NewProxy("java.lang.String", {}); }, "java.lang.String is not an interface"},
        {[&] { host->CallObject(424242, "size", {}); }, "size: no platform object 424242"},
        {[&] { host->CallObject(list, "add", {HostValue::Object(424242)}); }, "no platform object 424242"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message);
    EXPECT_EQ(host->LiveObjects(), before);
    // NewProxy takes a handler as well as making an object, so its refusal of java.lang.String
    // must not leave that handler registered.
    EXPECT_EQ(host->LiveHandlers(), handlersBefore);
    // Still 1: neither the refused clear nor the add with an unknown handle changed the list.
    EXPECT_EQ(host->CallObject(list, "size", {}).text, "1") << "the host still works";
    host->ReleaseObject(list);
}

TEST_F(JniHostTest, AProxyCallsItsHandlerWithLentObjectsAndAnswersInTheMethodsType) {
    auto calls = std::make_shared<std::vector<std::string>>();
    // The lambda below holds a copy of the shared pointer and the test then drops its own, which
    // leaves the handler as the only owner. The weak pointer therefore expires exactly when the
    // host destroys the handler.
    std::weak_ptr<std::vector<std::string>> watch = calls;
    // Orders text backwards; "boom" fails the comparison from C++.
    const long long cmp = host->NewProxy("java.util.Comparator", [calls](const std::string& m, auto& args) {
        calls->push_back(m + "(" + args.at(0).text + ", " + args.at(1).text + ")");
        if (args[0].text == "boom" || args[1].text == "boom") throw std::runtime_error("cannot compare boom");
        // The text becomes the int that compare returns, with the sign turned round: comparing "b"
        // with "c" gives 1, so "b" sorts after "c", and comparing "c" with "a" gives -1. Adding a,
        // c, b therefore prints [c, b, a].
        return HostValue::Text(args[0].text < args[1].text ? "1" : args[0].text == args[1].text ? "0" : "-1");
    });
    calls.reset();
    const long long tree = host->NewObject("java.util.TreeSet", {HostValue::Object(cmp)});
    for (const char* s : {"a", "c", "b"}) host->CallObject(tree, "add", {HostValue::Text(s)});
    EXPECT_EQ(host->CallObject(tree, "toString", {}).text, "[c, b, a]");
    EXPECT_EQ(ErrorOf([&] { host->CallObject(tree, "add", {HostValue::Text("boom")}); }), "cannot compare boom")
        << "a C++ exception crosses back as a Java one, and on as std::runtime_error";
    // The C++ handler cannot be what answers here: toString has no arguments, so its args.at(0)
    // would throw.
    EXPECT_EQ(host->CallObject(cmp, "toString", {}).text, "java.util.Comparator proxy " + std::to_string(cmp))
        << "Object's methods answered in Java";

    // Objects passed to a handler are lent for the call.
    std::vector<std::string> seen;
    // This handler captures seen by reference, so the consumer must not be called once the test's
    // locals are gone. It is released at the end of the test.
    const long long consumer = host->NewProxy("java.util.function.Consumer", [&](const std::string&, auto& args) {
        seen.push_back(host->CallObject(args.at(0).object, "toString", {}).text);
        return HostValue::Null();
    });
    const long long list = host->NewObject("java.util.ArrayList", {});
    host->CallObject(list, "add", {HostValue::Object(tree)});
    // Taken when the tree, the list and both proxies exist, so that a difference after forEach
    // could only come from the handle lent to the consumer.
    const size_t held = host->LiveObjects();
    host->CallObject(list, "forEach", {HostValue::Object(consumer)});
    // The printed tree also shows that the add which failed on "boom" left the set as it was.
    EXPECT_EQ(seen, std::vector<std::string>{"[c, b, a]"});
    EXPECT_EQ(host->LiveObjects(), held) << "the lent object went back";

    // Released, the handler goes, and the Java proxy left behind refuses its calls.
    host->ReleaseObject(cmp);
    EXPECT_TRUE(watch.expired()) << "the handler and what it held are gone";
    // The tree still refers to the Java proxy as its comparator and is not empty, so adding "d"
    // has to call compare on it.
    EXPECT_EQ(ErrorOf([&] { host->CallObject(tree, "add", {HostValue::Text("d")}); }),
              "called after the game released it");
    for (long long h : {consumer, list, tree}) host->ReleaseObject(h);
    EXPECT_EQ(host->LiveObjects(), objectsBefore);
    EXPECT_EQ(host->LiveHandlers(), handlersBefore);
}

TEST_F(JniHostTest, RunOnUiThreadRunsTheStepOnTheActivitysThreadOnceAndLetsItsRunnableGo) {
    const long long activity = HostBridge::CurrentActivity();
    std::thread::id ranOn;
    // A plain int, although the UI thread raises it: the test reads it before the queue is run and
    // again after drainUi. This relies on drainUi returning only when the queued steps have
    // finished.
    int runs = 0;
    HostBridge::RunOnUiThread(activity, [&] {
        ranOn = std::this_thread::get_id();
        ++runs;
    });
    EXPECT_EQ(runs, 0) << "queued for the UI thread";
    // While it waits, the queued step is held by one handler. That handler has to live until the
    // run, and the count is back to its start afterwards.
    EXPECT_EQ(host->LiveHandlers(), handlersBefore + 1);
    TestHostVoid("drainUi");
    EXPECT_EQ(runs, 1);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(host->LiveHandlers(), handlersBefore) << "the Runnable is let go after its run";
    EXPECT_EQ(host->LiveObjects(), objectsBefore);

    // A step that throws fails on the UI thread with its message, as a device's crash would.
    HostBridge::RunOnUiThread(activity, [] { throw std::runtime_error("no engine here"); });
    TestHostVoid("drainUi");
    EXPECT_EQ(TestHostString("takeUiFailure"), "no engine here");
    EXPECT_EQ(host->LiveHandlers(), handlersBefore);
    // Handle 0 names no object, so the call fails on the game's thread, before anything is queued.
    // The handler made for the step would otherwise stay for good.
    EXPECT_EQ(ErrorOf([&] { host->RunOnUiThread(0, [] {}); }), "runOnUiThread: no platform object 0");
    EXPECT_EQ(host->LiveHandlers(), handlersBefore) << "a Runnable that can never run is let go too";
}

// --- the offline voice, end to end ---------------------------------------------------------

class JniVoiceTest : public JniHostTest {
protected:
    Tovrin::LocalAndroidVoice* tts = nullptr;
    void SetUp() override {
        JniHostTest::SetUp();
        tts = eng::GameObject::Create("Tts")->AddComponent<Tovrin::LocalAndroidVoice>();
        // Has to be set before the first Frame, because the component's Start runs there and
        // already takes the path through the host.
        tts->useHostBridge = true;
    }
    // Objects the host holds besides the activity and proxies (which have handlers).
    size_t PlainObjects() const { return host->LiveObjects() - host->LiveHandlers(); }
};

TEST_F(JniVoiceTest, MadeOnTheUiThreadThenSpeaksWithTheFirstOfflineVoiceAndReleasesEverything) {
    // The order matters. zh-cloud is passed over because it needs the network, en-local is the
    // first that does not and is taken, and zh-local is never looked at although the language set
    // is zh_CN. That is why the record below has two rounds of hasNext, next and
    // isNetworkConnectionRequired.
    TestHostVoid("setVoices", "zh-cloud:net,en-local,zh-local");
    Frame(); // Start: the engine is made on the UI thread, not yet
    EXPECT_EQ(tts->Engine(), 0);
    EXPECT_EQ(TestHostString("takeTtsLog"), "");
    TestHostVoid("drainUi"); // made, and then its start reported, both on the UI thread
    EXPECT_NE(tts->Engine(), 0);
    EXPECT_EQ(TestHostInt("liveTts"), 1);
    // The engine reported its start on the UI thread; a further frame runs on the game's thread
    // before ready is checked.
    Frame();
    ASSERT_TRUE(tts->ready);

    tts->Speak("停车!");
    tts->Speak("慢一点.");
    tts->Stop();
    EXPECT_EQ(Lines(TestHostString("takeTtsLog")), (std::vector<std::string>{
                                                       "new(TestActivity, listener)",
                                                       "setLanguage(zh_CN)",
                                                       "getVoices()",
                                                       "setVoice(en-local)",
                                                       "speak(停车!, 0, null, offline-sister)",
                                                       "setLanguage(zh_CN)",
                                                       "getVoices()",
                                                       "setVoice(en-local)",
                                                       "speak(慢一点., 0, null, offline-sister)",
                                                       "stop()",
                                                   }));
    // The same order as the platform sees it, through the bridge's own record.
    const std::vector<std::string> speak = {"new java.util.Locale",
                                            "setLanguage",
                                            "getVoices",
                                            "iterator",
                                            "hasNext",
                                            "next",
                                            "isNetworkConnectionRequired",
                                            "hasNext",
                                            "next",
                                            "isNetworkConnectionRequired",
                                            "setVoice",
                                            "speak"};
    // The making comes once and the voice is chosen anew for each line, so the speak sequence
    // follows twice. SetUp cleared the record, so it can be compared whole; calls through TestHost
    // do not appear in it.
    std::vector<std::string> expected = {"currentActivity", "runOnUiThread",
                                         "proxy android.speech.tts.TextToSpeech$OnInitListener",
                                         "new android.speech.tts.TextToSpeech"};
    for (int line = 0; line < 2; ++line) expected.insert(expected.end(), speak.begin(), speak.end());
    expected.push_back("stop");
    EXPECT_EQ(HostBridge::CallLog(), expected);
    EXPECT_EQ(PlainObjects(), 2u) << "what a Speak made is released: the activity and the engine remain";

    eng::Destroy(tts->gameObject());
    // The destroyed component lets go of its engine by the end of this frame: speech is stopped
    // first, then the engine is shut down.
    Frame();
    EXPECT_EQ(Lines(TestHostString("takeTtsLog")), (std::vector<std::string>{"stop()", "shutdown()"}));
    EXPECT_EQ(TestHostInt("liveTts"), 0);
    EXPECT_EQ(PlainObjects(), 1u) << "only the activity (and the platform's start listener) remain";
    // One for the activity and at most one more for the listener's proxy, which PlainObjects
    // leaves out.
    EXPECT_LE(host->LiveObjects(), 2u);
    EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 0);
}

TEST_F(JniVoiceTest, FailedStartNoOfflineVoiceOrAJavaExceptionSpeaksNothing) {
    struct Case {
        int status;
        const char* voices;
        const char* failOn;
        const char* warning; // nullptr: silent, without a message
    };
    const Case cases[] = {
        {-1, "zh-local", "", nullptr},                                    // the engine failed to start
        {0, "a:net,b:net", "", nullptr},                                  // only voices that need the network
        {0, "zh-local", "getVoices", "Local TTS unavailable: no engine"}, // a Java exception on the way
    };
    for (const Case& c : cases) {
        // Each case gets a fresh scene, voice component and starting counts. The first pass closes
        // the SetUp the framework ran, and the framework's own TearDown closes the last case, so
        // the two stay paired and every case is checked for leaks.
        TearDown();
        SetUp();
        TestHostVoid("setVoices", c.voices);
        // The status is what the engine reports for its start: 0 makes the voice ready, -1 does
        // not. The second argument names the platform method that is to throw, as getVoices does
        // in the last case.
        TestHostVoid("setTts", c.status, c.failOn);
        Frame();
        TestHostVoid("drainUi");
        Frame();
        EXPECT_EQ(tts->ready, c.status == 0);
        // Drops the calls made while the engine started, and the next line drops the messages, so
        // that what follows looks at this one Speak only.
        TestHostString("takeTtsLog");
        eng::Log::ClearCaptured();
        const size_t before = host->LiveObjects();
        tts->Speak("你好");
        // Calls on the way, such as setLanguage, are allowed. Only one that would be heard fails
        // the case.
        for (const std::string& call : Lines(TestHostString("takeTtsLog")))
            EXPECT_EQ(call.find("speak("), std::string::npos) << c.voices << " " << c.failOn;
        if (c.warning) {
            EXPECT_TRUE(eng::Log::Contains(c.warning)) << c.failOn;
            EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 1);
        } else {
            EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 0) << c.voices;
        }
        // Compared with the count just before Speak, so this also covers the exit through the Java
        // exception, where the objects made up to getVoices must be released as well.
        EXPECT_EQ(host->LiveObjects(), before) << "what a Speak made is released: " << c.failOn;
        eng::Destroy(tts->gameObject());
        Frame();
        EXPECT_EQ(TestHostInt("liveTts"), 0);
    }
}

} // namespace
