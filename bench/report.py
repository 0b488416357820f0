#!/usr/bin/env python3
"""Writes build/bench/report.md and removal.dat from the results of run.py.

    report.py --results results.json --exe WKUNINSTALL.EXE --template report.md.in
              --out <folder> --seconds <n> --quick 0|1

Every figure is a median over the rounds of the run; a ratio is ours over the
baseline, median over median (over the rounds that measured both), followed
by the range of the ratios of the runs paired by round.
"""
import argparse
import datetime
import json
import os
import platform
import statistics
import subprocess

EXE_LIMIT = 16384
# The room the EXE was given: the unprotected 16 KB, its protections, the
# judged folders, the progress window, the log of every run, 64-bit Windows
# and its folders known by what they are, UTF-8, and plain code.
EXE_BUDGET = 32768
TARGET_RMDIR = 0.2
TARGET_RM = 1.8
TARGET_MEMORY = 0.05
TARGET_START = 1.15
TARGET_LINEAR = 1.25  # per-file cost at the largest size over the smallest
TARGET_LOG = 1.03  # the uninstall with the log of the run over the one without
LOG_COST_SIZE = 20000  # as in bench/run.py


def median(values):
    return statistics.median(values) if values else None


def fmt_s(value):
    if value is None:
        return "–"
    if value >= 10:
        return "%.1f s" % value
    if value >= 1:
        return "%.2f s" % value
    return "%.0f ms" % (value * 1000) if value >= 0.1 else "%.1f ms" % (value * 1000)


def fmt_ratio(value):
    return "–" if value is None else "%.2f×" % value


def fmt_mb(kb):
    return "–" if kb is None else "%.2f MB" % (kb / 1024)


def yes_no(ok):
    return "**yes**" if ok else "**no**"


class Results:
    def __init__(self, data):
        self.all = data["results"]
        self.errors = data["errors"]
        self.config = data["config"]
        self.bench_cpus = data.get("bench_cpus")
        self.cpu_count = data.get("cpu_count")

    def removals(self, kind, size, where="ram", pinned=True):
        return [r for r in self.all if r["job"] == "removal" and r["kind"] == kind
                and r["size"] == size and r["where"] == where and r["pinned"] == pinned
                and not r.get("left") and r.get("exit") == 0]

    def values(self, kind, size, key, where="ram", pinned=True):
        return [r[key] for r in self.removals(kind, size, where, pinned) if r.get(key) is not None]

    def med(self, kind, size, key, where="ram", pinned=True):
        return median(self.values(kind, size, key, where, pinned))

    def paired(self, a, b, size, where="ram", pinned=True):
        """Ratios a/b of the runs of the same round; a and b are (kind, key)."""
        by_round = {}
        for kind, key in (a, b):
            for r in self.removals(kind, size, where, pinned):
                if r.get(key) is not None:
                    by_round.setdefault(r["round"], {})[(kind, key)] = r[key]
        ratios = [v[a] / v[b] for v in by_round.values() if a in v and b in v and v[b] > 0]
        return ratios

    def ratio(self, a, b, size, where="ram", pinned=True):
        """Median of a over median of b, over the rounds that measured both."""
        rounds = {}
        for kind, key in (a, b):
            rounds[(kind, key)] = {r["round"] for r in self.removals(kind, size, where, pinned)
                                   if r.get(key) is not None}
        common = rounds[a] & rounds[b]

        def med(kind, key):
            return median([r[key] for r in self.removals(kind, size, where, pinned)
                           if r["round"] in common and r.get(key) is not None])

        top, bottom = med(*a), med(*b)
        if top is None or not bottom:
            return None, []
        return top / bottom, self.paired(a, b, size, where, pinned)

    def sizes(self):
        return sorted({r["size"] for r in self.all if r["job"] == "removal" and r["size"]
                       and r["kind"] == "ours" and r["where"] == "ram" and r["pinned"]})

    def starts(self, program, key="dialog_s"):
        return [m[key] for r in self.all if r["job"] == "start" for m in r["runs"]
                if m["program"] == program and key in m and m.get("exit_code") is not None]


def ratio_cell(ratio, pairs):
    if ratio is None:
        return "–"
    if len(pairs) > 1:
        return "%s (%.2f–%.2f)" % (fmt_ratio(ratio), min(pairs), max(pairs))
    return fmt_ratio(ratio)


def size_section(info, exe_size):
    """The EXE's size, every byte over the 16 KB of the unprotected EXE by feature."""
    without = info["without"]
    rows = ["%s bytes (%.2f KB); against the NSIS uninstaller: %s bytes "
            "(%.1f× ours)." % ("{:,}".format(exe_size), exe_size / 1024, "{:,}".format(info["nsis"]),
                           info["nsis"] / exe_size), "",
            "| feature | EXE without it | bytes it costs |", "|---|---:|---:|"]
    labels = {"relocations": "relocation section (DYNAMIC_BASE)",
              "stack-protector": "stack protector (guard, seed, checks)",
              "folder-hold": "the emptied folders held (files/hold_to_empty.cpp)",
              "folder-judge": "the two folders judged and held (files/judge.cpp)",
              "log": "the log of every run (app/run_log.cpp)",
              "progress": "progress window and its texts (ui/progress_window.cpp)",
              "utf8": "UTF-8 as the code page: the manifest's entry (the legacy manifest)"}
    for name, label in labels.items():
        rows.append("| %s | %s | %+d |" % (label, "{:,}".format(without[name]),
                                            info["costs"][name]))
    rows.append("| the rest (other growth, alignment) | – | %+d |" % info["costs"]["the rest"])
    rows.append("| **over %s in all** | %s (all of them left out) | **%+d** |" % (
        "{:,}".format(info["baseline"]), "{:,}".format(without["all"]),
        exe_size - info["baseline"]))
    rows += ["", "Each variant is a build of the EXE alone that leaves one feature out "
             "(bench/size.py); the file grows in steps of 512 bytes, so a feature's cost is a "
             "multiple of 512 and \"the rest\" takes up what the steps do not add up to."]
    return "\n".join(rows)


def removal_table(res, where="ram", pinned=True, sizes=None):
    rows = ["| files | folders | runs | ours: span | ours: process | floor: span | "
            "`rmdir /s /q`: process | `rm -rf` | ours / `rmdir` (process / process) | "
            "ours / `rm -rf` (span / process) | ours / floor (span / span) | ours µs per file |",
            "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for size in sizes or res.sizes():
        ours = res.removals("ours", size, where, pinned)
        if not ours:
            continue
        folders = ours[0]["folders"]
        span = res.med("ours", size, "span_s", where, pinned)
        r_rmdir = res.ratio(("ours", "wall_s"), ("rmdir", "wall_s"), size, where, pinned)
        r_rm = res.ratio(("ours", "span_s"), ("rm", "wall_s"), size, where, pinned)
        r_floor = res.ratio(("ours", "span_s"), ("floor", "span_s"), size, where, pinned)
        rows.append("| %s | %s | %d | %s | %s | %s | %s | %s | %s | %s | %s | %.0f |" % (
            "{:,}".format(size), "{:,}".format(folders), len(ours), fmt_s(span),
            fmt_s(res.med("ours", size, "wall_s", where, pinned)),
            fmt_s(res.med("floor", size, "span_s", where, pinned)),
            fmt_s(res.med("rmdir", size, "wall_s", where, pinned)),
            fmt_s(res.med("rm", size, "wall_s", where, pinned)),
            ratio_cell(*r_rmdir), ratio_cell(*r_rm), ratio_cell(*r_floor),
            span / size * 1e6))
    return "\n".join(rows)


def exe_table(res):
    rows = ["| data folder | runs | end to end (driver process) | uninstall: OK → restart "
            "question | that minus the sample's | EXE peak resident set (VmHWM) | "
            "bench program, peak working set |",
            "|---|---:|---:|---:|---:|---:|---:|"]
    base = res.med("exe", 0, "uninstall_s")
    for size in [0] + res.sizes():
        runs = res.removals("exe", size)
        if not runs:
            continue
        uninstall = res.med("exe", size, "uninstall_s")
        extra = "–" if size == 0 or base is None or uninstall is None else fmt_s(uninstall - base)
        ws = res.med("ours", size, "peak_ws") if size else None
        rows.append("| %s | %d | %s | %s | %s | %s | %s |" % (
            "the sample's (7 files)" if size == 0 else "{:,} files".format(size), len(runs),
            fmt_s(res.med("exe", size, "wall_s")), fmt_s(uninstall), extra,
            fmt_mb(res.med("exe", size, "exe_hwm_kb")),
            "–" if ws is None else fmt_mb(ws / 1024)))
    return "\n".join(rows)


def memory_rows(res):
    sizes = res.sizes()
    rows = ["| files | bench program: PeakWorkingSetSize (K32GetProcessMemoryInfo) | "
            "bench program: max RSS of the wine process (/usr/bin/time) | real EXE: VmHWM |",
            "|---:|---:|---:|---:|"]
    for size in sizes:
        ws = res.med("ours", size, "peak_ws")
        rows.append("| %s | %s | %s | %s |" % (
            "{:,}".format(size), "–" if ws is None else fmt_mb(ws / 1024),
            fmt_mb(res.med("ours", size, "maxrss_kb")), fmt_mb(res.med("exe", size, "exe_hwm_kb"))))
    return "\n".join(rows)


def growth(a, b):
    return None if a is None or not b else a / b - 1


def sensitivity_table(res):
    smallest = min(res.sizes()) if res.sizes() else None
    rows = ["| setting | ours: span | ours: process | `rmdir /s /q` | `rm -rf` | ours / `rmdir` | "
            "ours / `rm -rf` |", "|---|---:|---:|---:|---:|---:|---:|"]
    settings = (("RAM drive, one CPU (the main figures)", "ram", True),
                ("RAM drive, unpinned (the machine's scheduler decides)", "ram", False),
                ("the disk of build/ (ext4, discard), one CPU", "disk", True))
    any_row = False
    for label, where, pinned in settings:
        if not res.removals("ours", smallest, where, pinned):
            continue
        any_row = True
        rows.append("| %s | %s | %s | %s | %s | %s | %s |" % (
            label, fmt_s(res.med("ours", smallest, "span_s", where, pinned)),
            fmt_s(res.med("ours", smallest, "wall_s", where, pinned)),
            fmt_s(res.med("rmdir", smallest, "wall_s", where, pinned)),
            fmt_s(res.med("rm", smallest, "wall_s", where, pinned)),
            ratio_cell(*res.ratio(("ours", "wall_s"), ("rmdir", "wall_s"), smallest, where, pinned)),
            ratio_cell(*res.ratio(("ours", "span_s"), ("rm", "wall_s"), smallest, where, pinned))))
    return ("At {:,} files:\n\n".format(smallest) + "\n".join(rows)) if any_row else \
        "(not measured in this run)"


def slower(res, kind, key, size, where, pinned):
    """How much slower `kind` was in the other setting than in the main one."""
    main = res.med(kind, size, key)
    other = res.med(kind, size, key, where, pinned)
    return None if main is None or other is None else other / main


def setting_notes(res):
    sizes = res.sizes()
    if not sizes:
        return "", ""
    size = min(sizes)
    unpinned, disk = "", ""
    factors = [(label, slower(res, kind, key, size, "ram", False)) for label, kind, key in (
        ("the removal code", "ours", "span_s"), ("`rmdir /s /q`", "rmdir", "wall_s"),
        ("`rm -rf`", "rm", "wall_s"))]
    if all(f is not None for _, f in factors):
        unpinned = "Here, unpinned: %s." % ", ".join(
            "%s %.1f× as long" % (label, f) for label, f in factors)
    extra = []
    for label, kind, key in (("the removal code", "ours", "span_s"),
                             ("`rmdir /s /q`", "rmdir", "wall_s"), ("`rm -rf`", "rm", "wall_s")):
        ram, on_disk = res.med(kind, size, key), res.med(kind, size, key, "disk", True)
        if ram is not None and on_disk is not None:
            extra.append("%s %.0f µs" % (label, (on_disk - ram) / size * 1e6))
    if len(extra) == 3:
        disk = ("Per file, the disk added %s to the time on the RAM drive: not the same for "
                "every method, and from run to run the disk figures vary much more than those "
                "of the RAM drive (see the ranges), which is why the main figures are taken on "
                "the RAM drive." % ", ".join(extra))
    return unpinned, disk


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    try:
        wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    except OSError:
        wine = "wine"
    return "%s, %d CPUs, Linux %s, %s" % (model, os.cpu_count() or 0, platform.release(), wine)


def start_figures(res):
    """The medians of the start-up to the dialog, the EXE's and the minimal
    dialog program's, and their ratio (None where not measured)."""
    if res is None:
        return None, None, None
    exe, minimal = median(res.starts("exe")), median(res.starts("mindlg"))
    return exe, minimal, (exe / minimal if exe and minimal else None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--size", required=True, help="size.json of bench/size.py")
    parser.add_argument("--template", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seconds", type=int, default=0)
    parser.add_argument("--quick", type=int, default=0)
    parser.add_argument("--results64", default="",
                        help="the start-up run in the 64-bit prefix (run.py --only-start)")
    args = parser.parse_args()
    with open(args.results) as results:
        res = Results(json.load(results))
    # The 64-bit prefix's start-up; a run that did not happen counts as unmet.
    res64 = None
    if args.results64 and os.path.exists(args.results64):
        with open(args.results64) as results:
            res64 = Results(json.load(results))
    sizes = res.sizes()
    smallest, largest = (min(sizes), max(sizes)) if sizes else (None, None)

    # removal.dat for gnuplot
    with open(os.path.join(args.out, "removal.dat"), "w") as dat:
        dat.write("# files ours_span_s rmdir_wall_s rm_wall_s floor_span_s\n")
        for size in sizes:
            dat.write("%d %s %s %s %s\n" % (size, *(
                "%.6f" % v if v is not None else "NaN" for v in (
                    res.med("ours", size, "span_s"), res.med("rmdir", size, "wall_s"),
                    res.med("rm", size, "wall_s"), res.med("floor", size, "span_s")))))

    # The targets.
    r_rmdir = {s: res.ratio(("ours", "wall_s"), ("rmdir", "wall_s"), s)[0] for s in sizes}
    r_rm = {s: res.ratio(("ours", "span_s"), ("rm", "wall_s"), s)[0] for s in sizes}
    per_file = {s: res.med("ours", s, "span_s") / s for s in sizes if res.med("ours", s, "span_s")}
    linear = per_file[largest] / per_file[smallest] if sizes and smallest in per_file else None
    ws_small, ws_large = res.med("ours", smallest, "peak_ws"), res.med("ours", largest, "peak_ws")
    hwm_small, hwm_large = res.med("exe", smallest, "exe_hwm_kb"), res.med("exe", largest, "exe_hwm_kb")
    g_ws, g_hwm = growth(ws_large, ws_small), growth(hwm_large, hwm_small)
    start_exe, start_min, start_ratio = start_figures(res)
    start64_exe, start64_min, start64_ratio = start_figures(res64)
    log_cost = res.ratio(("exe", "uninstall_s"), ("exe-nolog", "uninstall_s"), LOG_COST_SIZE)
    exe_size = os.path.getsize(args.exe)
    with open(args.size) as f:
        size_info = json.load(f)
    accounted = ", ".join("%s %+d" % (name, cost) for name, cost in size_info["costs"].items())

    def per_size(values, fmt):
        return " / ".join(fmt(values.get(s)) for s in sizes)

    def all_ok(values, limit):
        return bool(values) and all(v is not None and v <= limit for v in values.values())

    targets = [
        "| target | measured (%s files) | met |" % " / ".join("{:,}".format(s) for s in sizes),
        "|---|---|---|",
        "| removal code at most %.1f× `rmdir /s /q` at every size | %s | %s |" % (
            TARGET_RMDIR, per_size(r_rmdir, fmt_ratio), yes_no(all_ok(r_rmdir, TARGET_RMDIR))),
        "| removal code at most %.1f× native `rm -rf` at every size | %s | %s |" % (
            TARGET_RM, per_size(r_rm, fmt_ratio), yes_no(all_ok(r_rm, TARGET_RM))),
        "| removal time grows linearly with the file count (µs per file; the largest size's "
        "per-file cost at most %.2f× the smallest's) | %s µs (%s) | %s |" % (
            TARGET_LINEAR, " / ".join("%.0f" % (per_file[s] * 1e6) for s in sizes if s in per_file),
            fmt_ratio(linear), yes_no(linear is not None and linear <= TARGET_LINEAR)),
        "| peak memory the same at {:,} and {:,} files within 5 %% (bench program; real EXE) | "
        "%s → %s (%+.1f %%); %s → %s (%s) | %s |".format(smallest, largest) % (
            fmt_mb(ws_small / 1024 if ws_small else None), fmt_mb(ws_large / 1024 if ws_large else None),
            100 * (g_ws or 0), fmt_mb(hwm_small), fmt_mb(hwm_large),
            "–" if g_hwm is None else "%+.1f %%" % (100 * g_hwm),
            yes_no(g_ws is not None and abs(g_ws) <= TARGET_MEMORY and
                   (g_hwm is None or abs(g_hwm) <= TARGET_MEMORY))),
        "| start-up to the dialog within %.2f× the minimal dialog program | %s vs %s: %s | %s |" % (
            TARGET_START, fmt_s(start_exe), fmt_s(start_min), fmt_ratio(start_ratio),
            yes_no(start_ratio is not None and start_ratio <= TARGET_START)),
        "| the same in the 64-bit prefix, where the EXE runs under WOW64 | %s vs %s: %s | %s |" % (
            fmt_s(start64_exe), fmt_s(start64_min), fmt_ratio(start64_ratio),
            yes_no(start64_ratio is not None and start64_ratio <= TARGET_START)),
        "| the uninstall of {:,} files with the log of the run at most %.2f× without it "
        "(uninstall: OK → restart question) | %s vs %s: %s | %s |".format(LOG_COST_SIZE) % (
            TARGET_LOG, fmt_s(res.med("exe", LOG_COST_SIZE, "uninstall_s")),
            fmt_s(res.med("exe-nolog", LOG_COST_SIZE, "uninstall_s")), ratio_cell(*log_cost),
            yes_no(log_cost[0] is not None and log_cost[0] <= TARGET_LOG)),
        "| every byte of WKUNINSTALL.EXE over %s accounted for by feature | %s bytes: %s | %s |"
        % ("{:,}".format(EXE_LIMIT), "{:,}".format(exe_size), accounted,
           yes_no(size_info["shipped"] == exe_size)),
        "| WKUNINSTALL.EXE within its budget of %s bytes | %s bytes | %s |"
        % ("{:,}".format(EXE_BUDGET), "{:,}".format(exe_size), yes_no(exe_size <= EXE_BUDGET)),
    ]

    start_rows = ["| program | runs | dialog exists (median) | dialog visible | "
                  "until the process ended after Cancel |", "|---|---:|---:|---:|---:|"]
    notes = []
    for prefix_res, prefix, ratio in ((res, "", start_ratio),
                                      (res64, ", 64-bit prefix", start64_ratio)):
        if prefix_res is None:
            continue
        for program, label in (("exe", "WKUNINSTALL.EXE (the sample installed)"),
                               ("mindlg", "WKBMINDLG.EXE (minimal dialog program)")):
            start_rows.append("| %s%s | %d | %s | %s | %s |" % (
                label, prefix, len(prefix_res.starts(program)),
                fmt_s(median(prefix_res.starts(program))),
                fmt_s(median(prefix_res.starts(program, "visible_s"))),
                fmt_s(median(prefix_res.starts(program, "exit_s")))))
        pairs = [a / b for a, b in zip(prefix_res.starts("exe"), prefix_res.starts("mindlg")) if b]
        if pairs:
            notes.append("%s: ratio of the medians %s; of the runs paired in the launcher's "
                         "order: median %s, range %.2f–%.2f." % (
                             "64-bit prefix" if prefix else "32-bit prefix", fmt_ratio(ratio),
                             fmt_ratio(median(pairs)), min(pairs), max(pairs)))
    if res64 is None:
        notes.append("64-bit prefix: not measured (no %s)." % (args.results64 or "--results64"))
    start_note = " ".join(notes)

    floor_rm = {s: res.ratio(("floor", "span_s"), ("rm", "wall_s"), s)[0] for s in sizes}
    ours_floor = {s: res.ratio(("ours", "span_s"), ("floor", "span_s"), s)[0] for s in sizes}
    reading = []
    for line in targets[2:]:
        cells = [c.strip() for c in line.strip("|").split("|")]
        if cells[-1] == "**no**":
            reading.append("- **Not met**: %s (measured %s)." % (cells[0], cells[1]))
    if exe_size > EXE_BUDGET:
        reading.append("- WKUNINSTALL.EXE is %s bytes over its budget of %s (the bytes of each "
                       "feature are in the size by feature); the budget needs raising to %s, "
                       "or a feature must go." % ("{:,}".format(exe_size - EXE_BUDGET),
                                           "{:,}".format(EXE_BUDGET), "{:,}".format(exe_size)))
    reading.append("- WKUNINSTALL.EXE is %d bytes over %d: the protections come before size "
                   "(see its size by feature); the file grows in steps of its file alignment "
                   "(512 bytes)." % (exe_size - EXE_LIMIT, EXE_LIMIT))

    rounds = sorted({r["round"] for r in res.all}) if res.all else []
    fields = {
        "DATE": datetime.datetime.now().strftime("%Y-%m-%d %H:%M"),
        "MACHINE": machine(),
        "CPU": ", ".join(str(c) for c in res.bench_cpus or []),
        "RUN": "%s run: %d rounds (%s at the largest size), %d jobs, %d s up to this report%s" % (
            "quick" if args.quick else "full", len(rounds), res.config.get("large_rounds"),
            len(res.all), args.seconds, "" if not res.errors else
            "; **%d measurements failed** (see run.log)" % len(res.errors)),
        "TARGETS": "\n".join(targets),
        "REMOVAL": removal_table(res),
        "SENSITIVITY": sensitivity_table(res),
        "EXE": exe_table(res),
        "MEMORY": memory_rows(res),
        "START": "\n".join(start_rows),
        "START_NOTE": start_note,
        "EXE_SIZE": size_section(size_info, exe_size),
        "ERRORS": "\n".join("- " + e for e in res.errors + (res64.errors if res64 else []))
        or "none",
        "READING": "\n".join(reading),
        "UNPINNED_NOTE": setting_notes(res)[0],
        "DISK_NOTE": setting_notes(res)[1],
        "FLOOR_RM": per_size(floor_rm, fmt_ratio),
        "OURS_FLOOR": per_size(ours_floor, fmt_ratio),
        "SIZES": " / ".join("{:,}".format(s) for s in sizes),
    }
    with open(args.template) as template:
        text = template.read()
    for key, value in fields.items():
        text = text.replace("@@%s@@" % key, value)
    with open(os.path.join(args.out, "report.md"), "w") as report:
        report.write(text)


if __name__ == "__main__":
    main()
