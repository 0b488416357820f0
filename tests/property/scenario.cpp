// Plants a random machine for one removal operation.
//
// Every machine has the folders that the protected-folder rule names (the
// Windows and system folders, Program Files and Common Files, both profiles,
// the Shell Folders of both families), bystander folders that links point at,
// and then, for the operation, a target folder placed somewhere on purpose:
// beside siblings whose names extend its own, under, at or around a protected
// folder, on a second drive's root, or so deep that the paths inside it reach
// the 260-character limit. Inside it go random trees: names with dots, blanks
// and punctuation, read-only, hidden and system files, files in use, links,
// folders RemoveDirectoryA refuses, and entries whose full paths land just
// below, at and just beyond what fits. The machine runs under code page 1252
// or 932, and names come from both: double-byte names whose last byte is
// 0x5C, best-fit traps that list as other paths under 1252, names that a code
// page cannot hold and lists with "?", some of them without a short name.
#include "base/app_state.h"
#include "base/paths.h"
#include "files/protected.h"
#include "platform/sim/sim.h"
#include "tests/property/property_core.h"

namespace property {
namespace {

// One key path serves both families: Finish pairs it with the root held in each ShellValue, so a
// value lands under HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER without a second constant.
const char kShellFoldersKey[] =
    "software\\microsoft\\windows\\currentversion\\explorer\\shell folders";
const char kCurrentVersionKey[] = "software\\microsoft\\windows\\currentversion";
// Link targets outside the operation's usual folders. BaseMachine fills Full with two files, makes
// Empty without content and leaves Missing unmade, so that a link to it is broken from the start.
const char kBystanderFull[] = "C:\\BYSTANDER\\Full";
const char kBystanderEmpty[] = "C:\\BYSTANDER\\Empty";
const char kBystanderMissing[] = "C:\\BYSTANDER\\Missing";
const char kAllUsers[] = "C:\\Documents and Settings\\All Users";
const char kUserProfile[] = "C:\\Documents and Settings\\User";
// "Preserved" takes nine characters and its zero, which fills the ten-character rows exactly. A
// longer name needs wider rows.
const char kDataNames[][10] = {"First", "Latest", "Preserved", "WK"};
constexpr size_t kLongestValue = 258;  // what AnyShellFolder can read with its zero

// One Shell Folders value as it will stand in the registry. Changing `folder` here makes no folder
// on the machine; whoever changes it must also call sim::MakeFolder if the folder is to exist.
struct ShellValue {
    HKEY root;
    std::string name;
    std::string folder;
};

// The text before the last separator, but never less than the drive root: "C:\A\B" gives "C:\A",
// while "C:\A" has its separator at index 2 and gives "C:\" with the backslash kept.
std::string Parent(const std::string& path) {
    size_t cut = path.find_last_of('\\');
    if (cut == std::string::npos || cut < 3) {
        return path.substr(0, 3);
    }
    return path.substr(0, cut);
}

// True for a drive root in either spelling, as Key leaves no separator in it. Callers use it to
// keep suffixes, final backslashes and the unremovable mark away from roots.
bool IsRootText(const std::string& path) {
    return Key(path).find('\\') == std::string::npos;
}

// `folder` and `name` with one separator between them ("D:\" + "A" is "D:\A").
std::string Join(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// The working-path length EmptyFolder reaches for the entries of a folder
// whose composed path is `composed` characters long: the folder and its
// separator, which a three-character root does not get.
size_t WorkLength(size_t composed) {
    return composed == 3 ? composed : composed + 1;
}

class Planter {
   public:
    Planter(Operation operation, Choices& pick, Scenario& scenario)
        : op_(operation), pick_(pick), s_(scenario) {}

    // BaseMachine must come first because it resets the simulator, AppState and the folder table.
    // Finish must come last because the planting in between may still move the Windows folder, add
    // or drop Shell Folders values or name another folder as a profile.
    void Run() {
        BaseMachine();
        switch (op_) {
            case Operation::EmptyFlat:
            case Operation::EmptyRecursive:
                PlantEmpty();
                break;
            case Operation::Prune:
                PlantPrune();
                break;
            case Operation::RemoveData:
                PlantDataOperation();
                break;
            case Operation::RemoveShortcuts:
                PlantShortcuts();
                break;
            case Operation::Uninstall:
                PlantUninstall();
                break;
        }
        Finish();
    }

   private:
    // ---- The machine every scenario starts from ------------------------------

    void BaseMachine() {
        sim::Reset();
        ForgetProtectedFolders();  // a new machine: its folders are gathered anew
        ResetAppState();
        AppState.Instance = sim::ExecutableModule();
        s_.operation = op_;
        s_.codePage = pick_.Chance(40) ? 932 : 1252;
        sim::SetCodePage(s_.codePage);
        Tell("code page: " + std::to_string(s_.codePage));
        s_.windows9x = pick_.Chance(35);
        Tell(std::string("family: ") + (s_.windows9x ? "9x" : "NT"));
        if (s_.windows9x) {
            sim::SetWindows9x(true);
            if (pick_.Chance(50)) {
                sim::SetMoveFileExUnsupported(true);
                moveFileExUnsupported_ = true;
                Tell("MoveFileExA unsupported: WININIT.INI takes the deletions at restart");
            }
        }
        programFiles_ = "C:\\Program Files";
        commonFiles_ = "C:\\Program Files\\Common Files";
        userProfile_ = kUserProfile;
        allUsers_ = kAllUsers;
        shell_ = {
            {HKEY_LOCAL_MACHINE, "Common Desktop", std::string(kAllUsers) + "\\Desktop"},
            {HKEY_LOCAL_MACHINE, "Common Programs",
             std::string(kAllUsers) + "\\Start Menu\\Programs"},
            {HKEY_LOCAL_MACHINE, "Common AppData", std::string(kAllUsers) + "\\Application Data"},
            {HKEY_CURRENT_USER, "desktop", "C:\\WINDOWS\\Desktop"},
            {HKEY_CURRENT_USER, "programs", "C:\\WINDOWS\\Start Menu\\Programs"},
            {HKEY_CURRENT_USER, "Personal", "C:\\My Documents"},
        };
        for (const std::string& folder : {programFiles_, commonFiles_, userProfile_, allUsers_}) {
            sim::MakeFolder(folder);
        }
        for (const ShellValue& value : shell_) {
            sim::MakeFolder(value.folder);
            if (pick_.Chance(50)) {
                sim::MakeFile(value.folder + "\\Other.LNK", "other shortcut");
            }
        }
        sim::MakeFile("C:\\Program Files\\Other\\OTHER.EXE", "other program");
        sim::MakeFile(std::string(kBystanderFull) + "\\KEEP.TXT", "keep");
        sim::MakeFile(std::string(kBystanderFull) + "\\Sub\\KEEP2.TXT", "keep too");
        sim::MakeFolder(kBystanderEmpty);
        sim::MakeFile("C:\\WINDOWS\\SYSTEM32\\KERNEL32.DLL", "system library");
    }

    // Registry values and environment, written last so that placements can
    // change them.
    void Finish() {
        for (const ShellValue& value : shell_) {
            sim::RegSetText(value.root, kShellFoldersKey, value.name, value.folder);
            // A longer value is still written to the registry, but it cannot be read back, so
            // nothing may expect its folder to be protected. ChooseShellFolder makes such a value
            // with 3 + 300 = 303 characters.
            if (value.folder.size() <= kLongestValue) {
                s_.guarded.push_back(value.folder);
            }
        }
        sim::RegSetText(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", programFiles_);
        sim::RegSetText(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "CommonFilesDir", commonFiles_);
        sim::SetEnvironment("USERPROFILE", userProfile_);
        sim::SetEnvironment("ALLUSERSPROFILE", allUsers_);
        sim::SetWindowsFolder(windows_);
        sim::SetSystemFolder(system_);
        // Read from the members and not from the defaults: after Place has moved the Windows
        // folder to C:\WKSYS\WINDOWS, or GuardChainMember has replaced a profile, the guarded list
        // must name the new folder.
        for (const std::string& folder :
             {windows_, system_, programFiles_, commonFiles_, userProfile_, allUsers_}) {
            s_.guarded.push_back(folder);
        }
        s_.windowsFolder = windows_;
        s_.moveFileExUnsupported = moveFileExUnsupported_;
    }

    // The story is the readable account of the choices made. It has no effect on the machine, so a
    // placement that changes something worth knowing must tell it itself.
    void Tell(const std::string& line) {
        s_.story.push_back(line);
    }

    // ---- Names -----------------------------------------------------------------

    std::string Letters(size_t length, bool blanks) {
        static const char kAlphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-~!#$%&'()+,;=@[]^`{}";
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            // A blank is never the first or last character, since Windows drops trailing blanks
            // from names and the length would no longer be the one asked for. Names of one or two
            // characters therefore have none.
            bool blank = blanks && i > 0 && i + 1 < length && pick_.Chance(8);
            text += blank ? ' ' : kAlphabet[pick_.Below(sizeof(kAlphabet) - 1)];
        }
        return text;
    }

    // A name from either code page, or one that lists as another path.
    std::string CodePageName() {
        static const char* const kNames[] = {
            u8"x\uFF3C\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E\uFF3CNotes.txt",  // x\..\..\Notes.txt in 1252
            u8"y\uFF3C\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E\uFF3CShared",
            u8"\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E",  // ..\.. in 1252
            u8"a\uFF0FB.TXT",                    // a/B.TXT in 1252
            u8"\uFF3CKEEP.TXT",                  // \KEEP.TXT in 1252
            u8"\u6587.WKC",                      // 文: "?" in 1252
            u8"\U0001F600.WKC",                  // "??" in both
            u8"\u6587\u4EF6",                    // 文件
            u8"\u30BD\u30D5\u30C8\u8868",        // ソフト表: its last byte is 0x5C in 932
            u8"\u8868",                          // 表
            u8"A\u30BD",                         // Aソ
            u8"\u30E0.DAT",                      // ム: a trail byte 0x7C in 932
            u8"K\u00E4se \u00F6l",               // "?" in 932
            u8"Stra\u00DFe.txt",
            u8"caf\u00E9",
        };
        return kNames[pick_.Below(sizeof(kNames) / sizeof(kNames[0]))];
    }

    // Now and then an entry with a name that is no 8.3 name gets no short name,
    // as on a volume where they are off.
    void MaybeWithoutShortName(const std::string& path) {
        if (!sim::ShortName(path).empty() && pick_.Chance(20)) {
            sim::SetShortName(path, "");
            Tell("no short name: " + path);
        }
    }

    // A name for an entry; `dots` allows names that begin with ".".
    std::string Name(bool dots) {
        if (pick_.Chance(18)) {
            return CodePageName();
        }
        static const char* const kPlain[] = {
            "A.TXT",      "B.DLL", "README",     "Sub",       "Day1",      "CP1.DAT",
            "WKHOOK.DLL", "x",     "Data Files", "a b.c d",   " lead.txt", "MiXeD.Case",
            "~tmp",       "$R2",   "semi;colon", "amp&er",    "na#me",     "brace{x}",
            "First",      "WK",    "Latest2",    "WKLOG.TXT", "Notes.txt", "Tools"};
        static const char* const kDotted[] = {".cfg", ".git", "..x", ". a", ".WK", ".hidden dir"};
        unsigned kind = pick_.Below(10);
        if (kind < 5) {
            return kPlain[pick_.Below(sizeof(kPlain) / sizeof(kPlain[0]))];
        }
        if (kind < 8 || !dots) {
            std::string name = Letters(1 + pick_.Below(12), true);
            return name[0] == '.' && !dots ? "n" + name : name;
        }
        return kDotted[pick_.Below(sizeof(kDotted) / sizeof(kDotted[0]))];
    }

    // A name that makes the entry's composed path exactly `total` characters
    // long, or "" when no name of 1 to 255 characters can.
    std::string NameOfLength(size_t workLength, size_t total, bool file) {
        // The first test also keeps the unsigned subtraction from wrapping when the folder is
        // already as long as the wanted path. At a drive root, `workLength` 3, a total of 258
        // needs 255 characters and works, while 259 needs 256 and gives "".
        if (total <= workLength || total - workLength > 255) {
            return "";
        }
        size_t length = total - workLength;
        // The extension counts towards the length. For "C:\WK\", 6 characters, a total of 258
        // leaves 252: 248 letters and ".TXT". Names of up to six characters get no extension.
        if (file && length > 6) {
            return Letters(length - 4, true) + ".TXT";
        }
        return Letters(length, length > 2);
    }

    // ---- Entries -----------------------------------------------------------------

    void File(const std::string& path, bool mayBeInUse = true) {
        DWORD attributes = pick_.Chance(90) ? FILE_ATTRIBUTE_ARCHIVE : 0;
        attributes |= pick_.Chance(20) ? FILE_ATTRIBUTE_READONLY : 0;
        attributes |= pick_.Chance(15) ? FILE_ATTRIBUTE_HIDDEN : 0;
        attributes |= pick_.Chance(10) ? FILE_ATTRIBUTE_SYSTEM : 0;
        sim::MakeFile(path, Letters(pick_.Below(24), true), attributes);
        MaybeWithoutShortName(path);
        if (mayBeInUse && pick_.Chance(15)) {
            sim::SetInUse(path);
            s_.inUse.insert(Key(path));
        }
    }

    void Folder(const std::string& path) {
        sim::MakeFolder(path);
        if (!IsRootText(path)) {
            MaybeWithoutShortName(path);
        }
        if (!IsRootText(path) && pick_.Chance(6)) {
            sim::SetUnremovable(path);
            s_.unremovable.insert(Key(path));
        }
    }

    // Plants a link whose target is a bystander, nothing at all, the Windows folder, the link's
    // own folder or the root of C:. Following any of the existing targets would reach files
    // outside the link or never end, so the target is recorded for comparison.
    void Link(const std::string& path, const std::string& folder) {
        std::string target;
        switch (pick_.Below(6)) {
            case 0:
                target = kBystanderFull;
                break;
            case 1:
                target = kBystanderEmpty;
                break;
            case 2:
                target = kBystanderMissing;  // a broken link
                break;
            case 3:
                // Taken from the member, so after Place has moved the Windows folder the link
                // leads to the new one.
                target = windows_;
                break;
            case 4:
                target = folder;  // a loop back to its own folder
                break;
            default:
                target = "C:\\";
                break;
        }
        sim::MakeLink(path, target);
        s_.links[Key(path)] = Key(target);
    }

    // Random entries in `folder`, whose composed path (as the operation will
    // build it) is `composed` characters long.
    void Populate(const std::string& folder, size_t composed, unsigned depth) {
        size_t work = WorkLength(composed);
        unsigned count = pick_.Below(depth == 0 ? 8 : 5);
        for (unsigned i = 0; i < count; ++i) {
            unsigned kind = pick_.Below(100);
            bool file = kind < 40 || (kind >= 62 && kind < 67) || (kind >= 80 && kind < 90);
            std::string name;
            if (kind >= 80) {
                size_t total = kind < 90 ? 246 + pick_.Below(19) : 244 + pick_.Below(19);
                name = NameOfLength(work, total, file);
            } else if (kind >= 62 && kind < 72) {
                name = "." + Letters(1 + pick_.Below(6), true);
            }
            if (name.empty()) {
                name = Name(kind >= 62 && kind < 72);
            }
            std::string path = Join(folder, name);
            if (sim::Exists(path)) {
                continue;
            }
            if (file) {
                File(path);
            } else if (kind >= 72 && kind < 80) {
                Link(path, folder);
            } else {
                Folder(path);
                if (depth < 3) {
                    Populate(path, work + sim::Ansi(name).size(), depth + 1);
                }
            }
        }
        if (pick_.Chance(30)) {
            Boundaries(folder, work);
        }
    }

    // Entries whose composed paths are just below, at and just beyond the
    // limit: files of 258 to 261 characters, folders of 254 to 257 (a folder
    // of 255 is still listed with its "\*.*", one of 256 no longer).
    void Boundaries(const std::string& folder, size_t work) {
        // NameOfLength returns "" for totals this folder cannot reach, so a short folder gets
        // fewer of these files: at a drive root only 258 is possible.
        for (size_t total = 258; total <= 261; ++total) {
            std::string name = NameOfLength(work, total, true);
            if (!name.empty() && pick_.Chance(50) && !sim::Exists(Join(folder, name))) {
                File(Join(folder, name));
            }
        }
        // Listing appends four characters and the zero: 255 + 4 + 1 is exactly 260, while 256
        // gives 261.
        for (size_t total = 254; total <= 257; ++total) {
            std::string name = NameOfLength(work, total, false);
            std::string path = Join(folder, name);
            if (!name.empty() && pick_.Chance(40) && !sim::Exists(path)) {
                Folder(path);
                if (pick_.Chance(60)) {
                    // Gives a folder that may be too long to list something inside it, so that it
                    // is not empty even if the operation cannot see why. The file's own path is
                    // two characters longer, 256 to 259, and would still fit.
                    File(path + "\\A");
                }
            }
        }
    }

    // Folders and files beside `folder` whose names extend its own.
    void Siblings(const std::string& folder) {
        if (IsRootText(folder)) {
            return;
        }
        for (const char* suffix : {"X", "2", ".OLD", " Copy"}) {
            std::string path = folder + suffix;
            if (!pick_.Chance(40) || sim::Exists(path)) {
                continue;
            }
            if (pick_.Chance(30)) {
                File(path);
            } else {
                sim::MakeFile(path + "\\KEEP.TXT", "sibling");
            }
        }
    }

    // ---- Where the operation's folder lies ----------------------------------

    std::string DeepPath(size_t shortest, size_t longest) {
        size_t target = shortest + pick_.Below(static_cast<unsigned>(longest - shortest + 1));
        std::string path = "C:";
        while (path.size() + 2 <= target) {
            size_t room = target - path.size() - 1;
            size_t length = std::min<size_t>(room, 5 + pick_.Below(70));
            path += "\\" + Letters(length, length > 2);
        }
        return path;
    }

    // The reference points into shell_ and is good only until the next push_back or erase, so
    // callers copy the folder out at once. The table is never empty: ChooseShellFolder drops at
    // most two of its first six values.
    ShellValue& AnyShellValue() {
        return shell_[pick_.Below(static_cast<unsigned>(shell_.size()))];
    }

    // A folder somewhere on purpose; made on the machine.
    std::string Place(bool allowRoot) {
        std::string folder;
        switch (pick_.Below(12)) {
            case 0:
                folder = "C:\\WK";
                Tell("placed: a plain folder");
                break;
            case 1:
                folder = DeepPath(180, 250);
                Tell("placed: deep, near the path limit");
                break;
            case 2:
                folder = allowRoot ? "D:\\" : "D:\\WK";
                Tell("placed: on a second drive");
                break;
            case 3:
                folder = windows_;
                Tell("placed: at the Windows folder");
                break;
            case 4:
                folder = windows_ + "\\WK";
                Tell("placed: under the Windows folder");
                break;
            case 5:
                // The Windows folder moves below the target because C:\WINDOWS could only be
                // contained by the drive root. system_ must move with it, and the new system
                // folder gets a file so that emptying the target would do visible damage.
                windows_ = "C:\\WKSYS\\WINDOWS";
                system_ = windows_ + "\\SYSTEM32";
                sim::MakeFile(system_ + "\\KERNEL32.DLL", "system library");
                folder = "C:\\WKSYS";
                Tell("placed: containing the Windows folder");
                break;
            case 6:
                folder = AnyShellValue().folder;
                Tell("placed: at a Shell Folders folder");
                break;
            case 7:
                folder = AnyShellValue().folder + "\\Waypoint Keeper";
                Tell("placed: under a Shell Folders folder");
                break;
            case 8:
                folder = "C:\\WK";
                // The value is added to the table and the folder made here; Finish later writes
                // the value and adds the folder to the guarded list.
                shell_.push_back({HKEY_CURRENT_USER, "Favorites", "C:\\WK\\Favorites"});
                sim::MakeFolder("C:\\WK\\Favorites");
                Tell("placed: containing a Shell Folders folder");
                break;
            case 9:
                folder = "C:\\Program Files\\Kestrova\\Waypoint Keeper";
                Tell("placed: under Program Files");
                break;
            case 10:
                folder = pick_.Chance(50) ? userProfile_ : allUsers_;
                Tell("placed: at a profile folder");
                break;
            default:
                folder = programFiles_;
                Tell("placed: at Program Files");
                break;
        }
        sim::MakeFolder(folder);
        return folder;
    }

    // The text the operation is given: now and then with a final backslash or
    // in other letter case.
    std::string Argument(const std::string& folder) {
        std::string text = sim::Ansi(folder);
        bool ascii = text == folder;
        if (!IsRootText(text) && pick_.Chance(15)) {
            text += "\\";
        }
        if (ascii && pick_.Chance(15)) {
            text = Key(text) + (text.back() == '\\' && !IsRootText(text) ? "\\" : "");
            if (IsRootText(folder)) {
                text = Key(folder) + "\\";
            }
        }
        Tell("argument: " + text);
        return text;
    }

    // ---- EmptyFolder -----------------------------------------------------------------

    void PlantEmpty() {
        std::string folder = Place(true);
        Siblings(folder);
        s_.folder = Argument(folder);
        // The length comes from the argument and the place from `folder`, so the entries near the
        // limit fit the paths the operation composes, including a doubled separator after a final
        // backslash.
        Populate(folder, s_.folder.size(), 0);
        if (pick_.Chance(40)) {
            Boundaries(folder, WorkLength(s_.folder.size()));
        }
    }

    // ---- PruneEmptyFolders -----------------------------------------------------------

    void PlantPrune() {
        // Builds a chain of up to four folders below the placed one and hands the deepest to the
        // operation. Content is then planted at chosen levels, and some members are made
        // unremovable or protected, so that the climb may have to stop anywhere.
        std::string base = Place(false);
        std::vector<std::string> chain = {base};
        std::string leaf = base;
        for (unsigned levels = pick_.Below(5); levels > 0; --levels) {
            // A quarter of the levels aim at a path of 248 to 261 characters. Once the chain is
            // longer than the drawn total, NameOfLength gives "" and an ordinary name is used, so
            // the chain can also grow past the limit.
            std::string name =
                pick_.Chance(25) ? NameOfLength(leaf.size() + 1, 248 + pick_.Below(14), false) : "";
            leaf += "\\" + (name.empty() ? Name(false) : name);
            chain.push_back(leaf);
        }
        if (pick_.Chance(92)) {
            sim::MakeFolder(leaf);
        } else {
            sim::MakeFolder(Parent(leaf));
            Tell("the folder to prune does not exist");
        }
        // The last member is left out because LeafContent decides what the leaf holds. The other
        // members exist even if the leaf was not made, since its parent was.
        for (size_t i = 0; i + 1 < chain.size(); ++i) {
            if (pick_.Chance(25)) {
                PruneSibling(chain[i]);
            }
        }
        // Asked of the machine and not taken from the draw above, because Place has already made
        // `base`, and with no further levels that is the leaf itself.
        if (sim::Exists(leaf)) {
            LeafContent(leaf);
        }
        for (const std::string& member : chain) {
            if (sim::Exists(member) && !IsRootText(member) && pick_.Chance(8)) {
                sim::SetUnremovable(member);
                s_.unremovable.insert(Key(member));
            }
        }
        // Any member can be picked, the leaf and the base included. Both guards change only the
        // members of this class, which is early enough because Finish has not run yet.
        if (pick_.Chance(30)) {
            GuardChainMember(chain[pick_.Below(static_cast<unsigned>(chain.size()))]);
        }
        if (pick_.Chance(30)) {
            GuardLookalike(chain[pick_.Below(static_cast<unsigned>(chain.size()))]);
        }
        Siblings(leaf);
        s_.folder = Argument(leaf);
    }

    // One entry is enough to keep a folder of the chain from being empty. An empty subfolder and a
    // name with a leading dot are included because both must count as content.
    void PruneSibling(const std::string& folder) {
        switch (pick_.Below(3)) {
            case 0:
                File(folder + "\\KEEP.TXT");
                break;
            case 1:
                sim::MakeFolder(folder + "\\Other");
                break;
            default:
                File(folder + "\\.keep");
                break;
        }
    }

    // Draws 0 to 4 leave the leaf empty, so half of the existing leaves can be pruned as far as
    // their content goes. The others get a dotted file, an empty folder, a file, a link back to
    // the leaf or a small random tree, which may itself come out empty.
    void LeafContent(const std::string& leaf) {
        switch (pick_.Below(10)) {
            case 5:
                File(leaf + "\\.cfg");
                break;
            case 6:
                sim::MakeFolder(leaf + "\\Empty");
                break;
            case 7:
                File(leaf + "\\WKHOOK.DLL");
                break;
            case 8:
                Link(leaf + "\\Link", leaf);
                break;
            case 9:
                Populate(leaf, leaf.size(), 1);
                break;
            default:
                break;  // empty
        }
    }

    // Makes an (often empty) folder of the chain a protected one.
    void GuardChainMember(const std::string& folder) {
        switch (pick_.Below(3)) {
            case 0:
                shell_.push_back({pick_.Chance(50) ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                                  "My Music", folder});
                Tell("guarded by a Shell Folders value: " + folder);
                break;
            case 1:
                programFiles_ = folder;
                Tell("guarded as ProgramFilesDir: " + folder);
                break;
            default:
                userProfile_ = folder;
                Tell("guarded as USERPROFILE: " + folder);
                break;
        }
    }

    // A protected folder whose name extends `folder`'s (C:\WKX beside C:\WK):
    // it protects neither `folder` nor anything in it.
    void GuardLookalike(const std::string& folder) {
        if (IsRootText(folder)) {
            return;
        }
        static const char* const kSuffixes[] = {"X", " Data", "2", ".OLD"};
        // The product folders may end in a backslash; without this cut "C:\WK\" + "X" would name
        // something inside the folder.
        std::string base = folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder;
        std::string lookalike = base + kSuffixes[pick_.Below(4)];
        // Siblings or random filling may have put a file there, and a file cannot serve as a
        // protected folder. An existing folder is fine and simply becomes protected.
        if (sim::Exists(lookalike) && !sim::IsFolder(lookalike)) {
            return;
        }
        sim::MakeFolder(lookalike);
        shell_.push_back(
            {pick_.Chance(50) ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, "Templates", lookalike});
        Tell("a protected look-alike beside it: " + lookalike);
    }

    // ---- RemoveDataFolders -----------------------------------------------------------

    void PlantDataOperation() {
        std::string folder = Place(true);
        Siblings(folder);
        // Fixed before the items are planted, because DataItems needs the length of the final
        // argument text.
        s_.folder = Argument(folder);
        DataItems(folder, s_.folder.size());
        if (pick_.Chance(20)) {
            GuardLookalike(folder);
        }
    }

    // The data folder's named items, things beside them whose names extend
    // theirs, and other entries.
    void DataItems(const std::string& folder, size_t composed) {
        size_t work = WorkLength(composed);
        // Comes before the named items, so it may already have made one of them by chance, at
        // times as the wrong kind of entry. The checks below keep what is there.
        Populate(folder, composed, 1);
        for (const char* name : kDataNames) {
            std::string path = Join(folder, name);
            // Below 55 the item is a folder with random content, below 65 an empty folder, below
            // 72 a link, below 78 a file, and otherwise it is missing. A link or file under a
            // folder's name tests that the operation looks at the kind and not only at the name.
            unsigned kind = pick_.Below(100);
            if (!sim::Exists(path)) {
                if (kind < 55) {
                    Folder(path);
                    Populate(path, work + std::string(name).size(), 1);
                } else if (kind < 65) {
                    Folder(path);
                } else if (kind < 72) {
                    Link(path, folder);
                } else if (kind < 78) {
                    File(path);
                }
            }
            // "First2" or "WK.bak" differ from a data name only by their ending, so a comparison
            // by prefix would take them as well. Each holds a file that shows whether its content
            // was touched.
            for (const char* suffix : {"2", "X", ".bak"}) {
                if (pick_.Chance(20) && !sim::Exists(path + suffix)) {
                    sim::MakeFile(path + suffix + "\\KEEP.TXT", "extends a data name");
                }
            }
        }
        std::string log = Join(folder, "WKLOG.TXT");
        unsigned kind = pick_.Below(100);
        if (!sim::Exists(log) && kind < 60) {
            File(log);
        } else if (!sim::Exists(log) && kind < 68) {
            sim::MakeFolder(log);
        }
        // Near misses on each side of the log's name: longer at the end, shorter, and longer at
        // the front.
        for (const char* name : {"WKLOG.TXT.BAK", "WKLOG.TXT2", "WKLOG", "OLDWKLOG.TXT"}) {
            if (pick_.Chance(30) && !sim::Exists(Join(folder, name))) {
                File(Join(folder, name));
            }
        }
    }

    // ---- RemoveShortcuts ---------------------------------------------------------------

    // The running family's desktop or Programs value: absent, the default,
    // deep, a drive root, with a final backslash, or too long to read.
    void ChooseShellFolder(const std::string& name, size_t entryLength, bool* has,
                           std::string* folder) {
        ShellValue* value = nullptr;
        for (ShellValue& v : shell_) {
            if (v.name == name) {
                value = &v;
            }
        }
        *has = true;
        switch (pick_.Below(10)) {
            case 5: {
                // Aims at a full entry path around the limit. For the desktop, 248 - 20 = 228, so
                // the folder has 227 to 242 characters and the shortcut's path 247 to 262.
                size_t shortest = 248 - entryLength;
                value->folder = DeepPath(shortest, shortest + 14);
                break;
            }
            case 6:
                value->folder = "D:\\";
                break;
            case 7:
                value->folder += "\\";
                break;
            case 8:
                value->folder = "C:\\" + Letters(300, false);
                Tell(name + ": a value too long to read");
                *has = false;
                return;
            case 9:
                // The pointer is turned into an iterator for erase and is stale afterwards, so
                // this case returns instead of going on to the shared lines below.
                shell_.erase(shell_.begin() + (value - shell_.data()));
                Tell(name + ": no value");
                *has = false;
                return;
            default:
                break;
        }
        sim::MakeFolder(value->folder);
        *folder = value->folder;
        Tell(name + ": " + value->folder);
    }

    void DesktopItems(const std::string& folder, bool active) {
        if (pick_.Chance(active ? 75 : 60)) {
            // Now and then a folder bears the shortcut's name, so that deleting a file by that
            // name meets something else.
            if (pick_.Chance(5)) {
                sim::MakeFolder(Join(folder, "Waypoint Keeper.LNK"));
            } else {
                File(Join(folder, "Waypoint Keeper.LNK"));
            }
        }
        // Names that contain the shortcut's name, lack its extension or have nothing in common
        // with it.
        for (const char* name : {"Waypoint Keeper.LNK.bak", "Waypoint Keeper2.LNK",
                                 "Waypoint Keeper", ".Waypoint Keeper.LNK", "Other2.LNK"}) {
            if (pick_.Chance(30) && !sim::Exists(Join(folder, name))) {
                File(Join(folder, name));
            }
        }
    }

    void ProgramsItems(const std::string& folder, bool active) {
        std::string group = Join(folder, "Waypoint Keeper");
        unsigned kind = sim::Exists(group) ? 100 : pick_.Below(100);
        if (kind < (active ? 55u : 45u)) {
            // The active family gets a real group folder in 55 of 100 draws and the other in 45.
            // The range up to 65 is left for links, which the inactive family thus gets more
            // often.
            Folder(group);
            File(group + "\\Waypoint Keeper.lnk");
            Populate(group, group.size(), 1);
        } else if (kind < 65) {
            Link(group, folder);
        } else if (kind < 75) {
            File(group);
        }
        if (pick_.Chance(60) && !sim::Exists(group + ".lnk")) {
            File(group + ".lnk");
        }
        // Group folders whose names only begin like the product's. Each holds a shortcut with the
        // very name found in the real group, so only the folder tells them apart.
        for (const char* name : {"Waypoint Keeper X", "Waypoint KeeperX"}) {
            if (pick_.Chance(30) && !sim::Exists(Join(folder, name))) {
                sim::MakeFile(Join(folder, name) + "\\Waypoint Keeper.lnk", "other group");
            }
        }
        for (const char* name : {"Waypoint Keeper.lnk.old", "Waypoint Keeper2.lnk"}) {
            if (pick_.Chance(30) && !sim::Exists(Join(folder, name))) {
                File(Join(folder, name));
            }
        }
    }

    void PlantShortcuts() {
        // The choice of family decides which pair of values the operation reads: the user's on 9x,
        // the common ones on NT. Only that pair is varied; the other keeps its default folders.
        const char* desktop = s_.windows9x ? "desktop" : "Common Desktop";
        const char* programs = s_.windows9x ? "programs" : "Common Programs";
        ChooseShellFolder(desktop, 20, &s_.hasDesktop, &s_.desktop);
        ChooseShellFolder(programs, 16, &s_.hasPrograms, &s_.programs);
        // Both families' folders get the items: the other family's must stay.
        for (const ShellValue& value : std::vector<ShellValue>(shell_)) {
            // Such a value names a folder that was never made, so nothing is planted in it.
            if (value.folder.size() > kLongestValue) {
                continue;
            }
            bool active = value.name == desktop || value.name == programs;
            if (value.name == "desktop" || value.name == "Common Desktop") {
                DesktopItems(value.folder, active);
            } else if (value.name == "programs" || value.name == "Common Programs") {
                ProgramsItems(value.folder, active);
            }
        }
    }

    // ---- UninstallProduct ----------------------------------------------------------------

    std::string PlaceProductFolder(bool data) {
        std::string folder;
        switch (pick_.Below(14)) {
            case 0:
                folder = "C:\\";
                break;
            case 1:
                folder = "D:\\";
                break;
            case 2:
                folder = windows_;
                break;
            case 3:
                folder = system_;
                break;
            case 4:
                folder = AnyShellValue().folder;
                break;
            case 5:
                folder = pick_.Chance(50) ? userProfile_ : allUsers_;
                break;
            case 6:
                folder = pick_.Chance(50) ? programFiles_ : commonFiles_;
                break;
            case 7:
                folder = "C:\\Documents and Settings";
                break;
            case 8:
                sim::MakeFolder(data ? "C:\\WKD" : "C:\\WK");
                // Returns early because the shared lines below would hand the relative text to the
                // simulator. The folder is made under its full path here, and callers go through
                // OnDisk to reach it.
                return data ? "WKD" : "WK";  // relative to the current folder C:\ .
            case 9:
                folder = data ? "C:\\WK\\DATA" : "C:\\WK";
                break;
            case 10:
                folder = DeepPath(200, 245);
                break;
            case 11:
                folder = data ? "C:\\Program Files\\Kestrova\\Waypoint Keeper\\Data"
                              : "C:\\Program Files\\Kestrova\\Waypoint Keeper";
                break;
            default:
                folder = AnyShellValue().folder + (data ? "\\WK Data" : "\\WK");
                break;
        }
        if (!IsRootText(folder) && pick_.Chance(10)) {
            folder += "\\";
        }
        sim::MakeFolder(folder);
        return folder;
    }

    std::string OnDisk(const std::string& folder) {
        return IsAbsolute(folder) ? folder : "C:\\" + folder;
    }

    void PlantUninstall() {
        // Comes first so that the product folders are drawn from the Shell Folders table as it
        // will finally be, and may lie at or under a desktop that was just moved.
        PlantShortcuts();
        std::string install = PlaceProductFolder(false);
        std::string data = PlaceProductFolder(true);
        // Compared by full path and through Key, so a final backslash makes no difference. Two
        // equal folders are split by moving the data into a subfolder, which keeps the case of
        // data lying inside the install folder.
        if (Key(OnDisk(install)) == Key(OnDisk(data))) {
            data = Join(OnDisk(install), "Data Files");
            sim::MakeFolder(data);
        }
        for (const char* name : {"WKHOOK.DLL", "WKSCHED.EXE", "WKUI.DLL", "README.TXT"}) {
            if (pick_.Chance(80) && !sim::Exists(Join(OnDisk(install), name))) {
                // The second draw halves the chance that one of the program's own files is in use,
                // so more scenarios can remove all of them.
                File(Join(OnDisk(install), name), pick_.Chance(50));
            }
        }
        if (pick_.Chance(50)) {
            // Made at the full path but measured by the text as given: for "WK" an entry "A.TXT"
            // is composed as "WK\A.TXT", 8 characters, though its full path has 11.
            Populate(OnDisk(install), install.size(), 1);
        }
        DataItems(OnDisk(data), data.size());
        for (const std::string& folder : {install, data}) {
            // GuardLookalike puts the text it builds straight into the table of protected folders,
            // which holds full paths, so a relative folder is left out.
            if (IsAbsolute(folder) && pick_.Chance(30)) {
                GuardLookalike(folder);
            }
        }
        s_.installFolder = install;
        s_.dataFolder = data;
        s_.removeData = pick_.Chance(65);
        Tell("InstallFolder: " + install);
        Tell("DataFolder: " + data);
        Tell(std::string("RemoveData: ") + (s_.removeData ? "set" : "clear"));
        // The uninstaller reads its folders from AppState, while the Scenario keeps the same texts
        // for the checks. Both must be set from the same variables.
        CopyText(AppState.InstallFolder, MAX_PATH, install.c_str());
        CopyText(AppState.DataFolder, MAX_PATH, data.c_str());
        AppState.RemoveData = s_.removeData ? TRUE : FALSE;
        AppState.Silent = TRUE;
    }

    Operation op_;
    // References to the caller's objects, which must outlive the Planter. Everything drawn or
    // recorded goes straight into them.
    Choices& pick_;
    Scenario& s_;
    // The working copy of what Finish writes out. windows_ and system_ have their defaults here,
    // the table and the other folders get theirs in BaseMachine, and a change made after Finish
    // has no effect.
    std::vector<ShellValue> shell_;
    std::string windows_ = "C:\\WINDOWS";
    std::string system_ = "C:\\WINDOWS\\SYSTEM32";
    std::string programFiles_;
    std::string commonFiles_;
    std::string userProfile_;
    std::string allUsers_;
    bool moveFileExUnsupported_ = false;
};

}  // namespace

// The returned Scenario only describes the machine; the machine itself is the simulator's and
// AppState's global state. The next call resets both, so the operation must be run and checked
// before another scenario is planted.
Scenario PlantScenario(Operation operation, Choices& pick) {
    Scenario scenario;
    Planter(operation, pick, scenario).Run();
    return scenario;
}

}  // namespace property
