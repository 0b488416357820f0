#!/usr/bin/env python3
"""Static checks of the product's stand-ins that the Wine scenarios rely on.

    check_fixtures.py <fixture folder of the Windows build> [test name ...]

A scenario that shows a fallback rule proves nothing when the module it uses
does not lack what the rule is about, or when the "planted" library has no
code to run; so those properties are read back from the built files.
"""

import os
import sys
import unittest

# No __pycache__ in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe  # noqa: E402
from check_exe import STRINGS  # noqa: E402

FIXTURE_DIR = None

# The ids the uninstaller loads from a language module.
LOADED_IDS = {1024, 1025, 1026, 1027, 1028, 1029, 1033}
# The room each text has where it is shown, less the terminating zero: the
# caption of the restart question, the dialog's controls, the message texts.
ROOM = {1024: 63, 1025: 255, 1026: 255, 1027: 255, 1028: 255, 1029: 511, 1033: 511}


def _read(name):
    return pe.read_pe(os.path.join(FIXTURE_DIR, name))


def _strings(name):
    return pe.string_table(_read(name).resources())


class LanguageModuleTest(unittest.TestCase):
    def test_modules_hold_strings_only(self):
        # No code to run: no entry point and no imports.
        for name in ("ENUWK32.dll", "DEUWK32.dll", "PARTWK32.dll"):
            module = _read(name)
            self.assertEqual(module.entry_point, 0, name)
            self.assertEqual(module.imports(), [], name)
            kinds = {r[0] for r in module.resources()}
            self.assertEqual(kinds, {pe.RT_STRING}, name)

    def test_english_module_has_the_executables_texts(self):
        self.assertEqual(_strings("ENUWK32.dll"), STRINGS)

    def test_german_module_has_every_loaded_id_in_german(self):
        table = _strings("DEUWK32.dll")
        self.assertLessEqual(LOADED_IDS, set(table))
        for string_id in LOADED_IDS:
            self.assertNotEqual(table[string_id], STRINGS[string_id], "string %d" % string_id)
            self.assertLessEqual(len(table[string_id]), ROOM[string_id], "string %d" % string_id)
            table[string_id].encode("cp1252")  # shown through the ANSI code page
        self.assertEqual(table[1033].count("%"), 1)
        self.assertIn("%s", table[1033])

    def test_partial_module_lacks_exactly_1024_1026_1029(self):
        table = _strings("PARTWK32.dll")
        self.assertEqual(LOADED_IDS - set(table), {1024, 1026, 1029})
        for string_id, text in table.items():
            self.assertTrue(text.startswith("[partial]"), "string %d" % string_id)


class PlantedLibraryTest(unittest.TestCase):
    def test_has_code_that_runs_when_loaded(self):
        planted = _read("PLANTWK32.dll")
        self.assertNotEqual(planted.entry_point, 0)

    def test_carries_every_loaded_id_marked_planted(self):
        table = _strings("PLANTWK32.dll")
        self.assertLessEqual(LOADED_IDS, set(table))
        for string_id, text in table.items():
            self.assertTrue(text.startswith("PLANTED"), "string %d" % string_id)


class HookLibraryTest(unittest.TestCase):
    def test_exports_the_com_server_entry_points_undecorated(self):
        exports = set(_read("WKHOOK.DLL").exports())
        self.assertEqual(exports, {"DllRegisterServer", "DllUnregisterServer",
                                   "DllGetClassObject", "DllCanUnloadNow"})


def main(argv):
    global FIXTURE_DIR
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    FIXTURE_DIR = argv[1]
    if not os.path.isdir(FIXTURE_DIR):
        sys.stderr.write("no such folder: %s\n" % FIXTURE_DIR)
        return 1
    program = unittest.main(argv=[argv[0]] + argv[2:], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
