#!/usr/bin/env python3
"""The size of WKUNINSTALL.EXE by feature: the shipped EXE against builds
that leave one protection out each, so that every byte over 16,384 is
accounted for.

    size.py --source <source folder> --build <folder for the variants>
            --exe <the shipped EXE> --out <size.json> [--jobs N]

Each variant is its own build tree of the Windows build (only the EXE is
built), configured with WK_LEAVE_OUT (cmake/win32.cmake), which swaps the
file of each feature left out for its stand-in in bench/stubs/
(WK_STAND_INS, cmake/sources.cmake):
  relocations      no relocation section and no DYNAMIC_BASE
  stack-protector  no stack protector, no guard, no seed
  folder-hold      files/hold_to_empty.cpp: folders are not held open while the
                   removal works inside them
  folder-judge     files/judge.cpp: the program and data folders are taken
                   by their recorded text, not judged by where their links
                   lead, and their paths are not held
  log              app/run_log.cpp: no log of the run in the temporary folder
  progress         ui/progress_window.cpp: no progress window, no pump, none
                   of its texts
  utf8             the legacy manifest, without the UTF-8 code page (the
                   code that walks UTF-8 by characters stays: it is in "the
                   rest")
  all              all of them together
A feature's cost is the shipped size less the size without it; "the rest" is
what is left over 16,384 bytes (other growth, and the alignment steps of 512
bytes in which the file grows, so the costs do not simply add up).
"""
import argparse
import json
import os
import subprocess
import sys

VARIANTS = {
    "relocations": "relocations",
    "stack-protector": "stack-protector",
    "folder-hold": "folder-hold",
    "folder-judge": "folder-judge",
    "log": "log",
    "progress": "progress",
    "utf8": "utf8",
    "all": "relocations;stack-protector;folder-hold;folder-judge;log;progress;utf8",
}
BASELINE = 16384  # the EXE before these protections
NSIS_UNINSTALLER = 88913  # the NSIS uninstaller we measure against


def build_variant(source, folder, leave_out, jobs):
    if not os.path.isfile(os.path.join(folder, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", source, "-B", folder,
                        "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(source, "cmake/mingw-i686.cmake"),
                        "-DCMAKE_BUILD_TYPE=MinSizeRel", "-DWK_LEAVE_OUT=" + leave_out],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", folder, "--target", "wkuninstall", "-j", str(jobs)],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.getsize(os.path.join(folder, "WKUNINSTALL.EXE"))


def accounting(shipped, without):
    costs = {name: shipped - without[name] for name in ("relocations", "stack-protector",
                                                         "folder-hold", "folder-judge", "log",
                                                         "progress", "utf8")}
    costs["the rest"] = shipped - BASELINE - sum(costs.values())
    return costs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    shipped = os.path.getsize(args.exe)
    without = {name: build_variant(args.source, os.path.join(args.build, name), leave_out,
                                   args.jobs)
               for name, leave_out in VARIANTS.items()}
    result = {"shipped": shipped, "without": without, "baseline": BASELINE,
              "nsis": NSIS_UNINSTALLER, "costs": accounting(shipped, without)}
    with open(args.out, "w") as f:
        json.dump(result, f, indent=2)
    json.dump(result, sys.stdout, indent=2)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
