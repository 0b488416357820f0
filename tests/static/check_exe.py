#!/usr/bin/env python3
"""Static checks of the built WKUNINSTALL.EXE, read back from the file.

    check_exe.py <path of WKUNINSTALL.EXE> [test class or test name ...]

The header must be one that Windows 98 loads; the imports must be exactly the
Win32 operations the uninstaller is allowed, each one that Windows 98 has;
and the resources (version block, string table, dialog template 101, icon
100) must be exactly the ones the users and the shell see.
"""

import os
import sys
import unittest

# No __pycache__ in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe  # noqa: E402
import rcscript  # noqa: E402

EXE_PATH = None

# --- The allowed imports ----------------------------------------------------
#
# The Win32 operations the uninstaller's logic is built on, by family.
# Every one of them is exported by the Windows 98 system DLLs. On the 9x
# family OpenProcessToken, LookupPrivilegeValueA and AdjustTokenPrivileges
# are stubs that fail, and MoveFileExA does not record deletions at restart;
# the code never relies on them there (GetVersion decides).
OPERATIONS = {
    "ADVAPI32.DLL": {
        # Registry
        "RegOpenKeyExA", "RegCreateKeyExA", "RegQueryValueExA", "RegSetValueExA",
        "RegDeleteValueA", "RegDeleteKeyA", "RegCloseKey",
        # Privilege and restart
        "OpenProcessToken", "LookupPrivilegeValueA", "AdjustTokenPrivileges",
    },
    "KERNEL32.DLL": {
        "GetVersion",
        # Folders and files
        "FindFirstFileA", "FindNextFileA", "FindClose", "DeleteFileA", "SetFileAttributesA",
        "MoveFileExA", "RemoveDirectoryA", "GetFileAttributesExA",
        # Well-known paths
        "GetWindowsDirectoryA", "GetSystemDirectoryA", "GetModuleFileNameA",
        # Processes
        "CreateProcessA", "WaitForSingleObject", "CloseHandle",
        # Privilege and restart
        "GetCurrentProcess", "GetLastError",
        # Locale and modules
        "GetUserDefaultLCID", "GetLocaleInfoA", "SetErrorMode", "LoadLibraryA", "FreeLibrary",
        # Text
        "lstrcpyA", "lstrcatA", "lstrlenA",
    },
    "USER32.DLL": {
        "ExitWindowsEx",
        "LoadStringA",
        # Windows and dialogs
        "FindWindowA", "RegisterClassA", "CreateWindowExA", "DefWindowProcA", "DestroyWindow",
        "PostMessageA", "PostQuitMessage", "GetMessageA", "TranslateMessage", "DispatchMessageA",
        "LoadIconA", "LoadCursorA", "SetCursor", "DialogBoxParamA", "EndDialog", "GetDlgItem",
        "SetWindowTextA", "SetDlgItemTextA", "SendDlgItemMessageA", "MessageBoxA",
        # Text
        "wsprintfA", "CharNextA",
    },
    "GDI32.DLL": {
        "GetStockObject",
    },
}

# Operations of the list above that the EXE deliberately does not import.
NOT_IMPORTED = {
    # Language modules are loaded by full path as data only, never run:
    # LoadLibraryExA(path, NULL, LOAD_LIBRARY_AS_DATAFILE) takes its place.
    ("KERNEL32.DLL", "LoadLibraryA"),
}

# What the code needs beyond that list, and why. All exist on Windows 98
# (GetLongPathNameA is new in Windows 98: the EXE does not load on Windows 95).
EXTRAS = {
    "KERNEL32.DLL": {
        # Language modules load as data only, from full paths.
        "LoadLibraryExA",
        # Start-up code without a C runtime: the text behind the own path
        # (compared with the module's own file name), then the exit code.
        "GetCommandLineA", "GetModuleHandleA", "ExitProcess",
        # Deletion at restart on Windows 98: the [rename] section of
        # WININIT.INI, read and rewritten whole, with short (8.3) paths.
        "CreateFileA", "ReadFile", "WriteFile", "GetFileSize", "SetFilePointer",
        "SetEndOfFile", "GetShortPathNameA",
        # Heap blocks for the message texts and for WININIT.INI.
        "GetProcessHeap", "HeapAlloc", "HeapFree",
        # The protected-folder rule: a folder is compared in its full, long
        # form with the Windows, system, profile and shell folders.
        "GetFullPathNameA", "GetLongPathNameA", "GetEnvironmentVariableA",
        # Case-insensitive comparison: the own path on the command line,
        # "." and "..", and the protected folders.
        "lstrcmpiA",
        # The single-run mutex beside the window check.
        "CreateMutexA", "OpenMutexA",
        # A folder that is a link (reparse point) is never entered.
        "GetFileAttributesA",
    },
    "ADVAPI32.DLL": {
        # The protected-folder rule walks the Shell Folders values.
        "RegEnumValueA",
    },
}


def allowed_imports():
    allowed = {(dll, name) for dll, names in OPERATIONS.items() for name in names}
    allowed -= NOT_IMPORTED
    allowed |= {(dll, name) for dll, names in EXTRAS.items() for name in names}
    return allowed


# --- The expected resources ---------------------------------------------------

LANG_EN_US = 0x0409

# The texts themselves come from the resource script, their one source; what
# is fixed here is which ids the table holds.
SCRIPT = rcscript.read()
STRING_IDS = [512, 513, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1033]
STRINGS = {string_id: SCRIPT["strings"][string_id] for string_id in STRING_IDS}
DIALOG_101 = SCRIPT["dialogs"][101]


def _control_text(control_id):
    return next(text for _, _, text, cid, _ in DIALOG_101["controls"] if cid == control_id)


BUTTON, STATIC = 0x80, 0x82
TEXT_STYLE = 0x50020000  # WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT
# (id, class atom, text, style, (x, y, width, height)), in template order.
CONTROLS = [
    (1, BUTTON, _control_text(1), 0x50010001, (250, 7, 50, 14)),
    (2, BUTTON, _control_text(2), 0x50010000, (250, 24, 50, 14)),
    (1005, STATIC, _control_text(1005), TEXT_STYLE, (7, 7, 234, 54)),
    (1000, STATIC, _control_text(1000), TEXT_STYLE, (7, 69, 237, 13)),
    (1001, STATIC, _control_text(1001), TEXT_STYLE, (15, 84, 237, 13)),
    (1002, STATIC, _control_text(1002), TEXT_STYLE, (7, 107, 237, 13)),
    (1003, STATIC, _control_text(1003), TEXT_STYLE, (15, 125, 237, 13)),
    (1004, BUTTON, _control_text(1004), 0x50010003, (15, 139, 237, 13)),
]

# (key, value or None when the text is ours to choose), in block order where
# the order is fixed: the company name first, the legal notice third.
VERSION_STRINGS = {
    "CompanyName": None,
    "FileVersion": "1.00.01",
    "LegalCopyright": None,
    "FileDescription": "Waypoint Keeper Uninstall Program",
    "InternalName": "WKUNINSTALL",
    "OriginalFilename": "WKUNINSTALL.EXE",
}


def _exe():
    return pe.read_pe(EXE_PATH)


def _describe(controls):
    return "\n".join("id %d, class %r, text %r, style 0x%08X, rect %r" % c for c in controls)


class PeHeaderTest(unittest.TestCase):
    """A header that Windows 98 loads as a 32-bit GUI program."""

    @classmethod
    def setUpClass(cls):
        cls.exe = _exe()

    def test_pe32_for_i386(self):
        self.assertEqual(self.exe.magic, 0x10B, "optional header is not PE32")
        self.assertEqual(self.exe.machine, 0x14C, "machine is not i386")
        self.assertFalse(self.exe.characteristics & 0x2000, "the file is a DLL")

    def test_gui_subsystem_that_windows_98_accepts(self):
        self.assertEqual(self.exe.subsystem, 2, "subsystem is not Windows GUI")
        self.assertLessEqual(self.exe.major_subsystem_version, 4,
                             "Windows 98 refuses a subsystem version above 4.x")
        self.assertLessEqual(self.exe.major_os_version, 4)

    def test_no_tls_and_no_other_import_mechanism(self):
        # Windows 9x runs no TLS callbacks for a program; delay-loaded or
        # bound imports would hide DLLs from the import check.
        self.assertEqual(self.exe.directory(pe.DIR_TLS), (0, 0), "TLS directory present")
        self.assertEqual(self.exe.directory(pe.DIR_DELAY_IMPORT), (0, 0),
                         "delay-load imports present")
        self.assertEqual(self.exe.directory(pe.DIR_BOUND_IMPORT), (0, 0),
                         "bound imports present")


class ImportTest(unittest.TestCase):
    """Only the four system DLLs, and exactly the allowed functions."""

    @classmethod
    def setUpClass(cls):
        cls.imports = _exe().imports()

    def test_only_the_four_system_dlls(self):
        dlls = sorted(dll.upper() for dll, _ in self.imports)
        self.assertEqual(dlls, ["ADVAPI32.DLL", "GDI32.DLL", "KERNEL32.DLL", "USER32.DLL"])

    def test_every_import_by_name(self):
        # Ordinals of the system DLLs differ between Windows versions.
        by_ordinal = [(dll, f) for dll, functions in self.imports for f in functions
                      if isinstance(f, int)]
        self.assertEqual(by_ordinal, [])

    def test_functions_are_exactly_the_allowed_ones(self):
        imported = {(dll.upper(), f) for dll, functions in self.imports for f in functions}
        allowed = allowed_imports()
        unexpected = sorted(imported - allowed, key=str)
        missing = sorted(allowed - imported)
        self.assertEqual((unexpected, missing), ([], []),
                         "imported but not allowed: %s; allowed but not imported: %s"
                         % (unexpected, missing))

    def test_no_wide_character_functions(self):
        # The Unicode functions are stubs on Windows 98.
        wide = [f for _, functions in self.imports for f in functions
                if isinstance(f, str) and f.endswith("W")]
        self.assertEqual(wide, [])


class ResourceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.resources = _exe().resources()

    def of_type(self, kind):
        return [r for r in self.resources if r[0] == kind]

    def only(self, kind, name):
        found = self.of_type(kind)
        self.assertEqual([(r[1], r[2]) for r in found], [(name, LANG_EN_US)],
                         "resources of type %d" % kind)
        return found[0][3]


class ResourceLanguageTest(ResourceTest):
    def test_every_resource_in_english_united_states(self):
        others = [(kind, name, hex(lang)) for kind, name, lang, _ in self.resources
                  if lang != LANG_EN_US]
        self.assertEqual(others, [])
        self.assertTrue(self.resources, "the EXE has no resources")


class StringTableTest(ResourceTest):
    def test_exactly_the_uninstallers_texts(self):
        table = pe.string_table(self.resources)
        self.assertEqual(sorted(table), sorted(STRINGS), "string ids")
        for string_id, text in STRINGS.items():
            self.assertEqual(table[string_id], text, "string %d" % string_id)


class DialogTest(ResourceTest):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        dialogs = [r for r in cls.resources if r[0] == pe.RT_DIALOG]
        cls.dialog_ids = [(r[1], r[2]) for r in dialogs]
        cls.dialog = pe.dialog_template(dialogs[0][3]) if dialogs else None

    def test_template_101_is_the_only_dialog(self):
        self.assertEqual(self.dialog_ids, [(101, LANG_EN_US)])

    def test_frame(self):
        d = self.dialog
        # WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT
        self.assertEqual(hex(d["style"]), hex(0x80C800C0), "dialog style")
        self.assertEqual(d["ext_style"], 0)
        self.assertEqual(d["rect"], (0, 0, 307, 183))
        self.assertIsNone(d["menu"], "menu")
        self.assertIsNone(d["class"], "window class")
        self.assertEqual(d["caption"], DIALOG_101["caption"])
        self.assertEqual(d["font"], (8, "MS Sans Serif"))

    def test_controls_in_tab_order(self):
        found = [(c["id"], c["class"], c["text"], c["style"], c["rect"])
                 for c in self.dialog["controls"]]
        self.assertEqual(found, CONTROLS,
                         "\nfound:\n%s\nexpected:\n%s" % (_describe(found), _describe(CONTROLS)))

    def test_controls_have_no_extended_style_or_creation_data(self):
        for c in self.dialog["controls"]:
            self.assertEqual((c["ext_style"], c["extra"]), (0, 0), "control %d" % c["id"])


class IconTest(ResourceTest):
    def test_group_100_holds_one_32x32_16_colour_image(self):
        group = pe.icon_group(self.only(pe.RT_GROUP_ICON, 100))
        self.assertEqual(len(group), 1, "images in icon group 100")
        width, height, colours, planes, bits, size, icon_id = group[0]
        self.assertEqual((width, height, colours, bits), (32, 32, 16, 4))
        self.assertIn(planes, (0, 1))
        image = self.only(pe.RT_ICON, icon_id)
        self.assertEqual(len(image), size, "image size in the group entry")

    def test_image_is_a_4_bit_32x32_bitmap(self):
        group = pe.icon_group(self.only(pe.RT_GROUP_ICON, 100))
        image = self.only(pe.RT_ICON, group[0][6])
        header_size, width, height, planes, bits = pe.struct.unpack_from("<IiiHH", image, 0)
        self.assertEqual(header_size, 40, "BITMAPINFOHEADER")
        # An icon bitmap is twice as high: the colour image, then the mask.
        self.assertEqual((width, height, planes, bits), (32, 64, 1, 4))
        palette, pixels, mask = 16 * 4, 32 * 32 // 2, 32 * 4
        self.assertEqual(len(image), 40 + palette + pixels + mask)


class VersionTest(ResourceTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        versions = [r for r in cls.resources if r[0] == pe.RT_VERSION]
        cls.version_ids = [(r[1], r[2]) for r in versions]
        cls.root = pe.version_node(versions[0][3]) if versions else None

    def child(self, node, key):
        matches = [c for c in node[3] if c[0] == key]
        self.assertEqual(len(matches), 1, "%r in %r" % (key, node[0]))
        return matches[0]

    def test_one_version_block(self):
        self.assertEqual(self.version_ids, [(1, LANG_EN_US)])
        self.assertEqual(self.root[0], "VS_VERSION_INFO")
        self.assertEqual(sorted(c[0] for c in self.root[3]), ["StringFileInfo", "VarFileInfo"])

    def test_fixed_file_info(self):
        fields = pe.struct.unpack("<13I", self.root[2])
        names = ["signature", "structure version", "file version MS", "file version LS",
                 "product version MS", "product version LS", "flags mask", "flags", "OS",
                 "type", "subtype", "date MS", "date LS"]
        expected = [0xFEEF04BD, 0x00010000, 0x00010000, 0x00010000, 0x00010000, 0x00010000,
                    0, 0, 0x00010004, 1, 0, 0, 0]
        self.assertEqual(dict(zip(names, fields)), dict(zip(names, expected)))

    def test_string_block(self):
        string_file_info = self.child(self.root, "StringFileInfo")
        self.assertEqual([t[0] for t in string_file_info[3]], ["040904E4"])
        entries = string_file_info[3][0][3]
        keys = [e[0] for e in entries]
        self.assertEqual(sorted(keys), sorted(VERSION_STRINGS), "string names")
        self.assertEqual(keys[0], "CompanyName")
        self.assertEqual(keys[2], "LegalCopyright")
        for key, value_type, value, _ in entries:
            text = value.decode("utf-16-le")
            self.assertEqual(value_type, 1, "%s is not a text value" % key)
            self.assertTrue(text.endswith("\0"), "%s has no terminating zero" % key)
            text = text[:-1]
            self.assertNotIn("\0", text, key)
            if VERSION_STRINGS[key] is None:
                self.assertTrue(text, "%s is empty" % key)
            else:
                self.assertEqual(text, VERSION_STRINGS[key], key)

    def test_translation(self):
        var = self.child(self.child(self.root, "VarFileInfo"), "Translation")
        self.assertEqual(var[2], pe.struct.pack("<HH", 0x0409, 1252))


def main(argv):
    global EXE_PATH
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    EXE_PATH = argv[1]
    if not os.path.isfile(EXE_PATH):
        sys.stderr.write("no such file: %s\n" % EXE_PATH)
        return 1
    program = unittest.main(argv=[argv[0]] + argv[2:], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
