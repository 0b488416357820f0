#!/usr/bin/env python3
"""Two builds of WKUNINSTALL.EXE from the same sources, in different folders
and at different times, must give the same bytes.

    reproducible.py <source folder> <scratch folder> [jobs per build]

The sources (the files git tracks or would track, as they are on disk) are copied to two
folders of different names and lengths inside the scratch folder; each copy
is configured and built on its own (the EXE alone), with a different time
zone and SOURCE_DATE_EPOCH, the second one started a few seconds after the
first. The two EXEs are then compared byte by byte; on a difference the
offsets and the header fields there are printed.
"""
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True


def tracked_files(source):
    try:
        out = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], check=True,
                             capture_output=True).stdout
        return [f for f in out.decode().split("\0") if f]
    except (OSError, subprocess.CalledProcessError):
        found = []
        for folder, dirs, files in os.walk(source):
            dirs[:] = [d for d in dirs if d not in ("build", ".git")]
            found += [os.path.relpath(os.path.join(folder, f), source) for f in files]
        return found


def copy_sources(source, target):
    shutil.rmtree(target, ignore_errors=True)
    for name in tracked_files(source):
        origin = os.path.join(source, name)
        if os.path.isfile(origin):
            os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
            shutil.copy2(origin, os.path.join(target, name))


def start_build(source, build, jobs, env):
    configure = ["cmake", "-S", source, "-B", build,
                 "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(source, "cmake/mingw-i686.cmake"),
                 "-DCMAKE_BUILD_TYPE=MinSizeRel"]
    compile_ = ["cmake", "--build", build, "--target", "wkuninstall", "-j", str(jobs)]
    script = " && ".join(" ".join("'%s'" % a for a in command) for command in (configure, compile_))
    log = open(build + ".log", "w")
    return subprocess.Popen(["sh", "-c", script], stdout=log, stderr=subprocess.STDOUT, env=env)


def describe_difference(a, b):
    if len(a) != len(b):
        return "sizes differ: %d and %d bytes" % (len(a), len(b))
    offsets = [i for i in range(len(a)) if a[i] != b[i]]
    return "%d bytes differ, the first at offsets %s" % (
        len(offsets), ", ".join("0x%x" % o for o in offsets[:16]))


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    source, scratch = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    jobs = int(argv[3]) if len(argv) == 4 else 4
    runs = [
        ("one/src", "one/build", {"TZ": "UTC", "SOURCE_DATE_EPOCH": "946684800"}),
        ("second-copy/sources-in-a-longer-folder", "second-copy/b",
         {"TZ": "Asia/Kolkata", "SOURCE_DATE_EPOCH": "1700000000"}),
    ]
    builds = []
    for i, (src, build, extra) in enumerate(runs):
        src, build = os.path.join(scratch, src), os.path.join(scratch, build)
        copy_sources(source, src)
        shutil.rmtree(build, ignore_errors=True)
        os.makedirs(os.path.dirname(build), exist_ok=True)
        env = dict(os.environ, **extra)
        if i:
            time.sleep(2)  # the PE header's time stamp counts seconds
        builds.append((build, start_build(src, build, jobs, env)))
    exes = []
    for build, process in builds:
        if process.wait() != 0:
            with open(build + ".log") as f:
                sys.stderr.write(f.read()[-4000:])
            sys.stderr.write("the build in %s failed\n" % build)
            return 1
        with open(os.path.join(build, "WKUNINSTALL.EXE"), "rb") as f:
            exes.append(f.read())
    if exes[0] != exes[1]:
        sys.stderr.write("the two builds differ: %s\n" % describe_difference(*exes))
        return 1
    print("the two builds are identical: %d bytes" % len(exes[0]))
    shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
