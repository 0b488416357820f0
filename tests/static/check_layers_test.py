#!/usr/bin/env python3
"""The layer check itself, on small scratch trees: it must fail, naming the
file and the line, on every kind of include the layers forbid, and pass a
tree whose includes all point down."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

TABLE = """# Layers

<!-- layers: read by the check -->
| folder | holds | may call |
|---|---|---|
| `top/` | the entry | `middle/` `left/` `leaf/` |
| `middle/` | the procedure | `left/` `leaf/` |
| `left/` | one side | `leaf/` |
| `right/` | the other side | `left/` `leaf/` |
| `leaf/` | helpers | `platform/` |
| `platform/` | the gate | the operating system |
"""

SOURCES = "set(WK_LOGIC_SOURCES\n    top/main.cpp\n    middle/work.cpp\n    leaf/help.cpp)\n"


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.make_tree()

    def make_tree(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = self.scratch.name
        self.write("docs/architecture.md", TABLE)
        self.write("cmake/sources.cmake", SOURCES)
        self.write("top/main.cpp", '#include "top/main.h"\n#include "middle/work.h"\n')
        self.write("middle/work.cpp", '#include "left/side.h"\n#include "leaf/help.h"\n')
        self.write("right/other.cpp", '#include "left/side.h"\n')
        self.write("leaf/help.h", '#pragma once\n#include "platform/gate.h"\n')
        self.write("platform/gate.h", "#pragma once\n#include <windows.h>\n")

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def run_check(self):
        result = subprocess.run([sys.executable, CHECK, self.root], capture_output=True,
                                text=True, timeout=30)
        return result.returncode, result.stdout

    def test_a_tree_whose_includes_point_down_passes(self):
        code, output = self.run_check()
        self.assertEqual((code, output), (0, ""))

    def test_a_forbidden_include_is_named_by_file_and_line(self):
        cases = [
            ("upward", "middle/work.cpp", '#include "leaf/help.h"\n#include "top/main.h"\n',
             'middle/work.cpp:2: middle/ may not include "top/main.h"'),
            ("sideways", "left/side.h", '#pragma once\n\n#include "right/other.h"\n',
             'left/side.h:3: left/ may not include "right/other.h"'),
            ("skipping the leaf's row", "leaf/help.cpp", '#include "middle/work.h"\n',
             'leaf/help.cpp:1: leaf/ may not include "middle/work.h"'),
            ("a system header", "middle/more.cpp", "#include <windows.h>\n",
             "middle/more.cpp:1: system header <windows.h> outside platform/"),
            ("no folder named", "top/other.cpp", '#include "work.h"\n',
             'top/other.cpp:1: "work.h" does not name its folder'),
            ("a folder without a row", "top/other.cpp", '#include "tests/support.h"\n',
             'top/other.cpp:1: top/ may not include "tests/support.h"'),
            ("spaces in the directive", "leaf/help.cpp", '  #  include "top/main.h"\n',
             'leaf/help.cpp:1: leaf/ may not include "top/main.h"'),
        ]
        for name, path, text, expected in cases:
            with self.subTest(name):
                self.scratch.cleanup()
                self.make_tree()
                self.write(path, text)
                code, output = self.run_check()
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)

    def test_a_listed_source_outside_every_row_fails(self):
        self.write("cmake/sources.cmake", SOURCES.replace("leaf/help.cpp", "extra/new.cpp"))
        code, output = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("extra/new.cpp lies in no folder of the layer table", output)

    def test_a_stand_in_is_held_to_the_row_of_the_file_it_replaces(self):
        self.write("cmake/sources.cmake",
                   SOURCES + 'set(WK_STAND_INS\n    "quick leaf/help.cpp bench/stubs/help.cpp")\n')
        self.write("bench/stubs/help.cpp", '#include "leaf/help.h"\n')
        self.assertEqual(self.run_check(), (0, ""))
        self.write("bench/stubs/help.cpp", '#include "leaf/help.h"\n#include "middle/work.h"\n')
        code, output = self.run_check()
        self.assertEqual(code, 1, output)
        self.assertIn('bench/stubs/help.cpp:2: leaf/ may not include "middle/work.h"', output)

    def test_a_table_that_names_an_unknown_folder_fails(self):
        self.write("docs/architecture.md", TABLE.replace("`left/` `leaf/` |\n| `leaf/`",
                                                         "`left/` `nowhere/` |\n| `leaf/`"))
        code, output = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("right/ may call nowhere, which has no row", output)

    def test_a_missing_table_fails(self):
        self.write("docs/architecture.md", "# Layers\n\nNo table here.\n")
        code, output = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("no layer table", output)


if __name__ == "__main__":
    unittest.main()
