#!/usr/bin/env python3
"""The evidence behind the removal figures: tools/bench.sh --analyse.

Runs inside the bench prefix's session (one CPU, like the benchmark) and
writes analysis.md and analysis.json into the --logs folder:

 1. WKBPROBE.EXE on the deepest file of a 2,000-file and of a 100,000-file
    tree: what one server request, one path conversion, one open, one
    create + delete and one listing cost, with the session on one CPU, and
    unpinned on the small tree;
 2. the Win32 and ntdll calls per file of WKBREMOVE.EXE (the uninstaller's
    removal code), WKBFLOOR.EXE and cmd's rmdir /s /q, counted from
    WINEDEBUG=+relay on a small tree, between the program's own clock
    readings where it has them;
 3. the wineserver's system calls per file while WKBREMOVE.EXE and
    WKBFLOOR.EXE remove a tree (strace -c -f of the wineserver);
 4. the cost of realpath() of such a file's Linux path, which the wineserver
    computes for every file it opens;
 5. the CPU time per file of WKBREMOVE.EXE and WKBFLOOR.EXE and of the
    wineserver while they run, at 2,000, 20,000 and 100,000 files (perf
    stat), which is steadier than the wall time on a shared machine.
"""
import argparse
import collections
import ctypes
import json
import os
import re
import signal
import subprocess
import sys
import time

import gentree
import run

SMALL = 200
FILE_CALLS = ("kernel32.FindFirstFileA", "kernel32.FindFirstFileW", "kernel32.FindNextFileA",
              "kernel32.FindNextFileW", "kernel32.GetFileAttributesA", "kernel32.GetFileAttributesW",
              "kernel32.SetFileAttributesA", "kernel32.SetFileAttributesW", "kernel32.DeleteFileA",
              "kernel32.DeleteFileW", "kernel32.RemoveDirectoryA", "kernel32.RemoveDirectoryW",
              "shell32.SHFileOperationW", "ntdll.NtCreateFile", "ntdll.NtOpenFile",
              "ntdll.NtQueryDirectoryFile", "ntdll.NtQueryAttributesFile",
              "ntdll.NtSetInformationFile", "ntdll.NtClose")
MEDIUM = 2000
LARGE = 100000


class Analysis:
    def __init__(self, args):
        self.args = args
        self.bench = run.Runner(args)
        self.data = {}

    def tree(self, size, listing=False):
        return self.bench.make_tree("ram", size, listing)

    def deepest_file(self, size):
        entries = []
        gentree.generate(self.bench.locations["ram"][0], size, entries)
        relative = max((r for k, r in entries if k == "f"), key=lambda r: r.count("/"))
        return "R:\\DATA\\" + relative.replace("/", "\\"), relative

    # 1. single calls ------------------------------------------------------

    def probe_median(self, windows, count, pinned, repeats=3):
        """The median of each figure over `repeats` runs of the probe."""
        runs = [self.probe_once(windows, count, pinned) for _ in range(repeats)]
        return {key: sorted(r[key] for r in runs)[repeats // 2] for key in runs[0]}

    def probe_once(self, windows, count, pinned):
        if not pinned:
            self.bench.set_server_cpus(self.bench.all_cpus)
        try:
            _, _, _, lines = self.bench.run_timed(
                ["wine", "W:\\bin\\WKBPROBE.EXE", windows, str(count)], pinned)
        finally:
            if not pinned:
                self.bench.set_server_cpus(self.bench.bench_cpus)
        return {k: float(v) for k, v in run.parse_pairs("\n".join(l for _, l in lines)).items()}

    def probe(self):
        """The same calls on the deepest file of a small and of a large tree,
        with the session on one CPU, and unpinned on the small one."""
        link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "r:")
        self.data["probe"] = {}
        for size, label in ((MEDIUM, "small"), (LARGE, "large")):
            windows, relative = self.deepest_file(size)
            entry = {"file": windows, "size": size,
                     "pinned": self.probe_median(windows, 3000, True),
                     "realpath": self.realpath_cost(os.path.join(link, "DATA", relative), link)}
            if size == MEDIUM:
                entry["unpinned"] = self.probe_median(windows, 1000, False)
            self.data["probe"][label] = entry

    def realpath_cost(self, unix, link):
        libc = ctypes.CDLL(None)
        libc.realpath.restype = ctypes.c_void_p
        libc.realpath.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        buffer = ctypes.create_string_buffer(4096)
        name = unix.encode()
        count = 20000
        start = time.perf_counter()
        for _ in range(count):
            libc.realpath(name, buffer)
        per_call = (time.perf_counter() - start) / count * 1e6
        # The components realpath() walks: the given path, then the link's target.
        components = len([c for c in unix.split("/") if c]) + \
            len([c for c in os.readlink(link).split("/") if c])
        return {"path": unix, "us": per_call, "length": len(unix), "components": components,
                "resolved": buffer.value.decode()}

    # 2. calls per file ----------------------------------------------------

    def relay_counts(self, argv, files, marked):
        env = dict(os.environ, WINEDEBUG="+relay")
        log_path = os.path.join(self.args.logs, "relay.log")
        with open(log_path, "w") as log:
            subprocess.run(argv, cwd=self.bench.harness, env=env, stdout=subprocess.DEVNULL,
                           stderr=log, check=False)
        counts = collections.Counter()
        counting = not marked
        with open(log_path, errors="replace") as log:
            for line in log:
                match = re.search(r":Call ([A-Za-z0-9_]+)\.([A-Za-z0-9_@]+)\(", line)
                if not match:
                    continue
                name = "%s.%s" % (match.group(1).lower(), match.group(2))
                if name == "kernel32.QueryPerformanceCounter":
                    counting = not counting if marked else counting
                    continue
                if name.endswith("QueryPerformanceCounter"):
                    continue
                if counting:
                    counts[name] += 1
        os.remove(log_path)
        frequent = dict(counts.most_common(12))
        return {name: n / files for name, n in counts.most_common()
                if name in frequent or name in FILE_CALLS}

    def relay(self):
        out = {}
        tree, _, windows = self.tree(SMALL)
        out["ours"] = self.relay_counts(["wine", "W:\\bin\\WKBREMOVE.EXE", windows], tree.files, True)
        tree, _, _ = self.tree(SMALL, listing=True)
        out["floor"] = self.relay_counts(["wine", "W:\\bin\\WKBFLOOR.EXE", "W:\\floor.lst"],
                                         tree.files, True)
        tree, _, windows = self.tree(SMALL)
        out["rmdir"] = self.relay_counts(["wine", "cmd", "/c", "rmdir", "/s", "/q", windows],
                                         tree.files, False)
        self.data["relay_files"] = SMALL
        self.data["relay"] = out

    # 3. the wineserver's system calls --------------------------------------

    def server_syscalls(self, argv, files):
        pid = self.bench.wineserver_pid()
        out_path = os.path.join(self.args.logs, "strace.out")
        tracer = subprocess.Popen(["strace", "-c", "-f", "-p", str(pid), "-o", out_path],
                                  stderr=subprocess.DEVNULL)
        time.sleep(1.0)  # attached
        subprocess.run(argv, cwd=self.bench.harness, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        tracer.send_signal(signal.SIGINT)
        tracer.wait(30)
        counts = {}
        with open(out_path) as summary:
            for line in summary:
                words = line.split()
                if len(words) in (5, 6) and words[0][0].isdigit() and words[-1] != "total":
                    counts[words[-1]] = int(words[3]) / files
        os.remove(out_path)
        return dict(sorted(counts.items(), key=lambda kv: -kv[1]))

    def strace(self):
        out = {}
        tree, _, windows = self.tree(MEDIUM)
        out["ours"] = self.server_syscalls(["wine", "W:\\bin\\WKBREMOVE.EXE", windows], tree.files)
        tree, _, _ = self.tree(MEDIUM, listing=True)
        out["floor"] = self.server_syscalls(["wine", "W:\\bin\\WKBFLOOR.EXE", "W:\\floor.lst"],
                                            tree.files)
        self.data["strace_files"] = MEDIUM
        self.data["strace"] = out

    # 5. CPU time per file --------------------------------------------------

    def task_clock(self, argv, files):
        """CPU milliseconds of the program and of the wineserver while the
        program runs (perf stat task-clock), per file, in microseconds."""
        pid = self.bench.wineserver_pid()
        server_out = os.path.join(self.args.logs, "perf-server.txt")
        client_out = os.path.join(self.args.logs, "perf-client.txt")
        server = subprocess.Popen(["perf", "stat", "-x,", "-e", "task-clock", "-p", str(pid),
                                   "-o", server_out], stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        subprocess.run(["perf", "stat", "-x,", "-e", "task-clock", "-o", client_out] + argv,
                       cwd=self.bench.harness, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        server.send_signal(signal.SIGINT)
        server.wait(30)

        def msec(path):
            with open(path) as text:
                for line in text:
                    if "task-clock" in line:
                        return float(line.split(",")[0])
            return 0.0

        result = {"program_ms": msec(client_out), "server_ms": msec(server_out), "files": files}
        os.remove(server_out)
        os.remove(client_out)
        return result

    def cpu(self):
        if subprocess.run(["perf", "stat", "-e", "task-clock", "true"], capture_output=True).returncode:
            self.data["cpu"] = None  # no perf here
            return
        # The start-up and end of each program, with nothing to remove, is
        # taken off: a folder that does not exist, an empty list.
        unix, windows = self.bench.locations["ram"]
        gentree.shutil.rmtree(unix, ignore_errors=True)
        with open(os.path.join(self.bench.harness, "floor.lst"), "w"):
            pass
        idle = {"ours": self.task_clock(["wine", "W:\\bin\\WKBREMOVE.EXE", windows], 1),
                "floor": self.task_clock(["wine", "W:\\bin\\WKBFLOOR.EXE", "W:\\floor.lst"], 1)}
        out = {}
        for size in (MEDIUM, 20000, LARGE):
            runs = {"ours": [], "floor": []}
            for _ in range(3):
                tree, _, windows = self.tree(size)
                runs["ours"].append(self.task_clock(["wine", "W:\\bin\\WKBREMOVE.EXE", windows],
                                                    tree.files))
                tree, _, _ = self.tree(size, listing=True)
                runs["floor"].append(self.task_clock(
                    ["wine", "W:\\bin\\WKBFLOOR.EXE", "W:\\floor.lst"], tree.files))
            out[str(size)] = {}
            for kind, measured in runs.items():
                # The run whose program and server together took the median time.
                middle = sorted(measured, key=lambda m: m["program_ms"] + m["server_ms"])[1]
                out[str(size)][kind] = {
                    part + "_us": (middle[part + "_ms"] - idle[kind][part + "_ms"]) * 1000 /
                    middle["files"] for part in ("program", "server")}
        self.data["cpu"] = out
        self.data["cpu_idle"] = idle

    # the report -------------------------------------------------------------

    def write(self):
        with open(os.path.join(self.args.logs, "analysis.json"), "w") as out:
            json.dump(self.data, out, indent=1)
        d = self.data
        p = d["probe"]
        lines = ["# Where the removal time goes under Wine", "",
                 "Written by `tools/bench.sh --analyse` (bench/analyse.py) in the bench prefix, "
                 "tree on drive R: (tmpfs).", "",
                 "## One call at a time (WKBPROBE.EXE)", "",
                 "Medians of three runs, on the deepest file of a {:,}-file tree (`{}`) and of a {:,}-file tree "
                 "(`{}`).".format(p["small"]["size"], p["small"]["file"], p["large"]["size"],
                                  p["large"]["file"]), "",
                 "| call | {:,}-file tree, one CPU | {:,}-file tree, one CPU | {:,}-file tree, "
                 "unpinned |".format(p["small"]["size"], p["large"]["size"], p["small"]["size"]),
                 "|---|---:|---:|---:|"]
        labels = (("server_request_us", "one wineserver request and its answer (SetEvent)"),
                  ("attributes_us", "GetFileAttributesA: path conversion + stat, no request"),
                  ("open_close_us", "CreateFileA (open existing) + CloseHandle"),
                  ("create_delete_us", "CreateFileA (new) + CloseHandle + DeleteFileA"),
                  ("list_us", "FindFirstFileA + FindNextFileA to the end + FindClose"))
        for key, label in labels:
            lines.append("| %s | %.1f µs | %.1f µs | %.1f µs |" % (
                label, p["small"]["pinned"].get(key, 0), p["large"]["pinned"].get(key, 0),
                p["small"]["unpinned"].get(key, 0)))
        small, large = p["small"]["realpath"], p["large"]["realpath"]
        lines.append("| realpath() of the file's Linux path, as the wineserver does for every "
                     "file it opens | %.1f µs | %.1f µs | |" % (small["us"], large["us"]))
        lines += ["", "The Linux paths: %d and %d characters, %d and %d components for "
                  "realpath() to walk (the prefix's path to the drive's link, then the link's "
                  "target and the tree); `%s`." % (small["length"], large["length"],
                                                    small["components"], large["components"],
                                                    large["path"])]
        lines += ["", "The listing holds %d entries." % p["small"]["pinned"].get("list_entries", 0),
                  "", "## Calls per file (WINEDEBUG=+relay, %d files)" % d["relay_files"], ""]
        lines += ["| call | ours | floor | rmdir /s /q |", "|---|---:|---:|---:|"]
        relay = d["relay"]
        names = [n for n in FILE_CALLS if any(n in relay[k] for k in relay)]
        for name in names:
            lines.append("| %s | %s |" % (name, " | ".join(
                "%.2f" % relay[k][name] if name in relay[k] else "" for k in ("ours", "floor", "rmdir"))))
        lines += ["", "The most frequent calls of all, per file:", ""]
        for kind in ("ours", "floor", "rmdir"):
            top = list(relay[kind].items())[:10]
            lines.append("- %s: %s" % (kind, ", ".join("%s %.2f" % kv for kv in top)))
        lines += ["", "ours and floor are counted between their two clock readings; rmdir over "
                  "its whole process (start-up included).", ""]
        lines += ["## The wineserver's system calls per file (strace -c -f, %d files)"
                  % d["strace_files"], "", "| system call | ours | floor |", "|---|---:|---:|"]
        names = list(d["strace"]["ours"].keys())[:12]
        for name in names:
            lines.append("| %s | %.2f | %.2f |" % (name, d["strace"]["ours"].get(name, 0),
                                                   d["strace"]["floor"].get(name, 0)))
        if d.get("cpu"):
            lines += ["", "## CPU time per file, the program and the wineserver together "
                      "(perf stat task-clock)", "",
                      "The program's process and the wineserver while it runs, less the same "
                      "for a run with nothing to remove (start-up and end); per file of the "
                      "tree; of three runs, the one in the middle.", "",
                      "| files | ours: program | ours: wineserver | ours: both | floor: both |",
                      "|---:|---:|---:|---:|---:|"]
            for size, entry in d["cpu"].items():
                ours, floor = entry["ours"], entry["floor"]
                lines.append("| {:,} | {:.1f} µs | {:.1f} µs | {:.1f} µs | {:.1f} µs |".format(
                    int(size), ours["program_us"], ours["server_us"],
                    ours["program_us"] + ours["server_us"],
                    floor["program_us"] + floor["server_us"]))
        with open(os.path.join(self.args.logs, "analysis.md"), "w") as out:
            out.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser()
    for name in ("--harness", "--ram", "--disk", "--install", "--exe", "--stand-ins", "--logs"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    args.out = os.path.join(args.logs, "analysis-runs.json")
    args.log_name = "analysis.log"
    analysis = Analysis(args)
    for step in (analysis.probe, analysis.relay, analysis.strace, analysis.cpu):
        print("bench: analysis: %s" % step.__name__, file=sys.stderr, flush=True)
        step()
    analysis.write()


if __name__ == "__main__":
    main()
