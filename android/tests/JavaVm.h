#pragma once
// The test's Java VM, made once for the process through the invocation API (a process can
// make only one), with the bridge's and the stand-ins' jars on its class path.
#include <jni.h>
#include <string>

namespace Tovrin::Testing {

JavaVM* Vm();
JNIEnv* Env();
// Everything the VM printed (its -Xcheck:jni warnings among it) since the last call.
std::string TakeVmOutput();

// JNI global references alive in the VM, whoever made them (counted through JVMTI).
long long JniGlobalRefs();

// Static methods of tovrin.testhost.TestHost; a Java exception fails the test.
void TestHostVoid(const char* method);
void TestHostVoid(const char* method, const std::string& a);
void TestHostVoid(const char* method, const std::string& a, const std::string& b);
void TestHostVoid(const char* method, int a, const std::string& b);
std::string TestHostString(const char* method);
int TestHostInt(const char* method, const std::string& arg = {});

} // namespace Tovrin::Testing
