// The installation records: the eight registry operations, each against the
// keys and access rights it must ask for, its result status, what it leaves
// in the registry, and that it closes every key it opened.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "records/registry.h"
#include "tests/native/test_support.h"

namespace {

// Plants keys and values in a simulated registry, runs one registry operation, then compares its
// status, what remains in the registry and the journal of Win32 calls it made. Variations live in
// tables of cases: the parameterised suites combine each reader, and for shell folders each
// Windows family, with rows of stored data or missing and refused keys. The registry, the journal
// and the count of open handles are shared by the planting helpers and the operation under test,
// so planting comes first. Tests that compare the whole journal clear it between planting and the
// call.
const char kUninstallKey[] = "software\\microsoft\\windows\\currentversion\\uninstall";
const char kProgramFolder[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper";
const char kDataFolderPath[] = "C:\\WK Data";

// Covers the two roots these tests use: a root other than HKEY_CURRENT_USER is spelled HKLM, so
// passing a third one would give a misleading expected line.
std::string RootName(HKEY root) {
    return root == HKEY_CURRENT_USER ? "HKCU" : "HKLM";
}

// The journal line of a RegOpenKeyExA call.
std::string OpenLine(HKEY root, const std::string& key, const char* access, LONG status) {
    // The access mask is taken as text because it is compared with the journal's own hexadecimal
    // spelling: "0x1" is KEY_QUERY_VALUE, "0x2" KEY_SET_VALUE and "0xf003f" KEY_ALL_ACCESS. The 0
    // before it is the options argument. An operation that asks for more access than it needs
    // therefore fails the comparison even when the open succeeds.
    return "RegOpenKeyExA(" + RootName(root) + ", " + key + ", 0, " + access +
           ") = " + std::to_string(status);
}

// A caller's output buffer of exactly `size` bytes on the heap, full of a
// marker, so that AddressSanitizer reports any byte written past its end and
// a test sees whether it was emptied.
struct Output {
    // The parameter hides the member of the same name, so the allocation and the loop both use the
    // parameter. new char[] leaves the bytes unset; filling them with a nonzero marker keeps a
    // chance zero from looking like an output the operation emptied.
    explicit Output(DWORD size) : size(size), bytes(new char[size]) {
        for (DWORD i = 0; i < size; ++i) {
            bytes[i] = 'X';
        }
    }
    // Stops at the first zero but looks at no more than size bytes, so a reader that forgets the
    // terminator gives a readable failure instead of a read past the buffer. Bytes after the zero
    // are not checked.
    std::string Text() const {
        for (DWORD i = 0; i < size; ++i) {
            if (bytes[i] == '\0') {
                return std::string(bytes.get(), i);
            }
        }
        // No case expects this text, so an output without a terminator cannot pass as a match.
        return "<unterminated>";
    }
    DWORD size;
    std::unique_ptr<char[]> bytes;
};

// ---- ReadInstallFolder, ReadDataFolder ---------------------------------------

struct FolderReader {
    const char* label;
    // The reader takes no buffer size, so its caller must supply MAX_PATH (260) bytes; the tests
    // allocate exactly that many and check that 260 is the size handed to the query.
    BOOL (*read)(char*);
    const char* valueName;
    // The neighbouring value in the same key. It is planted beside the value under test to show
    // that a reader does not fall back on it or ask for it.
    const char* otherValueName;
};

const FolderReader kFolderReaders[] = {
    {"InstallFolder", ReadInstallFolder, "InstallFolder", "DataFolder"},
    {"DataFolder", ReadDataFolder, "DataFolder", "InstallFolder"},
};

// What the settings key holds before the read, and what the read must give.
struct StoredFolder {
    const char* label;
    bool keyExists;
    bool valueExists;
    // A std::string rather than a C string, because the cases need zeros in the middle, two zeros
    // at the end, or none. Its length is the number of bytes stored.
    std::string bytes;  // stored exactly as given
    DWORD type;
    // Empty stands for both "nothing usable" and "empty text". The test derives the expected BOOL
    // from it, so the readers must return FALSE in either case.
    std::string expected;
};

std::string Chars(size_t count, char c = 'f') {
    return std::string(count, c);
}

// The length rows follow from a 260-byte buffer that must end in a zero. A stored zero counts
// towards the size: 259 characters and a zero are 260 bytes and fit, 260 characters and a zero are
// 261 and do not. Without a stored zero the reader has to add one, so 259 bytes pass, while 260
// bytes fill the buffer, leave no room for it and read as empty, not as a path cut short.
std::vector<StoredFolder> StoredFolders() {
    // Built by count, since a "\0" literal converted to std::string would end at its zero and give
    // an empty string. Adding z makes each stored terminator explicit.
    const std::string z(1, '\0');
    // Three characters of "C:\" and 256 of filler make 259, the longest path that fits in MAX_PATH
    // with its zero.
    const std::string path259 = "C:\\" + Chars(256);
    // One character longer than the limit. The different last letter would make a path cut to 259
    // characters equal path259, which the expected empty text rules out.
    const std::string path260 = path259 + "g";
    return {
        {"plain text", true, true, "C:\\WK" + z, REG_SZ, "C:\\WK"},
        {"no settings key", false, false, "", REG_SZ, ""},
        {"key without the value", true, false, "", REG_SZ, ""},
        {"empty text", true, true, z, REG_SZ, ""},
        {"no data at all", true, true, "", REG_SZ, ""},
        {"259 characters fit", true, true, path259 + z, REG_SZ, path259},
        {"260 characters read as empty", true, true, path260 + z, REG_SZ, ""},
        {"far too long reads as empty", true, true, Chars(1000) + z, REG_SZ, ""},
        {"no terminating zero", true, true, "C:\\WK", REG_SZ, "C:\\WK"},
        {"no zero, 259 characters", true, true, path259, REG_SZ, path259},
        {"no zero, 260 characters", true, true, path260, REG_SZ, ""},
        {"expandable text is not expanded", true, true, "%ProgramFiles%\\WK" + z, REG_EXPAND_SZ,
         "%ProgramFiles%\\WK"},
        // Only a string names a folder: other types read as no folder at all,
        // whatever their bytes spell (0x005C3A43 is "C:\" and its zero).
        {"binary data names no folder", true, true, "C:\\WK" + z, REG_BINARY, ""},
        {"binary data without zero names no folder", true, true, "C:\\WK", REG_BINARY, ""},
        {"dword names no folder", true, true, std::string("C:\\") + z, REG_DWORD, ""},
        {"multi-string names no folder", true, true, "C:\\WK" + z + z, REG_MULTI_SZ, ""},
        {"untyped data names no folder", true, true, "C:\\WK" + z, REG_NONE, ""},
        {"a type of its own names no folder", true, true, "C:\\WK" + z, 0x12345678, ""},
        {"text ends at its first zero", true, true, "C:\\WK" + z + "junk" + z, REG_SZ, "C:\\WK"},
    };
}

class FolderReaderTest : public MachineTest, public ::testing::WithParamInterface<FolderReader> {};

// One reader against one stored value.
using StoredFolderCase = std::tuple<FolderReader, StoredFolder>;

// Runs on every pair of reader and stored value: 2 readers by 19 rows give 38 tests, so a row
// added to StoredFolders() is tried on both readers without further code.
class StoredFolderTest : public MachineTest,
                         public ::testing::WithParamInterface<StoredFolderCase> {};

TEST_P(StoredFolderTest, GivesTheTextOrEmptyAndClosesTheKey) {
    const FolderReader& reader = std::get<0>(GetParam());
    const StoredFolder& stored = std::get<1>(GetParam());
    if (stored.keyExists) {
        sim::RegCreateKey(HKEY_LOCAL_MACHINE, kSettingsKey);
        // Planted whenever the key exists, including the rows where the wanted value is missing. A
        // reader that asked for the wrong name would then return "C:\Other" instead of the
        // expected empty text.
        sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, reader.otherValueName, "C:\\Other");
    }
    if (stored.valueExists) {
        // Writes the raw bytes and the type as the row gives them, with no terminator added; a
        // helper that stores text could not produce the rows without a zero or with a type that is
        // not a string.
        sim::RegSetBytes(HKEY_LOCAL_MACHINE, kSettingsKey, reader.valueName, stored.bytes,
                         stored.type);
    }
    Output output(MAX_PATH);
    BOOL found = reader.read(output.bytes.get());
    EXPECT_EQ(stored.expected, output.Text());  // always written, emptied when absent
    // The return value has to agree with the text: TRUE exactly when the output is not empty. A
    // value that exists but holds just a zero, or no data, counts as not found.
    EXPECT_EQ(!stored.expected.empty(), found != FALSE);
    // Comparing with a list of one line checks three things together: a single open, query access
    // alone, and the expected status. A missing key must give ERROR_FILE_NOT_FOUND without a
    // second try elsewhere.
    EXPECT_EQ(std::vector<std::string>{OpenLine(HKEY_LOCAL_MACHINE, kSettingsKey, "0x1",
                                                stored.keyExists ? 0 : ERROR_FILE_NOT_FOUND)},
              sim::JournalOf("RegOpenKeyExA"));
    // Only the reader's own value is asked for, and only when the key opened.
    std::vector<std::string> queries = sim::JournalOf("RegQueryValueExA");
    // An ASSERT, because queries[0] is read below and would be out of range if no query had been
    // made.
    ASSERT_EQ(stored.keyExists ? 1u : 0u, queries.size());
    if (stored.keyExists) {
        // The comma on either side makes the whole value name match, not just a part of it, and
        // the ending pins the buffer size passed to the call at 260.
        EXPECT_NE(std::string::npos,
                  queries[0].find(", " + std::string(reader.valueName) + ", NULL, 260)"))
            << queries[0];
        EXPECT_EQ(std::string::npos, queries[0].find(reader.otherValueName)) << queries[0];
    }
    // A failed open yields no key to close, so the expected count is 0 there; a close in that case
    // would be a close of an unset handle.
    EXPECT_EQ(stored.keyExists ? 1u : 0u, sim::JournalOf("RegCloseKey").size());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Values, StoredFolderTest,
                         ::testing::Combine(::testing::ValuesIn(kFolderReaders),
                                            ::testing::ValuesIn(StoredFolders())),
                         [](const ::testing::TestParamInfo<StoredFolderCase>& info) {
                             return std::string(std::get<0>(info.param).label) + "_" +
                                    CaseName(std::get<1>(info.param).label);
                         });

TEST_P(FolderReaderTest, RefusedKeyGivesEmptyText) {
    const FolderReader& reader = GetParam();
    // Both folders are recorded before access is refused, so the empty result can come only from
    // the refusal and not from missing values.
    RecordProduct(kProgramFolder, kDataFolderPath);
    sim::RegRefuseAccess(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_QUERY_VALUE);
    Output output(MAX_PATH);
    EXPECT_FALSE(reader.read(output.bytes.get()));
    EXPECT_EQ("", output.Text());
    EXPECT_EQ(std::vector<std::string>{OpenLine(HKEY_LOCAL_MACHINE, kSettingsKey, "0x1",
                                                ERROR_ACCESS_DENIED)},
              sim::JournalOf("RegOpenKeyExA"));
    // After a refused open the reader must stop: there is no key handle to query with.
    EXPECT_TRUE(sim::JournalOf("RegQueryValueExA").empty());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

TEST_P(FolderReaderTest, ReadsTheRecordedFolderAndChangesNothing) {
    const FolderReader& reader = GetParam();
    RecordProduct(kProgramFolder, kDataFolderPath);
    // A dump of the registry taken before the read catches a change anywhere in it, not just in
    // the settings key.
    const std::string before = sim::RegDump();
    Output output(MAX_PATH);
    EXPECT_TRUE(reader.read(output.bytes.get()));
    // The expected path is chosen by comparing function pointers. The two recorded paths differ,
    // so a reader that returned its neighbour's folder would fail here.
    EXPECT_EQ(reader.read == ReadInstallFolder ? kProgramFolder : kDataFolderPath, output.Text());
    EXPECT_EQ(before, sim::RegDump());
}

INSTANTIATE_TEST_SUITE_P(Readers, FolderReaderTest, ::testing::ValuesIn(kFolderReaders),
                         [](const ::testing::TestParamInfo<FolderReader>& info) {
                             return std::string(info.param.label);
                         });

// ---- ReadDesktopFolder, ReadProgramsFolder -----------------------------------

struct ShellReader {
    const char* label;
    // Unlike the settings readers, these take the buffer size and return a Win32 status, so a
    // caller can tell a missing value from a refused key or a buffer that is too small.
    LONG (*read)(char*, DWORD);
    const char* name9x;
    const char* nameNT;
    const char* folder9x;
    const char* folderNT;
};

// Each row pairs the per-user value name and folder of Windows 9x with the all-users ones of NT.
// Both names are needed in one row so that a test can plant the name of the wrong family.
const ShellReader kShellReaders[] = {
    {"Desktop", ReadDesktopFolder, "desktop", "Common Desktop", kUserDesktop, kCommonDesktop},
    {"Programs", ReadProgramsFolder, "programs", "Common Programs", kUserPrograms, kCommonPrograms},
};

// One reader on one Windows family.
struct ShellCase {
    ShellReader reader;
    bool windows9x;
    // The root and the value name change together: 9x reads "desktop" under HKEY_CURRENT_USER, NT
    // reads "Common Desktop" under HKEY_LOCAL_MACHINE. Root() and Name() derive both from the one
    // flag, so a case cannot mix them.
    HKEY Root() const {
        return windows9x ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    }
    const char* Name() const {
        return windows9x ? reader.name9x : reader.nameNT;
    }
};

class ShellFolderReaderTest : public MachineTest, public ::testing::WithParamInterface<ShellCase> {
   protected:
    void SetUp() override {
        // The base class prepares the machine first and the family is set on top of it, before the
        // test body runs, so that the reader under test sees the family of its case.
        MachineTest::SetUp();
        sim::SetWindows9x(GetParam().windows9x);
    }
};

TEST_P(ShellFolderReaderTest, ReadsTheValueOfItsFamily) {
    const ShellCase& c = GetParam();
    RecordShellFolders();
    // The journal starts empty at the reader's call, so the single open, query and close counted
    // below belong to the reader.
    sim::ClearJournal();
    Output output(MAX_PATH);
    EXPECT_EQ(ERROR_SUCCESS, c.reader.read(output.bytes.get(), output.size));
    EXPECT_EQ(c.windows9x ? c.reader.folder9x : c.reader.folderNT, output.Text());
    EXPECT_EQ(std::vector<std::string>{OpenLine(c.Root(), kShellFoldersKey, "0x1", 0)},
              sim::JournalOf("RegOpenKeyExA"));
    std::vector<std::string> queries = sim::JournalOf("RegQueryValueExA");
    ASSERT_EQ(1u, queries.size());
    EXPECT_NE(std::string::npos, queries[0].find(", " + std::string(c.Name()) + ", NULL, 260)"))
        << queries[0];
    EXPECT_EQ(1u, sim::JournalOf("RegCloseKey").size());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// The other family's value alone is never taken.
TEST_P(ShellFolderReaderTest, IgnoresTheOtherFamilysValue) {
    const ShellCase& c = GetParam();
    HKEY otherRoot = c.windows9x ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    // Plants the other family's name in both places: first under the other root, where that family
    // would keep it, then under the right root. On NT, for example, "desktop" is put under
    // HKEY_CURRENT_USER and under HKEY_LOCAL_MACHINE. The first catches a fallback to the other
    // root, the second a reader that switches the root but not the name.
    sim::RegSetText(otherRoot, kShellFoldersKey, c.windows9x ? c.reader.nameNT : c.reader.name9x,
                    "C:\\Elsewhere");
    sim::RegSetText(c.Root(), kShellFoldersKey, c.windows9x ? c.reader.nameNT : c.reader.name9x,
                    "C:\\Elsewhere");
    Output output(MAX_PATH);
    // The key under the right root does exist here, so this status comes from the missing value
    // and not from the open.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, c.reader.read(output.bytes.get(), output.size));
    EXPECT_EQ("", output.Text());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

struct ShellFailure {
    const char* label;
    // NoKey leaves the registry bare, NoValue creates just the key, Stored adds the row's bytes,
    // and Refused stores a value and then denies access to the key. The bytes and type matter for
    // Stored alone.
    enum { NoKey, NoValue, Stored, Refused } state;
    std::string bytes;  // the stored value's data, for Stored
    DWORD type;
    DWORD size;  // the caller's buffer
    LONG status;
    std::string expected;
};

// The rows that succeed mark the edges of those that fail. "C:\Deskto" has 9 characters: with its
// zero it fills a 10-byte buffer exactly, while "C:\Desktop" with its zero needs 11 and gives
// ERROR_MORE_DATA. Stored without a zero, the 9 bytes fit a 10-byte buffer but not a 9-byte one,
// as the reader still has to add the terminator. The binary row succeeds: these readers do not
// check the type, unlike the settings readers.
std::vector<ShellFailure> ShellFailures() {
    const std::string z(1, '\0');
    const std::string path259 = "C:\\" + Chars(256);
    return {
        {"no Shell Folders key", ShellFailure::NoKey, "", REG_SZ, MAX_PATH, ERROR_FILE_NOT_FOUND,
         ""},
        {"no value", ShellFailure::NoValue, "", REG_SZ, MAX_PATH, ERROR_FILE_NOT_FOUND, ""},
        {"refused", ShellFailure::Refused, "", REG_SZ, MAX_PATH, ERROR_ACCESS_DENIED, ""},
        {"259 characters fit", ShellFailure::Stored, path259 + z, REG_SZ, MAX_PATH, 0, path259},
        {"260 characters do not", ShellFailure::Stored, path259 + "g" + z, REG_SZ, MAX_PATH,
         ERROR_MORE_DATA, ""},
        {"small buffer", ShellFailure::Stored, "C:\\Desktop" + z, REG_SZ, 10, ERROR_MORE_DATA, ""},
        {"exact small buffer", ShellFailure::Stored, "C:\\Deskto" + z, REG_SZ, 10, 0, "C:\\Deskto"},
        {"no zero, fits", ShellFailure::Stored, "C:\\Desktop", REG_SZ, MAX_PATH, 0, "C:\\Desktop"},
        {"no zero, fills the buffer", ShellFailure::Stored, "C:\\Deskto", REG_SZ, 9,
         ERROR_MORE_DATA, ""},
        {"no zero, one byte to spare", ShellFailure::Stored, "C:\\Deskto", REG_SZ, 10, 0,
         "C:\\Deskto"},
        {"expandable text", ShellFailure::Stored, "%USERPROFILE%\\Desktop" + z, REG_EXPAND_SZ,
         MAX_PATH, 0, "%USERPROFILE%\\Desktop"},
        {"binary", ShellFailure::Stored, "C:\\Desktop", REG_BINARY, MAX_PATH, 0, "C:\\Desktop"},
    };
}

// One reader on one Windows family against one failure.
using ShellFailureCase = std::tuple<ShellCase, ShellFailure>;

class ShellFailureTest : public MachineTest,
                         public ::testing::WithParamInterface<ShellFailureCase> {};

TEST_P(ShellFailureTest, ReturnsTheStatusWithTheOutputEmpty) {
    const ShellCase& c = std::get<0>(GetParam());
    const ShellFailure& f = std::get<1>(GetParam());
    // Set in the body because the parameter is a tuple here; it has to come before the reader's
    // call, and it must agree with c.Root() and c.Name(), which decide where the data is planted.
    sim::SetWindows9x(c.windows9x);
    if (f.state != ShellFailure::NoKey) {
        sim::RegCreateKey(c.Root(), kShellFoldersKey);
    }
    if (f.state == ShellFailure::Stored) {
        sim::RegSetBytes(c.Root(), kShellFoldersKey, c.Name(), f.bytes, f.type);
    }
    if (f.state == ShellFailure::Refused) {
        // A good value is stored before access is refused, so that ERROR_ACCESS_DENIED with empty
        // output cannot be confused with a value that was absent.
        sim::RegSetText(c.Root(), kShellFoldersKey, c.Name(), "C:\\Desktop");
        sim::RegRefuseAccess(c.Root(), kShellFoldersKey, KEY_QUERY_VALUE);
    }
    Output output(f.size);
    EXPECT_EQ(f.status, c.reader.read(output.bytes.get(), output.size));
    // Checked for failures as well as successes: after an error such as ERROR_MORE_DATA the output
    // must be an empty string, with neither the marker nor part of the path left in it.
    EXPECT_EQ(f.expected, output.Text());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// Two readers on two families give four cases. Combined with the 12 rows of ShellFailures() they
// make 48 tests.
std::vector<ShellCase> ShellCases() {
    std::vector<ShellCase> cases;
    for (const ShellReader& reader : kShellReaders) {
        cases.push_back({reader, false});
        cases.push_back({reader, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Readers, ShellFolderReaderTest, ::testing::ValuesIn(ShellCases()),
                         [](const ::testing::TestParamInfo<ShellCase>& info) {
                             return std::string(info.param.reader.label) +
                                    (info.param.windows9x ? "On9x" : "OnNT");
                         });

INSTANTIATE_TEST_SUITE_P(Readers, ShellFailureTest,
                         ::testing::Combine(::testing::ValuesIn(ShellCases()),
                                            ::testing::ValuesIn(ShellFailures())),
                         [](const ::testing::TestParamInfo<ShellFailureCase>& info) {
                             const ShellCase& c = std::get<0>(info.param);
                             return std::string(c.reader.label) +
                                    (c.windows9x ? "On9x_" : "OnNT_") +
                                    CaseName(std::get<1>(info.param).label);
                         });

// ---- RemoveUninstallEntry ----------------------------------------------------

class RemoveUninstallEntryTest : public MachineTest {};

TEST_F(RemoveUninstallEntryTest, DeletesTheValuesThenTheEntryKey) {
    RecordProduct(kProgramFolder, kDataFolderPath);
    // A sibling under the same uninstall key. It must survive, which shows that the deletion names
    // one entry and does not clear the parent.
    sim::RegSetText(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "\\Other Product",
                    "DisplayName", "Other Product");
    sim::ClearJournal();
    EXPECT_EQ(ERROR_SUCCESS, RemoveUninstallEntry());
    EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "\\Other Product",
                                 "DisplayName"));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder"));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunKey, "WaypointKeeper"));
    // The whole conversation with the registry, in order: the entry's values,
    // its key closed, then the entry key deleted from the uninstall key.
    const std::string entry = "[HKLM\\" + std::string(kEntryKey) + "]";
    const std::string uninstall = "[HKLM\\" + std::string(kUninstallKey) + "]";
    EXPECT_EQ((std::vector<std::string>{
                  OpenLine(HKEY_LOCAL_MACHINE, kEntryKey, "0xf003f", 0),
                  "RegDeleteValueA(" + entry + ", DisplayName) = 0",
                  "RegDeleteValueA(" + entry + ", UninstallString) = 0",
                  "RegDeleteValueA(" + entry + ", QuietUninstallString) = 0",
                  "RegCloseKey(" + entry + ") = 0",
                  OpenLine(HKEY_LOCAL_MACHINE, kUninstallKey, "0xf003f", 0),
                  "RegDeleteKeyA(" + uninstall + ", Waypoint Keeper) = 0",
                  "RegCloseKey(" + uninstall + ") = 0",
              }),
              sim::Journal());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// The three flags are independent of the first step's outcome, and the expected status follows
// from the second: with no entry key the uninstall key opens and the deletion reports
// ERROR_FILE_NOT_FOUND; with no uninstall key the open itself reports it.
struct EntryKeysCase {
    const char* label;
    bool entryExists;
    bool uninstallKeyExists;
    bool refuseUninstallKey;
    LONG status;
};

const EntryKeysCase kEntryKeysCases[] = {
    {"no entry key", false, true, false, ERROR_FILE_NOT_FOUND},
    {"no uninstall key at all", false, false, false, ERROR_FILE_NOT_FOUND},
    {"uninstall key refused", true, true, true, ERROR_ACCESS_DENIED},
};

class RemoveUninstallEntryResultTest : public MachineTest,
                                       public ::testing::WithParamInterface<EntryKeysCase> {};

// The result is the last step's: deleting the entry key, or opening the
// uninstall key when that fails; the first step never shows in it.
TEST_P(RemoveUninstallEntryResultTest, IsTheStatusOfTheLastStep) {
    const EntryKeysCase& c = GetParam();
    if (c.uninstallKeyExists) {
        sim::RegCreateKey(HKEY_LOCAL_MACHINE, kUninstallKey);
    }
    if (c.entryExists) {
        sim::RegSetText(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayName", "Waypoint Keeper");
        sim::RegSetText(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString", "\"C:\\WK.EXE\"");
        // A value the operation does not delete by name. When the uninstall key is refused the
        // entry key stays, and this value still being there shows that the first step removes
        // named values and does not empty the key.
        sim::RegSetText(HKEY_LOCAL_MACHINE, kEntryKey, "Publisher", "Kestrova");
    }
    if (c.refuseUninstallKey) {
        // The refusal is for the uninstall key alone; the entry key below it still opens, so its
        // values go even though the key itself cannot be deleted.
        sim::RegRefuseAccess(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_ALL_ACCESS);
    }
    EXPECT_EQ(c.status, RemoveUninstallEntry());
    // Both keys are tried whatever the first step met.
    std::vector<std::string> opens = sim::JournalOf("RegOpenKeyExA");
    // Must be an ASSERT, since both elements are indexed next. Two opens are expected even when
    // the first one fails.
    ASSERT_EQ(2u, opens.size());
    EXPECT_EQ(OpenLine(HKEY_LOCAL_MACHINE, kEntryKey, "0xf003f",
                       c.entryExists ? 0 : ERROR_FILE_NOT_FOUND),
              opens[0]);
    EXPECT_EQ(0u, opens[1].find(OpenLine(HKEY_LOCAL_MACHINE, kUninstallKey, "0xf003f",
                                         c.uninstallKeyExists && !c.refuseUninstallKey ? 0
                                         : c.uninstallKeyExists ? ERROR_ACCESS_DENIED
                                                                : ERROR_FILE_NOT_FOUND)))
        << opens[1];
    if (c.entryExists) {
        EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayName"));
        EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString"));
        EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kEntryKey, "Publisher"));
    }
    // The deletion is attempted whenever the uninstall key opens, even if there is no entry to
    // delete: the "no entry key" row expects one call, which fails and supplies the result.
    EXPECT_EQ(c.uninstallKeyExists && !c.refuseUninstallKey ? 1u : 0u,
              sim::JournalOf("RegDeleteKeyA").size());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Keys, RemoveUninstallEntryResultTest, ::testing::ValuesIn(kEntryKeysCases),
                         [](const ::testing::TestParamInfo<EntryKeysCase>& info) {
                             return CaseName(info.param.label);
                         });

// RegDeleteKeyA removes a key together with the values still in it, so a value the operation does
// not know by name does not keep the entry alive.
TEST_F(RemoveUninstallEntryTest, EntryWithMoreValuesGoesWhole) {
    RecordProduct(kProgramFolder, kDataFolderPath);
    sim::RegSetText(HKEY_LOCAL_MACHINE, kEntryKey, "Publisher", "Kestrova");
    EXPECT_EQ(ERROR_SUCCESS, RemoveUninstallEntry());
    EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kUninstallKey));
}

// ---- RemoveProductSettings ---------------------------------------------------

class RemoveProductSettingsTest : public MachineTest {};

TEST_F(RemoveProductSettingsTest, EmptiesTheSettingsKeyAndDeletesTheVendorSubkey) {
    RecordProduct(kProgramFolder, kDataFolderPath);
    sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "Version", "1.0");
    // A sibling of the deleted subkey, there to show that the vendor key keeps its other products.
    sim::RegCreateKey(HKEY_LOCAL_MACHINE, std::string(kVendorKey) + "\\Other Product");
    sim::ClearJournal();
    EXPECT_EQ(ERROR_SUCCESS, RemoveProductSettings());
    EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder"));
    EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder"));
    EXPECT_TRUE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kSettingsKey));  // "Waypoint Keeper" stays
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Version"));
    EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, std::string(kVendorKey) + "\\WaypointKeeper"));
    EXPECT_TRUE(sim::RegHasKey(HKEY_LOCAL_MACHINE, std::string(kVendorKey) + "\\Other Product"));
    EXPECT_TRUE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey));  // not this operation's
    const std::string settings = "[HKLM\\software\\Kestrova\\Waypoint Keeper]";
    const std::string vendor = "[HKLM\\software\\Kestrova]";
    // "InstallFolder", which a cleanup run reads first, is the last to go.
    EXPECT_EQ((std::vector<std::string>{
                  OpenLine(HKEY_LOCAL_MACHINE, kVendorKey, "0x2", 0),
                  "RegDeleteKeyA(" + vendor + ", WaypointKeeper) = 0",
                  "RegCloseKey(" + vendor + ") = 0",
                  OpenLine(HKEY_LOCAL_MACHINE, kSettingsKey, "0x2", 0),
                  "RegDeleteValueA(" + settings + ", DataFolder) = 0",
                  "RegDeleteValueA(" + settings + ", InstallFolder) = 0",
                  "RegCloseKey(" + settings + ") = 0",
              }),
              sim::Journal());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// The result follows the vendor key alone, so 0 does not mean that the settings values went: in
// the "settings key refused" row both remain and the status is still ERROR_SUCCESS. A caller that
// needs to know must look at the values.
struct SettingsKeysCase {
    const char* label;
    bool settings;
    bool vendorSubkey;
    bool vendorKey;
    bool refuseSettings;
    bool refuseVendor;
    LONG status;
};

const SettingsKeysCase kSettingsKeysCases[] = {
    {"no WaypointKeeper subkey", true, false, true, false, false, ERROR_SUCCESS},
    {"no settings key", false, true, true, false, false, ERROR_SUCCESS},
    {"no vendor key", false, false, false, false, false, ERROR_FILE_NOT_FOUND},
    {"vendor key refused", true, true, true, false, true, ERROR_ACCESS_DENIED},
    {"settings key refused", true, true, true, true, false, ERROR_SUCCESS},
};

class RemoveProductSettingsResultTest : public MachineTest,
                                        public ::testing::WithParamInterface<SettingsKeysCase> {};

// The result is the status of opening the vendor key: 0 whenever it opens,
// whatever became of the subkey.
TEST_P(RemoveProductSettingsResultTest, IsTheStatusOfOpeningTheVendorKey) {
    const SettingsKeysCase& c = GetParam();
    // Spelled without the space, unlike the settings key "Waypoint Keeper". They are two separate
    // keys below the vendor key: the subkey is deleted whole, the settings key merely loses its
    // two folder values.
    const std::string subkey = std::string(kVendorKey) + "\\WaypointKeeper";
    if (c.vendorKey) {
        sim::RegCreateKey(HKEY_LOCAL_MACHINE, kVendorKey);
    }
    if (c.settings) {
        sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder", kProgramFolder);
        sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder", kDataFolderPath);
    }
    if (c.vendorSubkey) {
        sim::RegCreateKey(HKEY_LOCAL_MACHINE, subkey);
    }
    if (c.refuseSettings) {
        sim::RegRefuseAccess(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_SET_VALUE);
    }
    if (c.refuseVendor) {
        sim::RegRefuseAccess(HKEY_LOCAL_MACHINE, kVendorKey, KEY_SET_VALUE);
    }
    EXPECT_EQ(c.status, RemoveProductSettings());
    if (c.settings) {
        // The flag serves as the expected answer: the values remain exactly when the settings key
        // was refused. A refused vendor key does not stop them from being deleted.
        EXPECT_EQ(c.refuseSettings,
                  sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder"));
        EXPECT_EQ(c.refuseSettings,
                  sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder"));
        EXPECT_TRUE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kSettingsKey));
    }
    if (c.vendorSubkey) {
        // Likewise for the subkey, which outlives the call just when the vendor key was refused; a
        // refused or missing settings key has no effect on it.
        EXPECT_EQ(c.refuseVendor, sim::RegHasKey(HKEY_LOCAL_MACHINE, subkey));
    }
    EXPECT_EQ(2u, sim::JournalOf("RegOpenKeyExA").size());  // both steps are tried
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Keys, RemoveProductSettingsResultTest,
                         ::testing::ValuesIn(kSettingsKeysCases),
                         [](const ::testing::TestParamInfo<SettingsKeysCase>& info) {
                             return CaseName(info.param.label);
                         });

// ---- RemoveRunEntry ------------------------------------------------------------

class RemoveRunEntryTest : public MachineTest {};

TEST_F(RemoveRunEntryTest, DeletesOnlyTheProductsValue) {
    RecordProduct(kProgramFolder, kDataFolderPath);
    sim::RegSetText(HKEY_LOCAL_MACHINE, kRunKey, "Other", "C:\\OTHER.EXE");
    sim::ClearJournal();
    EXPECT_EQ(ERROR_SUCCESS, RemoveRunEntry());
    EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunKey, "WaypointKeeper"));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunKey, "Other"));
    EXPECT_EQ(std::vector<std::string>{OpenLine(HKEY_LOCAL_MACHINE, kRunKey, "0x2", 0)},
              sim::JournalOf("RegOpenKeyExA"));
    EXPECT_EQ(0, sim::OpenHandleCount());
}

struct RunKeyFailure {
    const char* label;
    bool key;
    bool value;
    bool refused;
    LONG status;
    // How many RegDeleteValueA calls are expected: 1 when the Run key opens, even if the value
    // turns out to be absent, and 0 when it does not. This separates the two rows that both return
    // ERROR_FILE_NOT_FOUND.
    size_t deletions;
};

const RunKeyFailure kRunKeyFailures[] = {
    {"value absent", true, false, false, ERROR_FILE_NOT_FOUND, 1},
    {"Run key absent", false, false, false, ERROR_FILE_NOT_FOUND, 0},
    {"Run key refused", true, true, true, ERROR_ACCESS_DENIED, 0},
};

class RemoveRunEntryFailureTest : public MachineTest,
                                  public ::testing::WithParamInterface<RunKeyFailure> {};

TEST_P(RemoveRunEntryFailureTest, ReturnsItsStatusAndClosesTheKey) {
    const RunKeyFailure& c = GetParam();
    if (c.key) {
        // Another program's value creates the key without the product's own value, which is what
        // the "value absent" row needs.
        sim::RegSetText(HKEY_LOCAL_MACHINE, kRunKey, "Other", "C:\\OTHER.EXE");
    }
    if (c.value) {
        sim::RegSetText(HKEY_LOCAL_MACHINE, kRunKey, "WaypointKeeper", "C:\\WK\\WKSCHED.EXE");
    }
    if (c.refused) {
        sim::RegRefuseAccess(HKEY_LOCAL_MACHINE, kRunKey, KEY_SET_VALUE);
    }
    EXPECT_EQ(c.status, RemoveRunEntry());
    EXPECT_EQ(c.deletions, sim::JournalOf("RegDeleteValueA").size());
    // The same count applies to closing, because the key is open in exactly those cases where a
    // deletion is tried. The failed deletion must still be followed by a close.
    EXPECT_EQ(c.deletions, sim::JournalOf("RegCloseKey").size());
    EXPECT_EQ(c.value, sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunKey, "WaypointKeeper"));
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Failures, RemoveRunEntryFailureTest, ::testing::ValuesIn(kRunKeyFailures),
                         [](const ::testing::TestParamInfo<RunKeyFailure>& info) {
                             return CaseName(info.param.label);
                         });

// ---- WriteRunOnceValue ---------------------------------------------------------

class WriteRunOnceValueTest : public MachineTest {};

// An array and not a pointer, so that sizeof below gives the length with the terminating zero: 31
// characters and the zero, 32 bytes.
const char kCleanupCommand[] = "\"C:\\WINDOWS\\WKUNINSTALL.EXE\" /C";

TEST_F(WriteRunOnceValueTest, CreatesTheKeyAndStoresTheTextWithItsZero) {
    // The key has to be missing at the start, or the test would not show that the operation
    // creates it.
    ASSERT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kRunOnceKey));
    EXPECT_EQ(ERROR_SUCCESS, WriteRunOnceValue("WKCleanup", kCleanupCommand));
    EXPECT_EQ(std::string(kCleanupCommand) + '\0',
              sim::RegGetBytes(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ),
              sim::RegGetType(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
    // Created when missing: reserved 0, no class, REG_OPTION_NON_VOLATILE (0),
    // KEY_WRITE, no security attributes; no plain open is tried first.
    const std::string key = "[HKLM\\" + std::string(kRunOnceKey) + "]";
    EXPECT_EQ(std::vector<std::string>{"RegCreateKeyExA(HKLM, " + std::string(kRunOnceKey) +
                                       ", 0, NULL, 0, 0x20006, NULL) = 0"},
              sim::JournalOf("RegCreateKeyExA"));
    EXPECT_TRUE(sim::JournalOf("RegOpenKeyExA").empty());
    // REG_SZ, with a byte count of the text and its zero.
    EXPECT_EQ(std::vector<std::string>{"RegSetValueExA(" + key + ", WKCleanup, 0, 0x1, " +
                                       kCleanupCommand + ", " +
                                       std::to_string(sizeof(kCleanupCommand)) + ") = 0"},
              sim::JournalOf("RegSetValueExA"));
    EXPECT_EQ(1u, sim::JournalOf("RegCloseKey").size());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

TEST_F(WriteRunOnceValueTest, WritingAgainReplacesAndLeavesOtherValues) {
    sim::RegSetText(HKEY_LOCAL_MACHINE, kRunOnceKey, "Other", "C:\\OTHER.EXE");
    // The stored text goes from 26 characters to 31 and then to 12. The last, shorter write would
    // show a leftover tail if the old data were overwritten in place; the value must end up as 12
    // characters and one zero.
    sim::RegSetText(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup", "an earlier, longer command");
    EXPECT_EQ(ERROR_SUCCESS, WriteRunOnceValue("WKCleanup", kCleanupCommand));
    EXPECT_EQ(ERROR_SUCCESS, WriteRunOnceValue("WKCleanup", "C:\\WK.EXE /C"));
    EXPECT_EQ(std::string("C:\\WK.EXE /C") + '\0',
              sim::RegGetBytes(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
    EXPECT_EQ(std::string("C:\\OTHER.EXE") + '\0',
              sim::RegGetBytes(HKEY_LOCAL_MACHINE, kRunOnceKey, "Other"));
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// The byte count is the text length plus one, so an empty text still stores its terminator. A
// count of 0 would leave a value with no data at all, which a reader could not treat as a
// terminated string.
TEST_F(WriteRunOnceValueTest, EmptyTextIsOneZeroByte) {
    EXPECT_EQ(ERROR_SUCCESS, WriteRunOnceValue("WKCleanup", ""));
    EXPECT_EQ(std::string(1, '\0'), sim::RegGetBytes(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ),
              sim::RegGetType(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
}

TEST_F(WriteRunOnceValueTest, RefusedKeyWritesNothing) {
    sim::RegCreateKey(HKEY_LOCAL_MACHINE, kRunOnceKey);
    // KEY_WRITE includes KEY_SET_VALUE, so refusing that one right makes the operation's
    // create-or-open call fail on the existing key, and no write may follow it.
    sim::RegRefuseAccess(HKEY_LOCAL_MACHINE, kRunOnceKey, KEY_SET_VALUE);
    EXPECT_EQ(ERROR_ACCESS_DENIED, WriteRunOnceValue("WKCleanup", kCleanupCommand));
    EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
    EXPECT_TRUE(sim::JournalOf("RegSetValueExA").empty());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

}  // namespace
