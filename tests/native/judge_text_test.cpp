// What the judgement of a folder makes of its recorded text alone, where no
// link is on the path: the same for the real judgement (native_tests) and for
// its stand-in in bench/stubs/ (native_race_unheld, which leaves the
// judgement out), so that the builds without it still never work in a
// protected folder and tell it as the real one does.
#include <string>
#include <vector>

#include "base/events.h"
#include "files/hold.h"
#include "files/judge.h"
#include "tests/native/test_support.h"

namespace {

struct Told {
    std::string path;
    LeftReason reason;
};
std::vector<Told> told;

void HearLeft(const char* path, LeftReason reason, DWORD) {
    told.push_back({path, reason});
}

struct TextCase {
    const char* name;
    const char* recorded;
    const char* path;  // where the work goes: "" for nowhere
    bool protectedFolder;
    bool toldProtected;
};

const TextCase kTextCases[] = {
    {"PlainFolder", "C:\\WK\\Data", "C:\\WK\\Data", false, false},
    {"WindowsFolder", "C:\\WINDOWS", "C:\\WINDOWS", true, true},
    {"DriveRoot", "C:\\", "C:\\", true, true},
    {"Relative", "WK\\Data", "", true, false},
    {"CharacterNoPathHolds", "C:\\W?K", "", true, false},
};

class JudgeTextTest : public MachineTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(JudgeTextTest, TakesTheTextAsTheRealJudgementDoes) {
    const TextCase& c = GetParam();
    sim::MakeFolder("C:\\WK\\Data");
    sim::MakeFolder("C:\\WINDOWS");
    static const RunListener listener = {NULL, NULL, NULL, HearLeft, NULL, NULL};
    told.clear();
    AddRunListener(&listener);
    char recorded[MAX_PATH];
    lstrcpyA(recorded, c.recorded);
    JudgeFolder(recorded, &AppState.Program);
    RemoveRunListeners();
    EXPECT_STREQ(c.path, AppState.Program.Path);
    EXPECT_EQ(c.protectedFolder, AppState.Program.Protected != FALSE);
    std::vector<std::string> protectedTold;
    for (const Told& t : told) {
        if (t.reason == kLeftProtectedFolder) {
            protectedTold.push_back(t.path);
        }
    }
    EXPECT_EQ(c.toldProtected ? std::vector<std::string>{c.recorded} : std::vector<std::string>{},
              protectedTold);
    EXPECT_STREQ(c.recorded, recorded);
    ReleaseFolders();
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Texts, JudgeTextTest, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
