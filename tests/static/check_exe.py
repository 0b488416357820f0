#!/usr/bin/env python3
"""Static checks of the built WKUNINSTALL.EXE, read back from the file.

    check_exe.py <path of WKUNINSTALL.EXE> [test class or test name ...]

The header must be one that Windows 98 loads, with the protections a
binary-analysis rule set checks (relocations and DYNAMIC_BASE, NX_COMPAT,
NO_SEH with no exception handler in the code, TERMINAL_SERVER_AWARE, the
stack protector's guard; read with the link map beside the EXE and the
mingw-w64 objdump), and the same bytes from the same sources (no time stamp,
the checksum of the file, no build folder); the imports must be exactly the
Win32 operations the uninstaller is allowed, each one that Windows 98 has;
and the resources (version block, string table, dialog template 101, icon
100, application manifest 1) must be exactly the ones the users and the
shell see.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree
import xml.parsers.expat

# No __pycache__ in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe  # noqa: E402
import rcscript  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE_DIR, "cmake"))
import pe_checksum  # noqa: E402

EXE_PATH = None
OBJDUMP = "i686-w64-mingw32-objdump"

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
        # Each folder is held open (CreateFileA) while the uninstaller works
        # inside it, and what is held is checked to be no link through the
        # handle too: on Windows the handle of a junction shows its reparse
        # bit. Exists on Windows 98, where folders are never opened.
        "GetFileInformationByHandle",
        # What only some systems have is found at run time, by name, so that
        # Windows 98 still loads the EXE: SetProcessMitigationPolicy (the
        # redirection-trust guard, Windows 10 22H2 and later), the counters
        # that seed the stack protector's guard, and TerminateProcess, which
        # ends the process at once when a guard is found overwritten.
        "GetProcAddress",
        # The log of every run: its file in the temporary folder, named by
        # the local time; the code page in its header; each program's exit
        # code. All four are in Windows 95 already.
        "GetTempPathA", "GetLocalTime", "GetACP", "GetExitCodeProcess",
        # The clock of the log's milliseconds and of the progress window,
        # which appears after a second of work and pumps the messages at
        # most every 50 ms.
        "GetTickCount",
    },
    "USER32.DLL": {
        # The log's one formatter of a line.
        "wvsprintfA",
        # The progress window: a modeless dialog shown without activation,
        # its bar drawn in the system's colours, and the messages of the
        # thread dispatched while the uninstall works.
        "CreateDialogParamA", "ShowWindow", "InvalidateRect", "FillRect", "PeekMessageA",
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
STRING_IDS = [512, 513, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1033,
              # the progress window's step lines and its count
              1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047]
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


# The application manifest's namespaces, and the ids of the Windows versions
# it declares support for (learn.microsoft.com, "Application manifests").
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V2 = "urn:schemas-microsoft-com:asm.v2"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY_V1 = "urn:schemas-microsoft-com:compatibility.v1"
WINDOWS_SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WINDOWS_SETTINGS_2019 = "http://schemas.microsoft.com/SMI/2019/WindowsSettings"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
RT_MANIFEST = 24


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


# --- The hardened header ----------------------------------------------------

IMAGE_FILE_RELOCS_STRIPPED = 0x0001
DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100
NO_SEH = 0x0400
TERMINAL_SERVER_AWARE = 0x8000
IMAGE_REL_BASED_HIGHLOW = 3

# Imports through which a program registers or runs exception handlers.
EXCEPTION_HANDLING_IMPORTS = {
    "RtlUnwind", "RtlUnwindEx", "RtlAddFunctionTable", "RtlCaptureContext",
    "SetUnhandledExceptionFilter", "AddVectoredExceptionHandler",
    "AddVectoredContinueHandler", "RaiseException", "_except_handler2", "_except_handler3",
    "_except_handler4", "_except_handler4_common", "__C_specific_handler",
    "__CxxFrameHandler", "__CxxFrameHandler3", "_XcptFilter",
}


def _link_map_symbols():
    """{symbol: address} of the link map that the build writes beside the EXE."""
    map_path = os.path.splitext(EXE_PATH)[0] + ".map"
    symbols = {}
    with open(map_path, encoding="latin-1") as f:
        for line in f:
            m = re.match(r"\s+0x([0-9a-f]+)\s+(\S+)( = .*)?$", line)
            if m:
                symbols[m.group(2)] = int(m.group(1), 16)
    return symbols


def _disassemble_code(exe, symbols):
    """[(address, instruction bytes, text), ...] of the code alone, without the
    read-only data that shares the .text section."""
    start = exe.image_base + [s for s in exe.sections if s[0] == ".text"][0][1]
    end = symbols["__wk_code_end__"]
    out = subprocess.run([OBJDUMP, "-d", "--insn-width=16", "--start-address=0x%x" % start,
                          "--stop-address=0x%x" % end, EXE_PATH],
                         check=True, capture_output=True, text=True).stdout
    code = []
    for line in out.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(.*)$", line)
        if m:
            code.append((int(m.group(1), 16), bytes.fromhex(m.group(2)), m.group(3)))
    return code


class HardeningTest(unittest.TestCase):
    """The protections a binary-analysis rule set checks first, read from the file."""

    @classmethod
    def setUpClass(cls):
        cls.exe = _exe()
        cls.symbols = _link_map_symbols()
        cls.code = _disassemble_code(cls.exe, cls.symbols)

    def test_dynamic_base_with_a_relocation_section(self):
        self.assertTrue(self.exe.dll_characteristics & DYNAMIC_BASE, "DYNAMIC_BASE is not set")
        self.assertFalse(self.exe.characteristics & IMAGE_FILE_RELOCS_STRIPPED,
                         "the file says its relocations are stripped")
        rva, size = self.exe.directory(pe.DIR_BASERELOC)
        self.assertNotEqual((rva, size), (0, 0), "no base relocation directory")
        self.assertEqual(self.exe.section_of(rva), ".reloc")
        kinds = {kind for _, kind in self.exe.relocations()}
        self.assertEqual(kinds, {IMAGE_REL_BASED_HIGHLOW}, "relocation types")

    def test_relocations_cover_every_absolute_address_in_the_code(self):
        # An instruction whose bytes hold an address inside the image must be
        # fixed up when the loader moves the image; a relative jump or call
        # holds no such address.
        relocated = {rva for rva, _ in self.exe.relocations()}
        low, high = self.exe.image_base, self.exe.image_base + self.exe.image_size
        missing, absolute = [], 0
        for address, raw, text in self.code:
            for value in re.findall(r"0x([0-9a-f]+)", text):
                value = int(value, 16)
                at = raw.find(struct.pack("<I", value)) if low <= value < high else -1
                if at < 0:
                    continue
                absolute += 1
                if address - self.exe.image_base + at not in relocated:
                    missing.append("0x%x: %s" % (address, text))
        self.assertGreater(absolute, 100, "the disassembly found hardly any absolute address")
        self.assertEqual(missing, [], "absolute addresses without a relocation")

    def test_relocations_cover_the_address_tables_in_the_data(self):
        # Tables of addresses (a switch's jump table, a list of texts) lie in
        # the read-only data behind the code and in .data. An aligned value
        # that points into the image is taken for an address; text could
        # look like one only by ending in "@" and a zero at a four-byte
        # boundary, which no text of ours does.
        relocated = {rva for rva, _ in self.exe.relocations()}
        low, high = self.exe.image_base, self.exe.image_base + self.exe.image_size
        code_end = self.symbols["__wk_code_end__"] - self.exe.image_base
        missing = []
        for name, address, size, _, raw_size in self.exe.sections:
            if name not in (".text", ".data"):
                continue
            start = (max(address, code_end if name == ".text" else address) + 3) & ~3
            for rva in range(start, address + min(size, raw_size) - 3, 4):
                (value,) = struct.unpack_from("<I", self.exe.data, self.exe.offset_of(rva))
                if low <= value < high and rva not in relocated:
                    missing.append("%s+0x%x: 0x%x" % (name, rva - address, value))
        self.assertEqual(missing, [], "addresses in the data without a relocation")

    def test_every_relocation_names_an_address_inside_the_image(self):
        # A relocation on anything else would change it when the image moves.
        low, high = self.exe.image_base, self.exe.image_base + self.exe.image_size
        wrong = []
        for rva, _ in self.exe.relocations():
            (value,) = struct.unpack_from("<I", self.exe.data, self.exe.offset_of(rva))
            if not low <= value < high:
                wrong.append("0x%x: 0x%x" % (rva, value))
        self.assertEqual(wrong, [])

    def test_no_instruction_newer_than_the_486(self):
        # Windows 98 runs on a 486: an instruction of a later processor (the
        # Pentium Pro's conditional moves, the Pentium's time-stamp counter,
        # MMX or SSE) would end the program there with an illegal operation.
        later = re.compile(r"^(f?cmov\w*|fu?comip?|rdtsc|rdpmc|cpuid|sysenter|sysexit|ud2)\b"
                           r"|%x?mm\d")
        found = ["0x%x: %s" % (address, text) for address, _, text in self.code
                 if later.search(text)]
        self.assertEqual(found, [], "instructions that a 486 lacks")

    def test_nx_compatible(self):
        self.assertTrue(self.exe.dll_characteristics & NX_COMPAT, "NX_COMPAT is not set")

    def test_terminal_server_aware(self):
        self.assertTrue(self.exe.dll_characteristics & TERMINAL_SERVER_AWARE,
                        "TERMINAL_SERVER_AWARE is not set")

    def test_no_seh_and_no_exception_handler_anywhere(self):
        self.assertTrue(self.exe.dll_characteristics & NO_SEH, "NO_SEH is not set")
        # NO_SEH is a promise: no handler is ever registered. On i386 a
        # handler frame is linked into the chain at %fs:0, so no instruction
        # of the code may touch the %fs segment at all...
        through_fs = ["0x%x: %s" % (a, t) for a, _, t in self.code if "%fs" in t]
        self.assertEqual(through_fs, [], "instructions that use the %fs segment")
        # ...no import may run or register handlers, and there is no load
        # configuration (whose SafeSEH table would list handlers).
        imported = {f for _, functions in self.exe.imports() for f in functions}
        self.assertEqual(imported & EXCEPTION_HANDLING_IMPORTS, set())
        self.assertEqual(self.exe.directory(pe.DIR_LOAD_CONFIG), (0, 0))
        self.assertEqual(self.exe.directory(pe.DIR_EXCEPTION), (0, 0))

    def test_stack_protector_guard(self):
        guard = self.symbols["__stack_chk_guard"]
        fail = self.symbols["__stack_chk_fail"]
        seed = self.symbols["WkSeedStackGuard"]
        # The guard is a variable the program writes, not a constant.
        section = self.exe.section_of(guard - self.exe.image_base)
        self.assertIn(section, (".data", ".bss"), "the guard is not in writable data")
        guard_operand = "0x%x" % guard
        reads = [a for a, _, t in self.code if guard_operand in t and not t.startswith("mov    %")]
        writes = [a for a, _, t in self.code
                  if t.startswith("mov    %") and t.endswith("," + guard_operand)]
        calls_to_fail = [a for a, _, t in self.code
                         if t.startswith("call") and t.endswith("0x%x" % fail)]
        # Functions with buffers on the stack read the guard twice (on the way
        # in and on the way out) and call the failure routine on a mismatch.
        self.assertGreater(len(reads), 20, "few functions read the guard")
        self.assertGreater(len(calls_to_fail), 10, "few functions check the guard")
        # It is written once, by the seed...
        seed_end = min(a for a in (fail, self.symbols["__wk_code_end__"]) if a > seed)
        self.assertEqual(len(writes), 1, "the guard is written more than once")
        self.assertTrue(seed <= writes[0] < seed_end, "the guard is written outside the seed")
        # ...which the entry point calls before anything else.
        entry = self.exe.image_base + self.exe.entry_point
        first_call = next(t for a, _, t in self.code if a >= entry and t.startswith("call"))
        self.assertTrue(first_call.endswith("0x%x" % seed), "the entry point first calls " +
                        first_call)

    def test_stack_guard_failure_ends_the_process_with_the_overrun_status(self):
        fail = self.symbols["__stack_chk_fail"]
        body = [t for a, _, t in self.code if a >= fail][:40]
        self.assertTrue(any(t.startswith("push   $0xc0000409") for t in body),
                        "no STATUS_STACK_BUFFER_OVERRUN in the failure routine")
        self.assertFalse(any(t.startswith("ret") for t in body[:body.index(next(
            t for t in body if t.startswith("push   $0xc0000409")))]),
            "the failure routine can return before it ends the process")


class ReproducibleTest(unittest.TestCase):
    """The bytes depend on the sources alone: not on the time, not on the folder."""

    @classmethod
    def setUpClass(cls):
        cls.exe = _exe()

    def test_no_time_stamp(self):
        self.assertEqual(self.exe.time_stamp, 0, "the header holds a link time")

    def test_checksum_computed_from_the_file(self):
        self.assertNotEqual(self.exe.checksum, 0, "no checksum")
        self.assertEqual(self.exe.checksum, pe_checksum.pe_checksum(self.exe.data))

    def test_no_build_folder_inside(self):
        folders = {SOURCE_DIR, os.path.dirname(os.path.abspath(EXE_PATH))}
        for folder in folders:
            for encoding in ("latin-1", "utf-16-le"):
                self.assertNotIn(folder.encode(encoding), self.exe.data, folder)
        # Nor a name of the compiler's temporary files.
        self.assertIsNone(re.search(rb"/tmp/|ltrans", self.exe.data))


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

    def test_templates_101_and_the_progress_window_102(self):
        self.assertEqual(self.dialog_ids, [(101, LANG_EN_US), (102, LANG_EN_US)])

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


class ProgressDialogTest(ResourceTest):
    """Template 102, the progress window: no close box (no WS_SYSMENU), no
    button at all, centred on template 101 (both are placed from the owner's
    client area), and its texts are real static controls."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        found = [r for r in cls.resources if r[0] == pe.RT_DIALOG and r[1] == 102]
        cls.dialog = pe.dialog_template(found[0][3]) if found else None

    def test_frame_without_close_box(self):
        d = self.dialog
        self.assertIsNotNone(d, "no template 102")
        # WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, not WS_VISIBLE
        self.assertEqual(hex(d["style"]), hex(0x80C000C0), "dialog style")
        self.assertEqual(d["ext_style"], 0)
        self.assertEqual(d["caption"], DIALOG_101["caption"], "the confirmation's caption")
        self.assertEqual(d["font"], (8, "MS Sans Serif"))

    def test_centred_on_the_confirmation_dialog(self):
        x, y, width, height = self.dialog["rect"]
        self.assertLessEqual(abs(2 * x + width - 307), 1)
        self.assertLessEqual(abs(2 * y + height - 183), 1)

    def test_step_line_bar_and_count(self):
        # The bar is a CONTROL statement, which the resource compiler writes
        # with its class by name; the dialog manager takes the name "Static"
        # (in any case) for the same class as the atom 0x82.
        found = [(c["id"], STATIC if str(c["class"]).upper() == "STATIC" else c["class"],
                  c["style"]) for c in self.dialog["controls"]]
        # SS_OWNERDRAW | SS_SUNKEN for the bar; no button of any kind.
        self.assertEqual(found, [(1100, STATIC, TEXT_STYLE), (1102, STATIC, 0x5000100D),
                                 (1101, STATIC, TEXT_STYLE)])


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


def _q(namespace, tag):
    return "{%s}%s" % (namespace, tag)


class ManifestTest(ResourceTest):
    """The application manifest 1, parsed as Windows parses it: one element
    tree, every element in the namespace the loader knows it by."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        manifests = [r for r in cls.resources if r[0] == RT_MANIFEST]
        cls.ids = [(r[1], r[2]) for r in manifests]
        cls.data = manifests[0][3] if manifests else b""

    def setUp(self):
        self.assertEqual(self.ids, [(1, LANG_EN_US)], "manifest resources (id, language)")
        self.root = ElementTree.fromstring(self.data)

    def test_utf8_with_its_declaration_and_no_bom(self):
        self.assertTrue(self.data.startswith(b'<?xml version="1.0" encoding="UTF-8"'),
                        self.data[:60])
        self.data.decode("utf-8")

    def test_assembly_root(self):
        self.assertEqual(self.root.tag, _q(ASM_V1, "assembly"))
        self.assertEqual(self.root.attrib, {"manifestVersion": "1.0"})

    def test_children_of_the_assembly(self):
        self.assertEqual([child.tag for child in self.root], [
            _q(ASM_V1, "assemblyIdentity"), _q(ASM_V1, "description"),
            _q(ASM_V2, "trustInfo"), _q(COMPATIBILITY_V1, "compatibility"),
            _q(ASM_V3, "application")])

    def test_assembly_identity(self):
        identity = self.root.find(_q(ASM_V1, "assemblyIdentity"))
        self.assertEqual(identity.attrib, {
            "type": "win32", "name": "Kestrova.WaypointKeeper.Uninstall",
            "version": "1.0.1.0", "processorArchitecture": "x86"})

    def test_requires_administrator_in_the_form_windows_xp_loads(self):
        path = "/".join(_q(ASM_V2, tag) for tag in (
            "trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel"))
        levels = self.root.findall(path)
        self.assertEqual([level.attrib for level in levels],
                         [{"level": "requireAdministrator", "uiAccess": "false"}])
        trust = self.root.find(_q(ASM_V2, "trustInfo"))
        self.assertEqual([element.tag for element in trust.iter()], [
            _q(ASM_V2, tag) for tag in (
                "trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel")])

    def test_supported_windows_versions(self):
        application = self.root.find(
            _q(COMPATIBILITY_V1, "compatibility") + "/" + _q(COMPATIBILITY_V1, "application"))
        self.assertIsNotNone(application, "compatibility/application")
        self.assertEqual([child.tag for child in application],
                         [_q(COMPATIBILITY_V1, "supportedOS")] * len(SUPPORTED_OS))
        ids = [child.attrib for child in application]
        self.assertEqual(sorted(i["Id"] for i in ids), sorted(SUPPORTED_OS))
        self.assertTrue(all(list(i) == ["Id"] for i in ids), ids)

    # The legacy code page test build (never shipped) has the same manifest
    # without the one element that asks for UTF-8.
    LEGACY_CODE_PAGE = False

    def windows_settings(self):
        settings = self.root.find(_q(ASM_V3, "application") + "/" + _q(ASM_V3, "windowsSettings"))
        self.assertIsNotNone(settings, "application/windowsSettings")
        return [(child.tag, child.text, child.attrib) for child in settings]

    def test_system_dpi_awareness(self):
        self.assertIn((_q(WINDOWS_SETTINGS_2005, "dpiAware"), "true", {}), self.windows_settings())

    def test_utf8_as_the_active_code_page(self):
        # Windows 10 version 1903 and later read it from the 2019 namespace
        # only; the value is case-sensitive.
        utf8 = [(_q(WINDOWS_SETTINGS_2019, "activeCodePage"), "UTF-8", {})]
        expected = [(_q(WINDOWS_SETTINGS_2005, "dpiAware"), "true", {})]
        if not self.LEGACY_CODE_PAGE:
            expected += utf8
        self.assertEqual(self.windows_settings(), expected)

    def test_no_tag_declares_a_namespace_twice(self):
        # The loader of Windows XP SP2 fails on a tag that declares one
        # namespace twice (a default and a prefixed declaration of it).
        repeated = []

        def start(name, attributes):
            uris = [value for key, value in attributes.items()
                    if key == "xmlns" or key.startswith("xmlns:")]
            if len(uris) != len(set(uris)):
                repeated.append(name)

        parser = xml.parsers.expat.ParserCreate()
        parser.StartElementHandler = start
        parser.Parse(self.data, True)
        self.assertEqual(repeated, [])

    def test_every_element_in_a_known_namespace(self):
        known = {ASM_V1, ASM_V2, ASM_V3, COMPATIBILITY_V1, WINDOWS_SETTINGS_2005,
                 WINDOWS_SETTINGS_2019}
        strays = [element.tag for element in self.root.iter()
                  if element.tag[1:].split("}")[0] not in known]
        self.assertEqual(strays, [])


def main(argv):
    global EXE_PATH
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    EXE_PATH = argv[1]
    if "--legacy-code-page" in argv:
        argv = [a for a in argv if a != "--legacy-code-page"]
        ManifestTest.LEGACY_CODE_PAGE = True
    if not os.path.isfile(EXE_PATH):
        sys.stderr.write("no such file: %s\n" % EXE_PATH)
        return 1
    program = unittest.main(argv=[argv[0]] + argv[2:], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
