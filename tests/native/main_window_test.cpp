// The hidden main window: its class, its creation, its messages, and the
// controller called straight through MainWndProc.
#include <string>
#include <vector>

#include "tests/native/test_support.h"
#include "ui/main_window.h"

namespace {

// Drives RegisterMainClass, CreateMainWindow and MainWndProc on a simulated machine and checks the
// journal of Windows calls, the window records and the dialog. The class has to be registered
// before the window is created, and creation posts a start message. On that message MainWndProc
// reads two folders from the registry, shows the dialog if the install folder is known, and
// destroys the window. Tests hand messages straight to MainWndProc, so the posted one stays queued
// until a test fetches it.
const char kInstall[] = "C:\\WK";
const char kData[] = "C:\\WK\\DATA";

class MainWindowTest : public MachineTest {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        sim::SetExecutableStrings(ExecutableStringTable());
        // Texts come from the executable unless a test loads a module of its own.
        LanguageModule = AppState.Instance;
    }

    // The registered class and the created window, the start message still
    // queued; the journal starts after it.
    HWND MakeMainWindow() {
        // EXPECT is used because a fatal ASSERT returns without a value, which does not compile in
        // a method returning HWND.
        EXPECT_NE(RegisterMainClass(AppState.Instance), 0);
        EXPECT_TRUE(CreateMainWindow(AppState.Instance));
        std::vector<std::string> created = sim::JournalOf("CreateWindowExA");
        // Takes what follows the last " = ", which is 3 characters long. This must happen before
        // ClearJournal drops the entry.
        windowText_ = created.empty() ? "" : created[0].substr(created[0].rfind(" = ") + 3);
        sim::ClearJournal();
        return AppState.MainWindow;
    }

    std::string windowText_;  // the main window as the journal names it
};

// The entry of the first call named `name` made after `after`, or "".
std::string EntryAfter(size_t after, const std::string& name) {
    const std::vector<std::string>& journal = sim::Journal();
    for (size_t i = after + 1; i < journal.size(); ++i) {
        if (journal[i].rfind(name + "(", 0) == 0) {
            return journal[i];
        }
    }
    return "";
}

// "... = h7" gives "h7".
std::string ResultOf(const std::string& entry) {
    return entry.substr(entry.rfind(" = ") + 3);
}

TEST_F(MainWindowTest, TheClassIsRegisteredWithTheOwnIconTheArrowAndAGreyBrush) {
    EXPECT_NE(RegisterMainClass(AppState.Instance), 0);

    std::vector<std::string> icon = sim::JournalOf("LoadIconA");
    ASSERT_EQ(icon.size(), 1u);
    // h1 is the executable and #100 the icon's resource number. The text ends at "= h", so the
    // number of the new handle is left open but a NULL result fails.
    EXPECT_EQ(icon[0].rfind("LoadIconA(h1, #100) = h", 0), 0u) << icon[0];
    std::vector<std::string> cursor = sim::JournalOf("LoadCursorA");
    ASSERT_EQ(cursor.size(), 1u);
    // #32512 is IDC_ARROW; a system cursor is loaded with a NULL instance.
    EXPECT_EQ(cursor[0].rfind("LoadCursorA(NULL, #32512) = h", 0), 0u) << cursor[0];
    EXPECT_EQ(sim::JournalOf("GetStockObject").size(), 1u);
    // Stock object 1 is LTGRAY_BRUSH.
    EXPECT_EQ(sim::JournalOf("GetStockObject")[0].rfind("GetStockObject(1) = h", 0), 0u);
    std::vector<std::string> registration = sim::JournalOf("RegisterClassA");
    ASSERT_EQ(registration.size(), 1u);
    EXPECT_EQ(registration[0].rfind("RegisterClassA(WKUninstallClass) = ", 0), 0u);
    EXPECT_NE(ResultOf(registration[0]), "0");
}

TEST_F(MainWindowTest, AClassThatCannotBeRegisteredGivesZero) {
    sim::FailRegisterClass(true);
    EXPECT_EQ(RegisterMainClass(AppState.Instance), 0);
}

TEST_F(MainWindowTest, TheWindowIsCreatedHiddenAndQueuesTheStartMessage) {
    ASSERT_NE(RegisterMainClass(AppState.Instance), 0);
    // Clearing the registration calls makes CreateWindowExA the first entry, which the index 0
    // below relies on.
    sim::ClearJournal();

    ASSERT_TRUE(CreateMainWindow(AppState.Instance));

    std::vector<sim::WindowRecord> windows = sim::CreatedWindows();
    ASSERT_EQ(windows.size(), 1u);
    const sim::WindowRecord& window = windows[0];
    EXPECT_EQ(AppState.MainWindow, window.handle);
    EXPECT_EQ(window.className, "WKUninstallClass");
    EXPECT_EQ(window.title, "WKUninstall");
    EXPECT_EQ(window.exStyle, 0u);
    EXPECT_EQ(window.style, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(window.style & WS_VISIBLE, 0u);
    EXPECT_EQ(window.x, 100);
    EXPECT_EQ(window.y, 150);
    EXPECT_EQ(window.width, 450);
    EXPECT_EQ(window.height, 215);
    EXPECT_EQ(window.parent, nullptr);
    EXPECT_FALSE(sim::AnyWindowWasVisible());

    // Posted (not sent) while the window is created, with wParam and lParam 0.
    const std::vector<std::string>& journal = sim::Journal();
    ASSERT_FALSE(journal.empty());
    // 0xcf0000 is WS_OVERLAPPEDWINDOW, which does not include WS_VISIBLE.
    EXPECT_EQ(journal[0].rfind("CreateWindowExA(0x0, WKUninstallClass, WKUninstall, 0xcf0000, 100, "
                               "150, 450, 215, NULL, NULL, h1, NULL) = h",
                               0),
              0u)
        << journal[0];
    std::string handle = ResultOf(journal[0]);
    // The handle is taken from the creation entry, so this also proves that the message goes to
    // the new window.
    EXPECT_EQ(EntryAfter(0, "PostMessageA"), "PostMessageA(" + handle + ", 0x6ff, 0, 0) = 1");
    EXPECT_TRUE(sim::JournalOf("DialogBoxParamA").empty()) << "the controller waits for the loop";
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, NULL, 0, 0), TRUE);
    EXPECT_EQ(msg.hwnd, AppState.MainWindow);
    EXPECT_EQ(msg.message, 0x6FFu);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(msg.lParam, 0);
}

TEST_F(MainWindowTest, AWindowThatCannotBeCreatedGivesZeroAndNoHandle) {
    ASSERT_NE(RegisterMainClass(AppState.Instance), 0);
    sim::FailCreateWindow(true);
    // A stale value that is not NULL shows that a failed creation overwrites the handle instead of
    // leaving it.
    AppState.MainWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(1));

    EXPECT_FALSE(CreateMainWindow(AppState.Instance));

    EXPECT_EQ(AppState.MainWindow, nullptr);
    EXPECT_TRUE(sim::JournalOf("PostMessageA").empty());
}

TEST_F(MainWindowTest, DestroyingTheWindowPostsTheQuitMessageWithCodeZero) {
    HWND window = MakeMainWindow();
    MSG msg;
    // The start message is ahead in the queue and has to be taken out, or the later GetMessageA
    // would return it instead of the quit message.
    ASSERT_EQ(GetMessageA(&msg, NULL, 0, 0), TRUE);  // the start message, left undelivered

    EXPECT_EQ(MainWndProc(window, WM_DESTROY, 0, 0), 0);

    EXPECT_EQ(sim::JournalOf("PostQuitMessage"), std::vector<std::string>{"PostQuitMessage(0)"});
    // GetMessageA gives FALSE for WM_QUIT, which is what ends a message loop; wParam carries the
    // exit code.
    EXPECT_EQ(GetMessageA(&msg, NULL, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(MainWindowTest, OtherMessagesGoToDefWindowProcWithTheirResult) {
    HWND window = MakeMainWindow();

    EXPECT_EQ(MainWndProc(window, WM_USER + 5, 3, 4), 0);
    // The default answer here is TRUE, unlike the 0 of the other two, so it shows that the result
    // of DefWindowProcA is passed on.
    EXPECT_EQ(MainWndProc(window, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(MainWndProc(window, WM_SHOWWINDOW, TRUE, 0), 0);

    std::vector<std::string> calls = sim::JournalOf("DefWindowProcA");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].rfind("DefWindowProcA(", 0), 0u);
    // WM_USER is 0x400, so WM_USER + 5 appears as 0x405.
    EXPECT_NE(calls[0].find(", 0x405, 3, 4) = 0"), std::string::npos) << calls[0];
    EXPECT_NE(calls[1].find(", 0x11, 0, 0) = 1"), std::string::npos) << calls[1];
    EXPECT_FALSE(sim::AnyWindowWasVisible());
}

// The dialog comes from the executable, never from the language module, and
// is owned by the main window.
TEST_F(MainWindowTest, TheControllerShowsTheExecutablesDialogOwnedByTheWindow) {
    // The module holds just string 1025, so that label can come out in German while the dialog
    // template must still be taken from the executable.
    sim::MakeLibrary("C:\\WINDOWS\\SYSTEM32\\DEUWK32.dll", {{1025, "Programme aus:"}});
    LanguageModule =
        LoadLibraryExA("C:\\WINDOWS\\SYSTEM32\\DEUWK32.dll", NULL, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(LanguageModule, nullptr);
    RecordProduct(kInstall, kData);
    HWND window = MakeMainWindow();
    sim::DialogScript cancel;
    cancel.command = IDCANCEL;
    // The answer is set up beforehand because the dialog opens and closes inside the MainWndProc
    // call below.
    sim::ScriptDialog(cancel);

    EXPECT_EQ(MainWndProc(window, WM_START_UNINSTALL, 0, 0), 0);

    std::vector<std::string> dialogs = sim::JournalOf("DialogBoxParamA");
    ASSERT_EQ(dialogs.size(), 1u);
    // h1 is the executable, not the module loaded above, and the result 2 is IDCANCEL.
    EXPECT_EQ(dialogs[0], "DialogBoxParamA(h1, #101, " + windowText_ + ", proc, 0) = 2");
    EXPECT_EQ(sim::LastDialog().owner, window);
    EXPECT_EQ(sim::LastDialog().texts.at(1000), "Programme aus:");
    EXPECT_EQ(sim::LastDialog().texts.at(1001), kInstall);
    EXPECT_EQ(sim::LastDialog().texts.at(1003), kData);
    EXPECT_TRUE(sim::CreatedWindows()[0].destroyed);
    EXPECT_TRUE(sim::MessageBoxes().empty());
    // This fixture has no TearDown that frees a module, so the test frees it and puts the
    // executable's handle back in the global.
    FreeLibrary(LanguageModule);
    LanguageModule = AppState.Instance;
}

// Both folders are read, whatever the first gave.
TEST_F(MainWindowTest, TheControllerReadsBothFoldersEvenWhenTheFirstIsMissing) {
    // Only DataFolder is recorded, so the first query finds nothing and the second must still be
    // made.
    sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder", kData);
    HWND window = MakeMainWindow();

    MainWndProc(window, WM_START_UNINSTALL, 0, 0);

    std::vector<std::string> queries = sim::JournalOf("RegQueryValueExA");
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_NE(queries[0].find(", InstallFolder, "), std::string::npos) << queries[0];
    EXPECT_NE(queries[1].find(", DataFolder, "), std::string::npos) << queries[1];
    EXPECT_STREQ(AppState.InstallFolder, "");
    EXPECT_STREQ(AppState.DataFolder, kData);
    // Without an install folder the dialog is not opened, yet the window is destroyed just as
    // after a cancel.
    EXPECT_FALSE(sim::LastDialog().opened);
    EXPECT_TRUE(sim::CreatedWindows()[0].destroyed);
}

}  // namespace
