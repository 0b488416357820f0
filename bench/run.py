#!/usr/bin/env python3
"""The measurements of tools/bench.sh, in one interleaved run.

Started by tools/bench.sh inside a running Wine session of the bench prefix
(the environment names the prefix and the display). Every measurement is one
"job"; each round runs one job of every kind, in an order shuffled anew for
the round, so that a drift of the machine falls on every kind alike:

  ours   WKBREMOVE.EXE: the uninstaller's RemoveDataFolders + RemoveDirectoryA
  floor  WKBFLOOR.EXE: the least Win32 calls that remove the same tree
  rmdir  Wine's cmd /c rmdir /s /q
  rm     native rm -rf from Linux
  exe    the real WKUNINSTALL.EXE, a scripted interactive uninstall of the
         sample installation whose data folder is the tree (WKDRIVER.EXE
         presses OK with the box ticked, then Cancel at the restart question)
  start  WKBLAUNCH.EXE: start-up to the dialog, WKUNINSTALL.EXE against the
         minimal dialog program WKBMINDLG.EXE, interleaved inside the launcher
  exe-np the same uninstall as "exe" by the build without the progress
         window (WK_LEAVE_OUT=progress, --exe-without-progress), at 20,000
         files: what the window and its pumping cost the removal

Before every removal the tree is generated anew (gentree.py) and synced; only
the removal is timed: the wall time of the process (from before the fork
until it has been waited for; the Wine session is already running, so no
wineserver start-up is in it) and, for ours and floor, the span that the
program itself measures with QueryPerformanceCounter around its calls.

The raw results go to the JSON file given with --out.
"""
import argparse
import json
import os
import random
import subprocess
import sys
import threading
import time

import gentree

EXE_NAME = "WKUNINSTALL.EXE"


# The size at which the uninstall with its log is compared with the one without.
LOG_COST_SIZE = 20000

def parse_pairs(text):
    """key=value words of a line or of several lines, as a dict."""
    pairs = {}
    for word in text.replace("\r", "").split():
        if "=" in word:
            key, value = word.split("=", 1)
            pairs[key] = value
    return pairs


class Runner:
    def __init__(self, args):
        self.args = args
        self.prefix = os.environ["WINEPREFIX"]
        self.harness = args.harness
        self.all_cpus = set(range(os.cpu_count() or 1))
        self.bench_cpus = os.sched_getaffinity(0)
        self.other_cpus = (self.all_cpus - self.bench_cpus) or self.all_cpus
        self.installed = True  # tools/bench.sh installed the sample
        self.results = []
        self.errors = []
        # The start-up run of another prefix keeps a log of its own.
        name = "run-%s.log" % os.environ.get("WK_ARCH", "win32") if getattr(args, "only_start", 0) else "run.log"
        self.log = open(os.path.join(args.logs, getattr(args, "log_name", name)), "w")
        self.locations = {
            "ram": (os.path.join(args.ram, "DATA"), "R:\\DATA"),
            "disk": (os.path.join(args.disk, "DATA"), "C:\\WKBENCH\\DATA"),
        }

    # --- processes ---------------------------------------------------------

    def note(self, text):
        self.log.write(text + "\n")
        self.log.flush()

    def run_timed(self, argv, pinned=True, on_line=None, memory=False):
        """Runs argv from the harness folder; returns wall seconds, exit status,
        maximum resident set in kB (with `memory`, else None) and the output
        lines with the time each arrived at.

        The maximum resident set comes from /usr/bin/time around the program:
        a process's ru_maxrss counts the memory of the process it was forked
        from too, which for this script grows with the trees it generates, so
        it must not be read from this script's own wait4()."""
        preexec = None
        if not pinned:
            cpus = self.all_cpus

            def preexec():
                os.sched_setaffinity(0, cpus)

        rss_file = os.path.join(self.args.logs, "maxrss.txt")
        if memory:
            argv = ["/usr/bin/time", "-f", "%M", "-o", rss_file] + argv
        self.note("$ " + " ".join(argv))
        start = time.perf_counter()
        process = subprocess.Popen(argv, cwd=self.harness, stdout=subprocess.PIPE,
                                   stderr=self.log, preexec_fn=preexec)
        lines = []
        for raw in process.stdout:
            line = raw.decode("latin-1").rstrip("\r\n")
            lines.append((time.perf_counter() - start, line))
            if on_line:
                on_line(line)
        process.wait()
        wall = time.perf_counter() - start
        process.stdout.close()
        for _, line in lines:
            self.note("  " + line)
        maxrss = None
        if memory:
            with open(rss_file) as rss:
                maxrss = int(rss.read().split()[-1])
        return wall, process.returncode, maxrss, lines

    def wine(self, *args):
        return ["wine"] + list(args)

    def wineserver_pid(self):
        """The wineserver of this prefix: its working folder is named after
        the prefix's device and inode."""
        info = os.stat(self.prefix)
        tail = "/server-%x-%x" % (info.st_dev, info.st_ino)
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if os.readlink("/proc/%s/cwd" % entry).endswith(tail):
                    with open("/proc/%s/comm" % entry) as comm:
                        if comm.read().startswith("wineserver"):
                            return int(entry)
            except OSError:
                continue
        return None

    def set_server_cpus(self, cpus):
        pid = self.wineserver_pid()
        if pid is None:
            raise RuntimeError("no wineserver found for %s" % self.prefix)
        for task in os.listdir("/proc/%d/task" % pid):
            os.sched_setaffinity(int(task), cpus)

    # --- the sample installation -----------------------------------------

    def install_sample(self, exe=None):
        argv = [self.args.install, "--prefix", self.prefix, "--exe", exe or self.args.exe,
                "--stand-ins", self.args.stand_ins, "--data-folder", "R:\\DATA",
                "--bystanders", "none", "--arch", os.environ.get("WK_ARCH", "win32")]
        self.note("$ " + " ".join(argv))
        subprocess.run(argv, check=True, stdout=self.log, stderr=self.log)
        self.installed = True

    # --- the tree ---------------------------------------------------------

    def make_tree(self, where, size, listing=False):
        unix, windows = self.locations[where]
        entries = [] if listing else None
        tree = gentree.generate(unix, size, entries)
        list_file = None
        if listing:
            list_file = os.path.join(self.harness, "floor.lst")
            gentree.write_listing(list_file, windows, entries)
        subprocess.run(["sync"], check=True)
        return tree, unix, windows

    # --- the jobs ---------------------------------------------------------

    def job_removal(self, kind, size, where, pinned):
        if kind == "exe":
            return self.job_exe(size, where, pinned)
        if kind == "exe-nolog":
            return self.job_exe(size, where, pinned, self.args.exe_nolog)
        if kind == "exe-np":
            return self.job_exe(size, where, pinned, self.args.exe_without_progress)
        tree, unix, windows = self.make_tree(where, size, listing=(kind == "floor"))
        if not pinned:
            self.set_server_cpus(self.all_cpus)
        try:
            if kind == "ours":
                argv = self.wine("W:\\bin\\WKBREMOVE.EXE", windows)
            elif kind == "floor":
                argv = self.wine("W:\\bin\\WKBFLOOR.EXE", "W:\\floor.lst")
            elif kind == "rmdir":
                argv = self.wine("cmd", "/c", "rmdir", "/s", "/q", windows)
            else:
                argv = ["rm", "-rf", unix]
            wall, code, maxrss, lines = self.run_timed(argv, pinned, memory=(kind != "rm"))
        finally:
            if not pinned:
                self.set_server_cpus(self.bench_cpus)
        out = parse_pairs("\n".join(line for _, line in lines))
        result = {"wall_s": wall, "exit": code, "maxrss_kb": maxrss,
                  "files": tree.files, "folders": tree.folders, "bytes": tree.bytes}
        if "span_us" in out:
            result["span_s"] = int(out["span_us"]) / 1e6
        for key in ("peak_ws", "peak_pagefile"):
            if key in out:
                result[key] = int(out[key])
        result["left"] = os.path.lexists(unix)
        if result["left"] or code != 0:
            self.error("%s %s %s: exit %s, tree left: %s" % (kind, size, where, code,
                                                              result["left"]))
            gentree.shutil.rmtree(unix, ignore_errors=True)
        return result

    def job_exe(self, size, where, pinned, exe=None):
        """The real uninstaller (or `exe`, a variant of it), end to end, under
        the GUI driver."""
        self.install_sample(exe)
        unix, windows = self.locations[where]
        if size:
            tree, _, _ = self.make_tree(where, size)
            files, folders = tree.files, tree.folders
        else:  # the sample's own data folder: the cost of everything else
            subprocess.run(["sync"], check=True)
            files, folders = 7, 6
        watch = ExeWatch(self.prefix, self.other_cpus)
        watch.start()
        seen = {}

        def on_line(line):
            key = line.split("=", 1)[0]
            seen.setdefault(key, time.perf_counter())

        argv = self.wine("W:\\bin\\WKDRIVER.EXE", "--timeout=900000",
                         "C:\\windows\\" + EXE_NAME, "dialog", "ok", "box", "cancel")
        wall, code, _, lines = self.run_timed(argv, pinned, on_line=on_line)
        watch.stop()
        self.installed = False
        out = parse_pairs("\n".join(line for _, line in lines))
        result = {"wall_s": wall, "exit": code,
                  "files": files, "folders": folders,
                  "exe_hwm_kb": watch.hwm_kb, "exe_samples": watch.samples,
                  "exe_life_s": watch.life_s}
        if "ok.closed" in seen and "box.found" in seen:
            # From the dialog's closing by OK to the restart question: the
            # uninstall procedure, both external programs included.
            result["uninstall_s"] = seen["box.found"] - seen["ok.closed"]
        result["left"] = os.path.lexists(unix)
        well = (out.get("dialog.check") == "1" and out.get("exit_code") == "0"
                and "error" not in out and not result["left"] and watch.hwm_kb)
        if not well:
            self.error("exe %s: driver said %s; tree left: %s; memory samples: %d"
                       % (size, out, result["left"], watch.samples))
            gentree.shutil.rmtree(unix, ignore_errors=True)
        return result

    def job_start(self, runs):
        if not self.installed:
            self.install_sample()
        argv = self.wine("W:\\bin\\WKBLAUNCH.EXE", "--runs=%d" % runs,
                         "C:\\windows\\" + EXE_NAME, "W:\\bin\\WKBMINDLG.EXE")
        wall, code, _, lines = self.run_timed(argv)
        measured = []
        for _, line in lines:
            pairs = parse_pairs(line)
            if "program" not in pairs:
                continue
            entry = {"program": ["exe", "mindlg"][int(pairs["program"])]}
            for key in ("dialog_us", "visible_us", "exit_us"):
                if pairs.get(key, "none") != "none":
                    entry[key.replace("_us", "_s")] = int(pairs[key]) / 1e6
            entry["exit_code"] = pairs.get("exit_code")
            measured.append(entry)
        if code != 0 or len(measured) != 2 * runs:
            self.error("start: launcher exit %s, %d measurements" % (code, len(measured)))
        return {"wall_s": wall, "runs": measured}

    # --- the plan ---------------------------------------------------------

    def plan(self):
        a = self.args
        sizes = [int(s) for s in a.sizes.split(",")]
        largest = max(sizes)
        rounds = []
        if a.only_start:
            # Start-up alone (the 64-bit prefix's run of tools/bench.sh).
            return [[("start", a.start_runs)] for _ in range(a.rounds)]
        if a.only_progress:
            # The window's cost alone: both builds at 20,000 files, then start-up.
            for r in range(a.rounds):
                jobs = [("removal", "exe", 20000, "ram", True),
                        ("removal", "exe-np", 20000, "ram", True), ("start", a.start_runs)]
                random.Random(7919 * (r + 1)).shuffle(jobs)
                rounds.append(jobs)
            return rounds
        for r in range(max(a.rounds, a.large_rounds)):
            jobs = []
            for size in sizes:
                if r >= (a.large_rounds if size == largest else a.rounds):
                    continue
                for kind in ("ours", "floor", "rmdir", "rm", "exe"):
                    jobs.append(("removal", kind, size, "ram", True))
                # What the log of the run costs: the same uninstall by the
                # EXE built without it, at the size its target names.
                if a.exe_nolog and size == LOG_COST_SIZE:
                    jobs.append(("removal", "exe-nolog", size, "ram", True))
                if size == 20000 and a.exe_without_progress:
                    jobs.append(("removal", "exe-np", size, "ram", True))
            if r < a.rounds:
                jobs.append(("removal", "exe", 0, "ram", True))
                smallest = min(sizes)
                for kind in ("ours", "rmdir", "rm"):
                    # Unpinned, rmdir takes seconds and only shows that the
                    # ratio holds: two rounds of it are enough.
                    if a.unpinned_check and (kind != "rmdir" or r < 2):
                        jobs.append(("removal", kind, smallest, "ram", False))
                    if a.disk_check:
                        jobs.append(("removal", kind, smallest, "disk", True))
                jobs.append(("start", a.start_runs))
            random.Random(7919 * (r + 1)).shuffle(jobs)
            rounds.append(jobs)
        return rounds

    def error(self, text):
        self.errors.append(text)
        print("bench: " + text, file=sys.stderr)
        self.note("ERROR " + text)

    def run(self):
        rounds = self.plan()
        total = sum(len(jobs) for jobs in rounds)
        done = 0
        started = time.time()
        for r, jobs in enumerate(rounds):
            for job in jobs:
                done += 1
                t0 = time.time()
                if job[0] == "start":
                    result = self.job_start(job[1])
                    label = "start-up x%d" % job[1]
                    record = {"job": "start", "round": r}
                else:
                    _, kind, size, where, pinned = job
                    result = self.job_removal(kind, size, where, pinned)
                    label = "%-5s %6s files, %s%s" % (kind, size or "sample", where,
                                                      "" if pinned else ", unpinned")
                    record = {"job": "removal", "round": r, "kind": kind, "size": size,
                              "where": where, "pinned": pinned}
                record.update(result)
                self.results.append(record)
                print("[%3d/%d] round %d: %-38s %7.2f s (job %.1f s, %.0f s in all)"
                      % (done, total, r + 1, label, result["wall_s"], time.time() - t0,
                         time.time() - started), file=sys.stderr, flush=True)
                self.save()
        return not self.errors

    def save(self):
        data = {"results": self.results, "errors": self.errors,
                "config": vars(self.args),
                "bench_cpus": sorted(self.bench_cpus), "cpu_count": os.cpu_count()}
        with open(self.args.out + ".new", "w") as out:
            json.dump(data, out, indent=1)
        os.replace(self.args.out + ".new", self.args.out)


class ExeWatch(threading.Thread):
    """Follows the uninstaller's Wine process of this prefix from Linux and
    keeps its peak resident set (VmHWM in /proc/<pid>/status, the figure that
    Wine itself gives as PeakWorkingSetSize), sampled every 5 ms on a CPU of
    its own, until the process is gone."""

    def __init__(self, prefix, cpus):
        super().__init__(daemon=True)
        self.prefix = prefix.encode()
        self.cpus = cpus
        self.halt = threading.Event()
        self.hwm_kb = 0
        self.samples = 0
        self.life_s = None

    def find(self):
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/comm" % entry, "rb") as comm:
                    if comm.read().strip() != EXE_NAME.encode():
                        continue
                with open("/proc/%s/environ" % entry, "rb") as environ:
                    if b"WINEPREFIX=" + self.prefix + b"\0" in environ.read():
                        return int(entry)
            except OSError:
                continue
        return None

    def run(self):
        os.sched_setaffinity(0, self.cpus)
        pid = None
        while pid is None and not self.halt.is_set():
            pid = self.find()
            if pid is None:
                time.sleep(0.005)
        if pid is None:
            return
        first = time.perf_counter()
        while True:
            try:
                with open("/proc/%d/status" % pid) as status:
                    text = status.read()
            except OSError:
                break
            for line in text.splitlines():
                if line.startswith("VmHWM:"):
                    self.hwm_kb = max(self.hwm_kb, int(line.split()[1]))
                    self.samples += 1
            if "State:\tZ" in text:
                break
            time.sleep(0.005)
        self.life_s = time.perf_counter() - first

    def stop(self):
        self.halt.set()
        self.join(10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--harness", required=True, help="the prefix's drive W: (Linux path)")
    parser.add_argument("--ram", required=True, help="the folder behind drive R: (tmpfs)")
    parser.add_argument("--disk", required=True, help="C:\\WKBENCH of the prefix (Linux path)")
    parser.add_argument("--install", required=True, help="the sample's install.sh")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--exe-nolog", help="the EXE built with WK_LEAVE_OUT=log")
    parser.add_argument("--stand-ins", required=True)
    parser.add_argument("--sizes", default="2000,20000,100000")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--large-rounds", type=int, default=3)
    parser.add_argument("--start-runs", type=int, default=8)
    parser.add_argument("--unpinned-check", type=int, default=1)
    parser.add_argument("--disk-check", type=int, default=1)
    parser.add_argument("--exe-without-progress", default="",
                        help="the uninstaller built with WK_LEAVE_OUT=progress")
    parser.add_argument("--only-progress", type=int, default=0,
                        help="1: only the window's cost (exe against exe-np at 20,000 files)")
    parser.add_argument("--only-start", type=int, default=0,
                        help="1: only the start-up to the dialog, --rounds times")
    parser.add_argument("--logs", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    runner = Runner(args)
    ok = runner.run()
    runner.save()
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
