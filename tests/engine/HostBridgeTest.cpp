// The host bridge's call log: it keeps the latest calls in order, and no more
// than its limit however long the game runs (each lesson start calls the host).
#include "tests/TestSupport.h"
#include "engine/platform/HostBridge.h"

using eng::HostBridge;

TEST(HostBridgeTest, CallLogKeepsTheLatestCallsInOrderUpToItsLimit) {
    HostBridge::ClearCallLog();
    const int calls = int(HostBridge::CallLogLimit) * 3 + 7;
    for (int i = 0; i < calls; ++i) {
        if (i % 2) HostBridge::Call("m" + std::to_string(i), {"arg"});
        else EXPECT_EQ(HostBridge::CallInt("m" + std::to_string(i), i), i) << "no host: the fallback answers";
        ASSERT_LE(HostBridge::CallLog().size(), HostBridge::CallLogLimit) << "after call " << i;
    }
    const auto& log = HostBridge::CallLog();
    ASSERT_GE(log.size(), HostBridge::CallLogLimit / 2);
    // The entries are the last calls made, oldest first, none skipped.
    int first = calls - int(log.size());
    for (size_t k = 0; k < log.size(); ++k) EXPECT_EQ(log[k], "m" + std::to_string(first + int(k)));
    HostBridge::ClearCallLog();
    EXPECT_TRUE(HostBridge::CallLog().empty());
}
