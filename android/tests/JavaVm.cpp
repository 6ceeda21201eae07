#include "android/tests/JavaVm.h"
#include <gtest/gtest.h>
#include <jvmti.h>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace Tovrin::Testing {

namespace {

JavaVM* gVm = nullptr;
std::mutex gOutputLock;
std::string gOutput;

// The VM's own printing, kept for the tests to read (and echoed, for a failing run's log).
jint JNICALL Capture(FILE* stream, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char line[4096];
    const int n = std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    if (n > 0) {
        std::lock_guard<std::mutex> hold(gOutputLock);
        gOutput.append(line, std::min(size_t(n), sizeof line - 1));
    }
    return std::vfprintf(stream, format, args);
}

jclass TestHost(JNIEnv* env) {
    jclass c = env->FindClass("tovrin/testhost/TestHost");
    if (!c) {
        env->ExceptionDescribe();
        throw std::runtime_error("tovrin.testhost.TestHost not on the class path");
    }
    return c;
}

jmethodID Method(JNIEnv* env, jclass c, const char* name, const char* signature) {
    jmethodID m = env->GetStaticMethodID(c, name, signature);
    if (!m) {
        env->ExceptionDescribe();
        throw std::runtime_error(std::string("no TestHost.") + name + signature);
    }
    return m;
}

void Check(JNIEnv* env, const char* method) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe(); // prints and clears
    ADD_FAILURE() << "TestHost." << method << " threw";
}

jstring Str(JNIEnv* env, const std::string& s) { return env->NewStringUTF(s.c_str()); } // ASCII only

// Makes the VM before the first test and shuts it down after the last.
class VmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string classPath = std::string("-Djava.class.path=") + TOVRIN_JNI_CLASS_PATH;
        std::vector<JavaVMOption> options = {
            {const_cast<char*>(classPath.c_str()), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr}, // misuse of JNI is reported or fatal
            {const_cast<char*>("-Xrs"), nullptr},
            {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
            // Interpreted only: compiler threads come and go with global references of their own,
            // which would blur the count of ours (and this little Java needs no compiler).
            {const_cast<char*>("-Xint"), nullptr},
            {const_cast<char*>("-Xmx64m"), nullptr},
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&Capture)},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = jint(options.size());
        args.options = options.data();
        args.ignoreUnrecognized = JNI_FALSE;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&gVm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
            gVm = nullptr;
            FAIL() << "JNI_CreateJavaVM failed";
        }
    }
    void TearDown() override {
        if (gVm) gVm->DestroyJavaVM();
        gVm = nullptr;
    }
};

// Counts the roots that are JNI global references, and goes no further.
jint JNICALL CountGlobal(jvmtiHeapReferenceKind kind, const jvmtiHeapReferenceInfo*, jlong, jlong, jlong, jlong*,
                         jlong*, jint, void* count) {
    if (kind == JVMTI_HEAP_REFERENCE_JNI_GLOBAL) ++*static_cast<long long*>(count);
    return 0;
}

} // namespace

JavaVM* Vm() { return gVm; }

long long JniGlobalRefs() {
    static jvmtiEnv* jvmti = [] {
        jvmtiEnv* e = nullptr;
        if (gVm->GetEnv(reinterpret_cast<void**>(&e), JVMTI_VERSION_1_2) != JNI_OK) return e;
        jvmtiCapabilities caps{};
        caps.can_tag_objects = 1; // what FollowReferences needs
        if (e->AddCapabilities(&caps) != JVMTI_ERROR_NONE) return static_cast<jvmtiEnv*>(nullptr);
        return e;
    }();
    if (!jvmti) throw std::runtime_error("no JVMTI to count global references");
    jvmtiHeapCallbacks callbacks{};
    callbacks.heap_reference_callback = &CountGlobal;
    long long count = 0;
    if (jvmti->FollowReferences(0, nullptr, nullptr, &callbacks, &count) != JVMTI_ERROR_NONE)
        throw std::runtime_error("FollowReferences failed");
    return count;
}

JNIEnv* Env() {
    JNIEnv* env = nullptr;
    if (!gVm || gVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK)
        throw std::runtime_error("no Java VM on this thread");
    return env;
}

std::string TakeVmOutput() {
    std::lock_guard<std::mutex> hold(gOutputLock);
    return std::exchange(gOutput, {});
}

void TestHostVoid(const char* method) {
    JNIEnv* env = Env();
    jclass c = TestHost(env);
    env->CallStaticVoidMethod(c, Method(env, c, method, "()V"));
    Check(env, method);
    env->DeleteLocalRef(c);
}

void TestHostVoid(const char* method, const std::string& a) {
    JNIEnv* env = Env();
    jclass c = TestHost(env);
    jstring ja = Str(env, a);
    env->CallStaticVoidMethod(c, Method(env, c, method, "(Ljava/lang/String;)V"), ja);
    Check(env, method);
    env->DeleteLocalRef(ja);
    env->DeleteLocalRef(c);
}

void TestHostVoid(const char* method, const std::string& a, const std::string& b) {
    JNIEnv* env = Env();
    jclass c = TestHost(env);
    jstring ja = Str(env, a), jb = Str(env, b);
    env->CallStaticVoidMethod(c, Method(env, c, method, "(Ljava/lang/String;Ljava/lang/String;)V"), ja, jb);
    Check(env, method);
    env->DeleteLocalRef(ja);
    env->DeleteLocalRef(jb);
    env->DeleteLocalRef(c);
}

void TestHostVoid(const char* method, int a, const std::string& b) {
    JNIEnv* env = Env();
    jclass c = TestHost(env);
    jstring jb = Str(env, b);
    env->CallStaticVoidMethod(c, Method(env, c, method, "(ILjava/lang/String;)V"), jint(a), jb);
    Check(env, method);
    env->DeleteLocalRef(jb);
    env->DeleteLocalRef(c);
}

std::string TestHostString(const char* method) {
    JNIEnv* env = Env();
    jclass c = TestHost(env);
    auto s = static_cast<jstring>(env->CallStaticObjectMethod(c, Method(env, c, method, "()Ljava/lang/String;")));
    Check(env, method);
    std::string out;
    if (s) {
        // The stand-ins' logs hold Chinese text: read it as UTF-16 and write it as UTF-8.
        const jsize n = env->GetStringLength(s);
        std::u16string u(size_t(n), u'\0');
        env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(u.data()));
        for (size_t i = 0; i < u.size(); ++i) {
            char32_t cp = u[i];
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < u.size())
                cp = 0x10000 + ((cp - 0xD800) << 10) + (u[++i] - 0xDC00);
            if (cp < 0x80) {
                out += char(cp);
            } else if (cp < 0x800) {
                out += char(0xC0 | (cp >> 6));
                out += char(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                out += char(0xE0 | (cp >> 12));
                out += char(0x80 | ((cp >> 6) & 0x3F));
                out += char(0x80 | (cp & 0x3F));
            } else {
                out += char(0xF0 | (cp >> 18));
                out += char(0x80 | ((cp >> 12) & 0x3F));
                out += char(0x80 | ((cp >> 6) & 0x3F));
                out += char(0x80 | (cp & 0x3F));
            }
        }
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(c);
    return out;
}

int TestHostInt(const char* method, const std::string& arg) {
    JNIEnv* env = Env();
    jclass c = TestHost(env);
    jint r;
    if (arg.empty()) {
        r = env->CallStaticIntMethod(c, Method(env, c, method, "()I"));
    } else {
        jstring ja = Str(env, arg);
        r = env->CallStaticIntMethod(c, Method(env, c, method, "(Ljava/lang/String;)I"), ja);
        env->DeleteLocalRef(ja);
    }
    Check(env, method);
    env->DeleteLocalRef(c);
    return int(r);
}

// Registered before main runs the tests.
::testing::Environment* const gVmEnvironment = ::testing::AddGlobalTestEnvironment(new VmEnvironment);

} // namespace Tovrin::Testing
