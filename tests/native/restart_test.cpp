// Restarting the machine: the shutdown privilege on the NT family, a restart
// requested without force on both families.
#include <string>
#include <vector>

#include "actions/restart.h"
#include "tests/native/test_support.h"

namespace {

using RestartTest = MachineTest;

const char* const kTokenCalls[] = {"OpenProcessToken", "LookupPrivilegeValueA",
                                   "AdjustTokenPrivileges"};

// The journal without the entries of calls that only read (GetVersion...),
// reduced to the calls of the privilege and restart sequence.
std::vector<std::string> TokenAndRestartCalls() {
    std::vector<std::string> calls;
    for (const std::string& entry : sim::Journal()) {
        for (const char* name : {"OpenProcessToken(", "LookupPrivilegeValueA(",
                                 "AdjustTokenPrivileges(", "CloseHandle(", "ExitWindowsEx("}) {
            if (entry.rfind(name, 0) == 0) {
                calls.push_back(entry);
            }
        }
    }
    return calls;
}

TEST_F(RestartTest, Windows9xRestartsAtOnceWithoutAnyTokenCall) {
    sim::SetWindows9x(true);

    EXPECT_EQ(RestartSystem(), 0u);

    for (const char* name : kTokenCalls) {
        EXPECT_TRUE(sim::JournalOf(name).empty()) << name;
    }
    EXPECT_EQ(sim::ExitWindowsRequests(), std::vector<UINT>{EWX_REBOOT});
    EXPECT_EQ(TokenAndRestartCalls(), std::vector<std::string>{"ExitWindowsEx(0x2, 0x0) = 1"});
}

TEST_F(RestartTest, NtEnablesTheShutdownPrivilegeThenRequestsARestartWithoutForce) {
    EXPECT_EQ(RestartSystem(), 0u);

    std::vector<std::string> calls = TokenAndRestartCalls();
    ASSERT_EQ(calls.size(), 5u);
    ASSERT_EQ(calls[3].rfind("CloseHandle(", 0), 0u) << calls[3];
    std::string token = calls[3].substr(12, calls[3].find(')') - 12);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "OpenProcessToken(-1, 0x20) = 1",
                         "LookupPrivilegeValueA(NULL, SeShutdownPrivilege) = 1",
                         // One entry: the shutdown privilege (LUID 19), SE_PRIVILEGE_ENABLED;
                         // DisableAllPrivileges FALSE, buffer length 16.
                         "AdjustTokenPrivileges(" + token + ", 0, {19=0x2}, 16) = 1",
                         "CloseHandle(" + token + ") = 1",
                         "ExitWindowsEx(0x2, 0x0) = 1",
                     }));
    EXPECT_EQ(sim::ExitWindowsRequests(), std::vector<UINT>{EWX_REBOOT});
    EXPECT_EQ(sim::ExitWindowsRequests()[0] & EWX_FORCE, 0u);
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

struct TokenFailureCase {
    const char* failing;
    DWORD error;
    bool tokenClosed;  // the token was open when the call failed
};

class TokenFailureTest : public RestartTest,
                         public ::testing::WithParamInterface<TokenFailureCase> {};

// A failing privilege step stops before ExitWindowsEx; its error code is the
// result, taken before the token is closed. OpenProcessToken failing leaves
// the other token operations uncalled.
TEST_P(TokenFailureTest, StopsBeforeTheRestartWithItsError) {
    const TokenFailureCase& c = GetParam();
    std::string failing = c.failing;
    if (failing == "OpenProcessToken") {
        sim::FailOpenProcessToken(c.error);
    } else if (failing == "LookupPrivilegeValueA") {
        sim::FailLookupPrivilegeValue(c.error);
    } else {
        sim::FailAdjustTokenPrivileges(c.error);
    }

    EXPECT_EQ(RestartSystem(), c.error);

    EXPECT_TRUE(sim::ExitWindowsRequests().empty());
    EXPECT_TRUE(sim::JournalOf("ExitWindowsEx").empty());
    std::vector<std::string> calls = TokenAndRestartCalls();
    ASSERT_FALSE(calls.empty());
    size_t last = calls.size() - 1;
    if (c.tokenClosed) {
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[last - 1].rfind(failing + "(", 0), 0u) << calls[last - 1];
        EXPECT_NE(calls[last - 1].find(") = 0"), std::string::npos) << calls[last - 1];
        EXPECT_EQ(calls[last].rfind("CloseHandle(", 0), 0u) << calls[last];
    } else {
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[last].rfind(failing + "(", 0), 0u) << calls[last];
        EXPECT_TRUE(sim::JournalOf("CloseHandle").empty());
    }
    EXPECT_EQ(sim::OpenHandleCount(), 0);
    EXPECT_TRUE(sim::MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TokenFailureTest,
    ::testing::Values(TokenFailureCase{"OpenProcessToken", ERROR_ACCESS_DENIED, false},
                      TokenFailureCase{"LookupPrivilegeValueA", ERROR_NO_SUCH_PRIVILEGE, true},
                      TokenFailureCase{"AdjustTokenPrivileges", ERROR_INVALID_HANDLE, true}),
    [](const ::testing::TestParamInfo<TokenFailureCase>& info) {
        return std::string(info.param.failing);
    });

// A token without the privilege: AdjustTokenPrivileges reports success (with
// ERROR_NOT_ALL_ASSIGNED as the last error, which is not read), so the restart
// is requested, refused or not, and the result is 0.
TEST_F(RestartTest, ATokenLackingThePrivilegeStillRequestsTheRestart) {
    sim::FailAdjustTokenPrivileges(ERROR_NOT_ALL_ASSIGNED);

    EXPECT_EQ(RestartSystem(), 0u);

    EXPECT_EQ(sim::ExitWindowsRequests(), std::vector<UINT>{EWX_REBOOT});
    EXPECT_TRUE(sim::MessageBoxes().empty());
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

}  // namespace
