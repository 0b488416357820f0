#!/usr/bin/env python3
"""What the progress window costs a long uninstall, from the results of
bench/run.py: the real WKUNINSTALL.EXE against the same build without the
window (WK_LEAVE_OUT=progress), both at 20,000 files, interleaved in every
round. The figure is the time from OK to the restart question ("uninstall",
both external programs included), median over the rounds, and the median of
the ratios of the same round; the limit is 1.03.

    progress.py --results <results.json> --out <progress.md>
"""
import argparse
import json
import statistics
import sys

LIMIT = 1.03
SIZE = 20000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    with open(args.results) as f:
        data = json.load(f)
    runs = {}
    for r in data["results"]:
        if (r["job"] == "removal" and r.get("kind") in ("exe", "exe-np") and r["size"] == SIZE
                and r.get("exit") == 0 and not r.get("left") and r.get("uninstall_s")):
            runs.setdefault(r["kind"], {})[r["round"]] = r["uninstall_s"]
    starts = [m["dialog_s"] for r in data["results"] if r["job"] == "start"
              for m in r["runs"] if m["program"] == "exe" and m.get("dialog_s")]
    common = sorted(set(runs.get("exe", {})) & set(runs.get("exe-np", {})))
    if not common:
        print("progress.py: no round measured both builds", file=sys.stderr)
        return 1
    with_window = statistics.median(runs["exe"][r] for r in common)
    without = statistics.median(runs["exe-np"][r] for r in common)
    paired = statistics.median(runs["exe"][r] / runs["exe-np"][r] for r in common)
    ratio = with_window / without
    lines = [
        "# The progress window's cost",
        "",
        "The uninstall of a data folder of %s files, from OK to the restart question, "
        "by WKUNINSTALL.EXE and by the same build without the progress window "
        "(WK_LEAVE_OUT=progress), %d rounds, interleaved." % ("{:,}".format(SIZE), len(common)),
        "",
        "| build | median |",
        "|---|---|",
        "| with the window | %.3f s |" % with_window,
        "| without it | %.3f s |" % without,
        "",
        "Ratio of the medians: **%.3f×**; median of the ratios of each round: %.3f× "
        "(limit %.2f×: %s)." % (ratio, paired, LIMIT, "met" if max(ratio, paired) <= LIMIT
                                 else "**not met**"),
    ]
    if starts:
        lines += ["", "Start-up to the dialog (nothing of the window runs before OK): "
                  "median %.1f ms over %d starts." % (1000 * statistics.median(starts), len(starts))]
    with open(args.out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
