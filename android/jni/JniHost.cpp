#include "android/jni/JniHost.h"
#include "engine/core/Log.h"
#include <atomic>
#include <stdexcept>

namespace eng {

namespace {

std::atomic<JniHost*> gCurrent{nullptr};

// --- text both ways ------------------------------------------------------------------------
// Java strings are UTF-16 and the game's text is UTF-8. JNI's own "modified UTF-8" differs
// from it for characters beyond the first plane (an emoji in a player's name would abort a
// checked VM), so text always crosses through the UTF-16 calls.

std::u16string ToUtf16(const std::string& s) {
    static constexpr char32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        bool ok = extra >= 0 && s.size() - i > size_t(extra);
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(s[i + k]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        ok = ok && cp >= Smallest[extra] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (!ok) {
            out.push_back(u'\uFFFD'); // a broken byte stands for one replacement character
            ++i;
            continue;
        }
        if (cp < 0x10000) {
            out.push_back(char16_t(cp));
        } else {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        }
        i += size_t(extra) + 1;
    }
    return out;
}

std::string ToUtf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD; // half a pair
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

jstring JString(JNIEnv* env, const std::string& s) {
    const std::u16string u = ToUtf16(s);
    jstring j = env->NewString(reinterpret_cast<const jchar*>(u.data()), jsize(u.size()));
    if (!j) {
        env->ExceptionClear();
        throw std::runtime_error("out of memory for a Java string");
    }
    return j;
}

std::string StdString(JNIEnv* env, jstring s) {
    if (!s) return {};
    std::u16string u(size_t(env->GetStringLength(s)), u'\0');
    env->GetStringRegion(s, 0, jsize(u.size()), reinterpret_cast<jchar*>(u.data()));
    return ToUtf8(u);
}

// Every call works inside a frame of local references of its own: the game's threads stay
// attached for good, and a reference left behind would pile up at every call.
struct LocalFrame {
    JNIEnv* env;
    explicit LocalFrame(JNIEnv* e, size_t capacity = 0) : env(e) {
        if (env->PushLocalFrame(jint(capacity + 16)) != 0) {
            env->ExceptionClear();
            throw std::runtime_error("out of JNI local references");
        }
    }
    ~LocalFrame() { env->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
};

// A thread that the game attached is detached again when it ends.
struct Attachment {
    JavaVM* vm = nullptr;
    ~Attachment() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local Attachment tAttachment;

// Raises a Java RuntimeException with text that may hold any character.
void ThrowJava(JNIEnv* env, const char* className, const std::string& message) {
    jclass type = env->FindClass(className);
    if (!type) return; // its NoClassDefFoundError is pending instead
    jmethodID make = env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V");
    jobject error = make ? env->NewObject(type, make, JString(env, message)) : nullptr;
    if (error) env->Throw(static_cast<jthrowable>(error));
}

} // namespace

// The native methods of the bridge classes.
struct JniNatives {
    static void Post(JNIEnv* env, jclass, jstring target, jstring message) {
        JniHost* host = gCurrent.load();
        if (!host) return; // no game running: nobody to tell
        std::string t = StdString(env, target), m = StdString(env, message);
        std::lock_guard<std::mutex> hold(host->lock);
        host->mailbox.emplace_back(std::move(t), std::move(m));
    }

    static jobject Invoke(JNIEnv* env, jclass, jlong id, jstring method, jobjectArray args) {
        JniHost* host = gCurrent.load();
        if (!host) {
            ThrowJava(env, "java/lang/IllegalStateException", "the game's host is gone");
            return nullptr;
        }
        std::shared_ptr<HostProxyHandler> handler;
        {
            std::lock_guard<std::mutex> hold(host->lock);
            auto it = host->handlers.find(id);
            if (it != host->handlers.end()) handler = it->second;
        }
        if (!handler) {
            ThrowJava(env, "java/lang/IllegalStateException", "called after the game released it");
            return nullptr;
        }
        std::vector<long long> lent;
        try {
            std::vector<HostValue> values;
            const jsize n = args ? env->GetArrayLength(args) : 0;
            for (jsize i = 0; i < n; ++i) {
                jobject a = env->GetObjectArrayElement(args, i);
                if (!a) {
                    values.push_back(HostValue::Null());
                } else if (env->IsInstanceOf(a, host->stringClass)) {
                    values.push_back(HostValue::Text(StdString(env, static_cast<jstring>(a))));
                } else {
                    lent.push_back(host->Keep(env, a));
                    values.push_back(HostValue::Object(lent.back()));
                }
                env->DeleteLocalRef(a);
            }
            HostValue answer = (*handler)(StdString(env, method), values);
            for (long long h : lent) host->ReleaseObject(h);
            lent.clear();
            if (answer.isText) return JString(env, answer.text);
            if (!answer.object) return nullptr;
            std::lock_guard<std::mutex> hold(host->lock);
            auto it = host->objects.find(answer.object);
            if (it == host->objects.end()) throw std::runtime_error("answered a released platform object");
            return env->NewLocalRef(it->second);
        } catch (const std::exception& e) {
            // C++ exceptions must not cross into the VM: the caller gets a Java one instead.
            for (long long h : lent) host->ReleaseObject(h);
            if (!env->ExceptionCheck()) ThrowJava(env, "java/lang/RuntimeException", e.what());
            return nullptr;
        }
    }
};

JniHost::JniHost(JavaVM* javaVm) : vm(javaVm) {
    if (gCurrent.load()) throw std::runtime_error("a JNI host is already running");
    JNIEnv* env = Env();
    try {
        LocalFrame frame(env);
        auto global = [&](const char* name) {
            jclass c = env->FindClass(name);
            if (!c) Rethrow(env);
            return static_cast<jclass>(env->NewGlobalRef(c));
        };
        stringClass = global("java/lang/String");
        objectClass = global("java/lang/Object");
        bridge = global(BridgeClass);
        handlerClass = global(HandlerClass);
        auto method = [&](const char* name, const char* signature) {
            jmethodID id = env->GetStaticMethodID(bridge, name, signature);
            if (!id) Rethrow(env);
            return id;
        };
        // describe first: the failures below are reported through it.
        m.describe = method("describe", "(Ljava/lang/Throwable;)Ljava/lang/String;");
        m.activity = method("activity", "()Ljava/lang/Object;");
        m.call = method("call", "(Ljava/lang/String;[Ljava/lang/String;)V");
        m.callBool = method("callBool", "(Ljava/lang/String;Z)Z");
        m.callInt = method("callInt", "(Ljava/lang/String;I)I");
        m.callString = method("callString", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
        m.newObject = method("newObject", "(Ljava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;");
        m.newProxy = method("newProxy", "(Ljava/lang/String;J)Ljava/lang/Object;");
        m.callObject =
            method("callObject", "(Ljava/lang/Object;Ljava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;");

        JNINativeMethod post = {const_cast<char*>("nativePost"),
                                const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)V"),
                                reinterpret_cast<void*>(&JniNatives::Post)};
        JNINativeMethod invoke = {const_cast<char*>("invokeNative"),
                                  const_cast<char*>("(JLjava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;"),
                                  reinterpret_cast<void*>(&JniNatives::Invoke)};
        if (env->RegisterNatives(bridge, &post, 1) != 0 || env->RegisterNatives(handlerClass, &invoke, 1) != 0)
            Rethrow(env);
    } catch (...) {
        for (jclass c : {stringClass, objectClass, bridge, handlerClass})
            if (c) env->DeleteGlobalRef(c);
        throw;
    }
    gCurrent = this;
    Engine::AddSystem(this);
}

JniHost::~JniHost() {
    Engine::RemoveSystem(this);
    if (HostBridge::Host() == this) HostBridge::SetHost(nullptr);
    gCurrent = nullptr;
    JNIEnv* env = Env();
    for (auto& [handle, ref] : objects) env->DeleteGlobalRef(ref);
    objects.clear();
    handlers.clear();
    for (jclass c : {stringClass, objectClass, bridge, handlerClass}) env->DeleteGlobalRef(c);
}

JNIEnv* JniHost::Env() {
    JNIEnv* env = nullptr;
    const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (got == JNI_OK) return env;
    if (got != JNI_EDETACHED) throw std::runtime_error("the Java VM does not offer JNI 1.6");
    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("tovrin"), nullptr};
    // Daemon: a game thread still attached must not keep the VM from shutting down.
#if defined(__ANDROID__)
    const jint attached = vm->AttachCurrentThreadAsDaemon(&env, &args);
#else
    const jint attached = vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args);
#endif
    if (attached != JNI_OK) throw std::runtime_error("cannot attach a thread to the Java VM");
    tAttachment.vm = vm;
    return env;
}

// --- calls by name -------------------------------------------------------------------------

bool JniHost::Failed(JNIEnv* env, const std::string& method) {
    jthrowable error = env->ExceptionOccurred();
    if (!error) return false;
    env->ExceptionClear();
    Log::Warning("[JniHost] " + method + ": " + Describe(env, error));
    env->DeleteLocalRef(error);
    return true;
}

void JniHost::Call(const std::string& method, const std::vector<std::string>& args) {
    try {
        JNIEnv* env = Env();
        LocalFrame frame(env, args.size());
        jobjectArray a = env->NewObjectArray(jsize(args.size()), stringClass, nullptr);
        if (!a) Rethrow(env);
        for (size_t i = 0; i < args.size(); ++i) {
            jstring s = JString(env, args[i]);
            env->SetObjectArrayElement(a, jsize(i), s);
            env->DeleteLocalRef(s);
        }
        env->CallStaticVoidMethod(bridge, m.call, JString(env, method), a);
        Failed(env, method);
    } catch (const std::exception& e) {
        Log::Warning("[JniHost] " + method + ": " + e.what());
    }
}

bool JniHost::CallBool(const std::string& method, bool fallback) {
    try {
        JNIEnv* env = Env();
        LocalFrame frame(env);
        const jboolean r = env->CallStaticBooleanMethod(bridge, m.callBool, JString(env, method), jboolean(fallback));
        return Failed(env, method) ? fallback : r == JNI_TRUE;
    } catch (const std::exception& e) {
        Log::Warning("[JniHost] " + method + ": " + e.what());
        return fallback;
    }
}

int JniHost::CallInt(const std::string& method, int fallback) {
    try {
        JNIEnv* env = Env();
        LocalFrame frame(env);
        const jint r = env->CallStaticIntMethod(bridge, m.callInt, JString(env, method), jint(fallback));
        return Failed(env, method) ? fallback : int(r);
    } catch (const std::exception& e) {
        Log::Warning("[JniHost] " + method + ": " + e.what());
        return fallback;
    }
}

std::string JniHost::CallString(const std::string& method, const std::string& fallback) {
    try {
        JNIEnv* env = Env();
        LocalFrame frame(env);
        jobject r = env->CallStaticObjectMethod(bridge, m.callString, JString(env, method), JString(env, fallback));
        return Failed(env, method) ? fallback : StdString(env, static_cast<jstring>(r));
    } catch (const std::exception& e) {
        Log::Warning("[JniHost] " + method + ": " + e.what());
        return fallback;
    }
}

// --- platform objects ----------------------------------------------------------------------

long long JniHost::CurrentActivity() {
    JNIEnv* env = Env();
    LocalFrame frame(env);
    jobject activity = env->CallStaticObjectMethod(bridge, m.activity);
    Rethrow(env);
    if (!activity) return 0;
    std::lock_guard<std::mutex> hold(lock);
    jobject& kept = objects[ActivityHandle];
    // One handle names whichever activity is current: a recreated one replaces the old.
    if (!kept || !env->IsSameObject(kept, activity)) {
        if (kept) env->DeleteGlobalRef(kept);
        kept = env->NewGlobalRef(activity);
    }
    return ActivityHandle;
}

void JniHost::RunOnUiThread(long long activity, std::function<void()> step) {
    // The step runs once, from the Runnable's run(), which then lets the Runnable go.
    auto self = std::make_shared<std::atomic<long long>>(0);
    auto once = std::make_shared<std::function<void()>>(std::move(step));
    const long long runnable =
        NewProxy("java.lang.Runnable", [this, self, once](const std::string& method, const std::vector<HostValue>&) {
            if (method != "run") return HostValue::Null();
            struct Release {
                JniHost* host;
                long long handle;
                ~Release() { host->ReleaseObject(handle); }
            } release{this, self->load()};
            (*once)();
            return HostValue::Null();
        });
    self->store(runnable);
    try {
        CallObject(activity, "runOnUiThread", {HostValue::Object(runnable)});
    } catch (...) {
        ReleaseObject(runnable); // never to run
        throw;
    }
}

long long JniHost::NewObject(const std::string& javaClass, const std::vector<HostValue>& args) {
    JNIEnv* env = Env();
    LocalFrame frame(env, args.size());
    jobject made = env->CallStaticObjectMethod(bridge, m.newObject, JString(env, javaClass), ToJava(env, args));
    Rethrow(env);
    return made ? Keep(env, made) : 0;
}

long long JniHost::NewProxy(const std::string& javaInterface, HostProxyHandler handler) {
    long long handle;
    {
        std::lock_guard<std::mutex> hold(lock);
        handle = nextHandle++;
        handlers[handle] = std::make_shared<HostProxyHandler>(std::move(handler));
    }
    try {
        JNIEnv* env = Env();
        LocalFrame frame(env);
        jobject proxy = env->CallStaticObjectMethod(bridge, m.newProxy, JString(env, javaInterface), jlong(handle));
        Rethrow(env);
        jobject kept = env->NewGlobalRef(proxy);
        std::lock_guard<std::mutex> hold(lock);
        objects[handle] = kept;
        return handle;
    } catch (...) {
        std::shared_ptr<HostProxyHandler> dropped;
        {
            std::lock_guard<std::mutex> hold(lock);
            dropped = std::move(handlers[handle]);
            handlers.erase(handle);
        }
        throw;
    }
}

HostValue JniHost::CallObject(long long object, const std::string& method, const std::vector<HostValue>& args) {
    JNIEnv* env = Env();
    LocalFrame frame(env, args.size());
    jobject target = Lookup(object);
    if (!target) throw std::runtime_error(method + ": no platform object " + std::to_string(object));
    jobject r = env->CallStaticObjectMethod(bridge, m.callObject, target, JString(env, method), ToJava(env, args));
    Rethrow(env);
    return FromJava(env, r);
}

void JniHost::ReleaseObject(long long object) {
    if (object == ActivityHandle) return; // the platform's, kept while it is current
    jobject ref = nullptr;
    std::shared_ptr<HostProxyHandler> handler;
    {
        std::lock_guard<std::mutex> hold(lock);
        auto it = objects.find(object);
        if (it == objects.end()) return;
        ref = it->second;
        objects.erase(it);
        auto h = handlers.find(object);
        if (h != handlers.end()) {
            handler = std::move(h->second);
            handlers.erase(h);
        }
    }
    // The handler goes outside the lock: what it holds may release platform objects too.
    handler.reset();
    Env()->DeleteGlobalRef(ref);
}

size_t JniHost::LiveObjects() const {
    std::lock_guard<std::mutex> hold(lock);
    return objects.size();
}

size_t JniHost::LiveHandlers() const {
    std::lock_guard<std::mutex> hold(lock);
    return handlers.size();
}

void JniHost::BeforeUpdate() {
    std::vector<std::pair<std::string, std::string>> mail;
    {
        std::lock_guard<std::mutex> hold(lock);
        mail.swap(mailbox);
    }
    for (auto& [target, message] : mail) HostBridge::Post(target, message);
}

// --- helpers -------------------------------------------------------------------------------

long long JniHost::Keep(JNIEnv* env, jobject local) {
    jobject kept = env->NewGlobalRef(local);
    if (!kept) throw std::runtime_error("out of JNI global references");
    std::lock_guard<std::mutex> hold(lock);
    const long long handle = nextHandle++;
    objects[handle] = kept;
    return handle;
}

jobject JniHost::Lookup(long long handle) const {
    // A local reference of the caller's frame: another thread may release the handle meanwhile.
    JNIEnv* env = const_cast<JniHost*>(this)->Env();
    std::lock_guard<std::mutex> hold(lock);
    auto it = objects.find(handle);
    return it == objects.end() ? nullptr : env->NewLocalRef(it->second);
}

jobjectArray JniHost::ToJava(JNIEnv* env, const std::vector<HostValue>& args) {
    jobjectArray a = env->NewObjectArray(jsize(args.size()), objectClass, nullptr);
    if (!a) Rethrow(env);
    for (size_t i = 0; i < args.size(); ++i) {
        const HostValue& v = args[i];
        jobject value = nullptr;
        if (v.isText) {
            value = JString(env, v.text);
        } else if (v.object) {
            value = Lookup(v.object);
            if (!value) throw std::runtime_error("no platform object " + std::to_string(v.object));
        }
        env->SetObjectArrayElement(a, jsize(i), value);
        if (value) env->DeleteLocalRef(value);
    }
    return a;
}

HostValue JniHost::FromJava(JNIEnv* env, jobject value) {
    if (!value) return HostValue::Null();
    if (env->IsInstanceOf(value, stringClass)) return HostValue::Text(StdString(env, static_cast<jstring>(value)));
    return HostValue::Object(Keep(env, value));
}

void JniHost::Rethrow(JNIEnv* env) {
    jthrowable error = env->ExceptionOccurred();
    if (!error) return;
    env->ExceptionClear();
    std::string message = Describe(env, error);
    env->DeleteLocalRef(error);
    throw std::runtime_error(message);
}

std::string JniHost::Describe(JNIEnv* env, jthrowable error) {
    jstring text = nullptr;
    if (bridge && m.describe) {
        text = static_cast<jstring>(env->CallStaticObjectMethod(bridge, m.describe, error));
    } else {
        // Before the bridge is known (its class is missing, say): the exception's own toString.
        jclass type = env->GetObjectClass(error);
        jmethodID toString = env->GetMethodID(type, "toString", "()Ljava/lang/String;");
        if (toString) text = static_cast<jstring>(env->CallObjectMethod(error, toString));
        env->DeleteLocalRef(type);
    }
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "a Java exception";
    }
    std::string message = StdString(env, text);
    if (text) env->DeleteLocalRef(text);
    return message;
}

} // namespace eng
