// The redirection-trust mitigation at start-up: turned on with the enforce
// flag where the system has it, and nothing changes where it is missing or
// refused.
#include <string>
#include <utility>
#include <vector>

#include "app/hardening.h"
#include "tests/native/test_support.h"

namespace {

struct MitigationCase {
    const char* name;
    sim::MitigationSupport support;
    BOOL expectedResult;
    // The journal entries of the call itself: none when it cannot be found.
    std::vector<std::string> expectedCalls;
    std::vector<std::pair<int, DWORD>> expectedOn;
};

class RedirectionTrustTest : public MachineTest,
                             public ::testing::WithParamInterface<MitigationCase> {};

const std::vector<std::string> kOneEnforceRequest = {
    // ProcessRedirectionTrustPolicy, EnforceRedirectionTrust alone, the
    // structure's four bytes.
    "SetProcessMitigationPolicy(16, 0x1, 4)"};

TEST_P(RedirectionTrustTest, AsksForEnforcementOnlyWhereTheSystemHasIt) {
    const MitigationCase& c = GetParam();
    sim::SetMitigationSupport(c.support);
    std::string registry = sim::RegDump();
    std::string files = sim::TreeDump();

    EXPECT_EQ(EnforceRedirectionTrust(), c.expectedResult);

    std::vector<std::string> calls;
    for (const std::string& entry : sim::JournalOf("SetProcessMitigationPolicy")) {
        calls.push_back(entry.substr(0, entry.find(" = ")));
    }
    EXPECT_EQ(calls, c.expectedCalls);
    EXPECT_EQ(sim::MitigationsOn(), c.expectedOn);
    // Found through kernel32, by name, at run time.
    std::vector<std::string> found = sim::JournalOf("GetProcAddress");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find(", SetProcessMitigationPolicy) = "), std::string::npos) << found[0];
    std::vector<std::string> lookups = sim::JournalOf("GetModuleHandleA");
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].rfind("GetModuleHandleA(kernel32.dll) = h", 0), 0u) << lookups[0];
    // Whatever the answer, nothing else on the machine changes.
    EXPECT_EQ(sim::RegDump(), registry);
    EXPECT_EQ(sim::TreeDump(), files);
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, RedirectionTrustTest,
    ::testing::Values(
        // Windows 98 to 7: no such function in kernel32.
        MitigationCase{"Missing", sim::MitigationSupport::Missing, FALSE, {}, {}},
        // Windows 8 to 10 21H2: the function refuses a policy it does not know.
        MitigationCase{"Refused", sim::MitigationSupport::Fails, FALSE, kOneEnforceRequest, {}},
        // Windows 10 22H2 and later.
        MitigationCase{
            "Taken", sim::MitigationSupport::Works, TRUE, kOneEnforceRequest, {{16, 0x1}}}),
    [](const ::testing::TestParamInfo<MitigationCase>& info) { return info.param.name; });

}  // namespace
