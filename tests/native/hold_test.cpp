// Holding a folder: what a hold tells of what it holds, that a held folder
// stays in place until its hold is released, and that a hold for emptying
// keeps nothing open when it refuses.
#include <string>

#include "base/errors.h"
#include "files/hold.h"
#include "tests/native/test_support.h"

namespace {

class HoldTest : public MachineTest {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        sim::MakeFolder("C:\\Kestrova\\Plain");
        sim::MakeFolder("C:\\Elsewhere");
        sim::MakeLink("C:\\Kestrova\\Link", "C:\\Elsewhere");
        sim::MakeFile("C:\\Kestrova\\File.txt", "a file");
    }
};

struct HoldCase {
    const char* name;
    const char* path;
    HeldKind kind;
    BOOL mayBeEmptied;
};

const HoldCase kHoldCases[] = {
    {"plain folder", "C:\\Kestrova\\Plain", kHeldPlainFolder, TRUE},
    {"link", "C:\\Kestrova\\Link", kHeldLink, FALSE},
    {"file", "C:\\Kestrova\\File.txt", kHeldNoFolder, FALSE},
    {"missing", "C:\\Kestrova\\Missing", kNotHeld, FALSE},
};

class WhatIsHeldTest : public HoldTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(WhatIsHeldTest, IsToldAndTheHandleStaysUntilReleased) {
    const HoldCase& c = GetParam();
    HANDLE held;

    EXPECT_EQ(c.kind, HoldFolder(c.path, kHoldAndReadOwner, &held));

    if (c.kind == kNotHeld) {
        EXPECT_EQ(INVALID_HANDLE_VALUE, held);
        EXPECT_TRUE(IsAlreadyGone(GetLastError()));
    } else {
        EXPECT_NE(INVALID_HANDLE_VALUE, held);
        EXPECT_EQ(1, sim::OpenHandleCount());
    }
    ReleaseHold(held);
    EXPECT_EQ(0, sim::OpenHandleCount());
}

TEST_P(WhatIsHeldTest, OnlyAPlainFolderIsHeldToBeEmptiedAndNothingElseStaysOpen) {
    const HoldCase& c = GetParam();
    HANDLE held;

    EXPECT_EQ(c.mayBeEmptied, HoldFolderToEmpty(c.path, &held));

    EXPECT_EQ(c.mayBeEmptied ? 1 : 0, sim::OpenHandleCount());
    EXPECT_EQ(c.mayBeEmptied, held != INVALID_HANDLE_VALUE);
    ReleaseHold(held);
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Entries, WhatIsHeldTest, ::testing::ValuesIn(kHoldCases),
                         [](const ::testing::TestParamInfo<HoldCase>& info) {
                             return CaseName(info.param.name);
                         });

TEST_F(HoldTest, AHeldFolderCannotBeRemovedUntilItsHoldIsReleased) {
    HANDLE held;
    ASSERT_TRUE(HoldFolderToEmpty("C:\\Kestrova\\Plain", &held));

    EXPECT_FALSE(RemoveDirectoryA("C:\\Kestrova\\Plain"));
    EXPECT_TRUE(sim::IsFolder("C:\\Kestrova\\Plain"));

    ReleaseHold(held);
    EXPECT_TRUE(RemoveDirectoryA("C:\\Kestrova\\Plain"));
}

// Windows 95, 98 and Me open no folder and have no links: a folder to be
// emptied is taken as its path names it, with nothing opened.
TEST_F(HoldTest, OnWindows9xNothingIsOpenedAndTheWorkGoesOn) {
    sim::SetWindows9x(true);
    sim::ClearJournal();
    HANDLE held;

    EXPECT_FALSE(CanHoldFolders());
    EXPECT_TRUE(HoldFolderToEmpty("C:\\Kestrova\\Plain", &held));

    EXPECT_EQ(INVALID_HANDLE_VALUE, held);
    EXPECT_TRUE(sim::JournalOf("CreateFileA").empty());
}

}  // namespace
