# shellcheck shell=bash disable=SC2034
# The Wine test bed: sourced by every scenario in tests/wine/scenarios/.
#
# A scenario is a bash script that
#   1. calls wk_begin <name>: a fresh copy of the template prefix in
#      build/native/wine/scenarios/<name> (of the 64-bit template in
#      scenarios64/<name> when WK_ARCH is win64), with its own wineserver kept
#      alive (a persistent session, so nothing restarts behind the
#      scenario's back);
#   2. installs what it needs (wk_install_sample), snapshots the prefix,
#      runs the real WKUNINSTALL.EXE, snapshots again and states the exact
#      set of changes it expects (wk_expect_changes);
#   3. ends: on success its wineserver is ended and its prefix deleted; on
#      failure the prefix is kept and the way to re-run is printed.
#
# Why sessions matter: every new Wine session is a restart. The first Wine
# process of a prefix starts a wineserver and runs "wineboot --init", which
# deletes the files pending deletion at restart and runs the HKLM RunOnce
# values. So a scenario starts its session once (wk_begin) and restarts only on
# purpose (wk_restart).
#
# The prefix: drive C: is drive_c; the harness's own drive W: is the folder
# "harness" beside it (test programs in W:\bin, reports and exports in W:\),
# so that nothing of the harness shows up in a snapshot of drive C:. The host's
# root is not mapped (no Z:), and HOME points into build/native/wine/home, so
# a fault can reach neither the host's files nor the real home folder.
#
# Every helper fails the scenario with a message that says what was expected
# and what was seen.

set -euo pipefail

WK_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WK_SOURCE_DIR=${WK_SOURCE_DIR:-$(cd "$WK_LIB_DIR/../.." && pwd)}
WK_WIN32_DIR=${WK_WIN32_DIR:-$WK_SOURCE_DIR/build/win32}
WK_WINE_DIR=${WK_WINE_DIR:-$WK_SOURCE_DIR/build/native/wine}
# The Windows of the prefix: win32, or win64, where the 32-bit EXE runs under
# WOW64 (ctest gives each scenario's test its WK_ARCH, cmake/scenarios.cmake).
# Each has its own template prefix and its own folder of scenario prefixes
# (in WK_WINE_DIR, which a caller may change after sourcing this file),
# so a scenario can run in both at the same time.
WK_ARCH=${WK_ARCH:-win32}
case $WK_ARCH in
    win32)
        WK_TEMPLATE=$WK_WINE_DIR/template
        WK_SCENARIOS_FOLDER=scenarios
        WK_REG_EXE=reg
        WK_SYSTEM_FILES='C:\windows\system32'
        WK_PROGRAM_FILES='C:\Program Files'
        ;;
    win64)
        WK_TEMPLATE=$WK_WINE_DIR/template64
        WK_SCENARIOS_FOLDER=scenarios64
        # The 32-bit registry tool sees the registry as the EXE does, through
        # the 32-bit view (HKLM\Software is Software\Wow6432Node there);
        # the 64-bit `reg` would write where the EXE never looks.
        WK_REG_EXE='C:\windows\syswow64\reg.exe'
        # Where the system folder of a 32-bit program lies on the disk.
        WK_SYSTEM_FILES='C:\windows\syswow64'
        # ProgramFilesDir as the 32-bit EXE reads it; C:\Program Files is the
        # 64-bit one there, known only to the environment (ProgramW6432).
        WK_PROGRAM_FILES='C:\Program Files (x86)'
        ;;
    *)
        echo "lib.sh: WK_ARCH must be win32 or win64, not [$WK_ARCH]" >&2
        exit 2
        ;;
esac
WK_EXE=$WK_WIN32_DIR/WKUNINSTALL.EXE
WK_PROGS_DIR=$WK_WIN32_DIR/tests/wine/progs
WK_STAND_INS_DIR=$WK_WIN32_DIR/tests/fixtures
WK_SAMPLE=$WK_SOURCE_DIR/tests/fixtures/sample/install.sh
WK_SNAPSHOT_PY=$WK_LIB_DIR/snapshot.py
# The compiled glibc locales of the scenarios with names beyond ASCII
# (make_locales.sh, the fixture wine_locales).
WK_LOCALE_DIR=$WK_WINE_DIR/locales

# The uninstaller as the product's installer places it, and its command.
WK_EXE_WIN='C:\windows\WKUNINSTALL.EXE'
WK_RUNONCE_COMMAND='"C:\windows\WKUNINSTALL.EXE" /C'

# Registry keys and values of the product and of the system records it uses.
WK_SETTINGS_KEY='HKLM\Software\Kestrova\Waypoint Keeper'
WK_VENDOR_SUBKEY='HKLM\Software\Kestrova\WaypointKeeper'
WK_CURRENT_VERSION='HKLM\Software\Microsoft\Windows\CurrentVersion'
WK_UNINSTALL_ENTRY="$WK_CURRENT_VERSION\\Uninstall\\Waypoint Keeper"
WK_RUN_KEY="$WK_CURRENT_VERSION\\Run"
WK_RUNONCE_KEY="$WK_CURRENT_VERSION\\RunOnce"
WK_SESSION_MANAGER='HKLM\System\CurrentControlSet\Control\Session Manager'
# The hook library's COM registration: its class and its ProgID.
WK_HOOK_CLSID_KEY='HKLM\Software\Classes\CLSID\{EEF429AD-8D9E-4652-B916-C3F7DDFA8652}'
WK_HOOK_PROGID_KEY='HKLM\Software\Classes\WaypointKeeper.Hook'
# The product's shortcuts: on the all-users desktop and in its program group.
WK_COMMON_DESKTOP='C:\users\Public\Desktop'
WK_PROGRAM_GROUP='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Waypoint Keeper'

# What a registry snapshot covers: every key the uninstaller may touch and
# their neighbours, without the bulky subkeys that nothing of ours touches.
# (All of HKLM\Software would take seconds to list: Wine answers a few
# thousand registry entries a second.)
WK_SNAPSHOT_KEYS=(
    -x 'Time Zones' -x Telephony
    'HKLM\Software\Kestrova'
    "$WK_CURRENT_VERSION"
    'HKCU\Software'
    "$WK_SESSION_MANAGER"
)
# In a 64-bit prefix the same keys of HKLM\Software through the 64-bit view
# too (HKLM64, see progs/wkregdump.c): the uninstaller is a 32-bit program,
# so any change there is one it must not make.
if [ "$WK_ARCH" = win64 ]; then
    WK_SNAPSHOT_KEYS+=('HKLM64\Software\Kestrova' 'HKLM64\Software\Microsoft\Windows\CurrentVersion')
fi

# ----------------------------------------------------------------------------
# Messages and assertions

wk_log() {
    echo "[wk ${WK_NAME:-}] $*" >&2
}

wk_fail() {
    echo "FAIL [${WK_NAME:-}]: $*" >&2
    exit 1
}

# wk_assert_eq <what> <expected> <seen>
wk_assert_eq() {
    if [ "$2" != "$3" ]; then
        wk_fail "$1: expected [$2], seen [$3]"
    fi
}

# wk_win_to_unix <windows path>: the Linux path of a file of the prefix,
# through its dosdevices link (drive letters are case-insensitive; the rest
# of the path is matched case-insensitively against what exists, as Wine does).
wk_win_to_unix() {
    "$WK_SOURCE_DIR/tests/fixtures/sample/winpath.sh" "$WK_PREFIX" "$1"
}

wk_assert_file() {
    [ -f "$(wk_win_to_unix "$1")" ] || wk_fail "expected the file $1 to exist, it does not"
}

wk_assert_no_file() {
    local unix
    unix=$(wk_win_to_unix "$1")
    [ ! -e "$unix" ] && [ ! -L "$unix" ] || wk_fail "expected $1 to be gone, it is still there"
}

wk_assert_dir() {
    [ -d "$(wk_win_to_unix "$1")" ] || wk_fail "expected the folder $1 to exist, it does not"
}

# ----------------------------------------------------------------------------
# The prefix and its sessions

# The environment of every Wine command of the test bed.
wk_wine_env() {
    export WINEARCH=$WK_ARCH
    export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
    export WINEDEBUG=${WK_WINEDEBUG:--all}
    export HOME=$WK_WINE_DIR/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
    export XDG_CACHE_HOME=$HOME/.cache
    export LC_ALL=${WK_LC_ALL:-C.UTF-8}
    if [ -n "${WK_LC_ALL:-}" ] && [ -d "$WK_LOCALE_DIR/$WK_LC_ALL" ]; then
        export LOCPATH=$WK_LOCALE_DIR
    fi
    unset WAYLAND_DISPLAY
    if [ -z "${WK_XVFB_PID:-}" ]; then
        unset DISPLAY
    fi
    mkdir -p "$HOME"
}

# wk_use_locale <locale> <code page>: every Wine process of this scenario,
# the sample installation and the restart included, runs in this compiled
# locale (ja_JP.UTF-8 or de_DE.UTF-8, see make_locales.sh), so Wine's ANSI
# code page is <code page> (iconv's name: CP932, CP1252) and Linux names in
# UTF-8 reach Windows programs as the Unicode names they are. Texts that Win32
# programs of the harness print in the ANSI code page are converted to UTF-8
# with wk_from_ansi. Called before wk_begin. The shell needs LOCPATH in its
# environment from its start (ctest gives it to scenarios that declare
# "# wk-locales:"), or bash warns that it cannot set the locale.
wk_use_locale() {
    [ -f "$WK_LOCALE_DIR/$1/LC_CTYPE" ] ||
        wk_fail "no compiled locale $1 in $WK_LOCALE_DIR: run the test wine_locales first"
    WK_LC_ALL=$1
    WK_CODEPAGE=$2
}

# wk_from_ansi: standard input in the scenario's ANSI code page (when it uses
# one, see wk_use_locale) to UTF-8; unchanged otherwise.
wk_from_ansi() {
    if [ -n "${WK_CODEPAGE:-}" ]; then
        iconv -f "$WK_CODEPAGE" -t UTF-8
    else
        cat
    fi
}

# wk_begin <name>: a fresh prefix for this scenario and a session kept alive.
wk_begin() {
    WK_NAME=$1
    WK_PREFIX=$WK_WINE_DIR/$WK_SCENARIOS_FOLDER/$WK_NAME
    WK_HARNESS=$WK_PREFIX/harness
    WK_SNAPSHOTS=$WK_PREFIX/snapshots
    WK_START_SECONDS=$SECONDS
    export WINEPREFIX=$WK_PREFIX
    wk_wine_env
    [ -f "$WK_TEMPLATE/.wk-template-stamp" ] ||
        wk_fail "no template prefix at $WK_TEMPLATE: run the test wine_template first"
    [ -f "$WK_EXE" ] || wk_fail "no $WK_EXE: build the win32 tree first"
    [ -f "$WK_PROGS_DIR/wkregdump.exe" ] || wk_fail "no test programs in $WK_PROGS_DIR"
    # A prefix left by an earlier failed run: end its server, then replace it.
    if [ -d "$WK_PREFIX" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        rm -rf "$WK_PREFIX"
    fi
    mkdir -p "$WK_WINE_DIR/$WK_SCENARIOS_FOLDER"
    # Shared with other scenarios, exclusive with make_template.sh, which
    # replaces the template while holding this lock.
    flock -s "$WK_TEMPLATE.lock" cp -a "$WK_TEMPLATE" "$WK_PREFIX"
    mkdir -p "$WK_HARNESS/bin" "$WK_SNAPSHOTS"
    cp "$WK_PROGS_DIR"/*.exe "$WK_HARNESS/bin/"
    trap wk_on_exit EXIT
    wk_session_start
}

wk_on_exit() {
    local status=$?
    set +e
    wk_session_stop
    wk_xvfb_stop
    if [ "$status" -eq 0 ]; then
        rm -rf "$WK_PREFIX"
        wk_log "passed in $((SECONDS - WK_START_SECONDS)) s"
    else
        echo "The prefix is kept for inspection: $WK_PREFIX" >&2
        echo "Re-run: cd build/native && ctest -R '^${WK_TEST:-wine32_$WK_NAME}\$' --output-on-failure" >&2
    fi
    exit "$status"
}

# A session kept alive (wineserver -p) and booted: the first Wine process runs
# "wineboot --init" and waits for it, RunOnce values and pending deletions
# included, so when wk_session_start returns the boot is over.
#
# Then one window is created and destroyed: the first window of a session
# makes Wine fill its own volatile keys (HKCU\Software\Wine\Temporary System
# Parameters), as a logon does on Windows, so they never show up as a change of
# the program under test. It also proves that windows can be created.
wk_session_start() {
    wineserver -p
    WK_SESSION=1
    wk_wine cmd /c exit >/dev/null || wk_fail "the prefix does not start a Wine session"
    wk_wine 'W:\bin\wkwindow.exe' WKWarmUp 'W:\warmup.ready' 0 ||
        wk_fail "no window can be created in this session (wkwindow.exe exit code $?)"
}

# Ends every process of this prefix and its wineserver, and waits until the
# server has exited (and saved the registry).
wk_session_stop() {
    if [ -n "${WK_SESSION:-}" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        WK_SESSION=
    fi
    wk_kill_prefix_processes
}

# Ends every process of this prefix that is still there, by its process id.
# A Wine program that was still starting when its server was ended (a power
# cut during a program start) can outlive the server and start a server of
# its own; it keeps the scenario's output open, and ctest would then wait for
# it until the scenario's time limit, long after the scenario passed.
wk_kill_prefix_processes() {
    local proc
    for proc in /proc/[0-9]*; do
        case $(readlink "$proc/exe" 2>/dev/null) in
            # The 32-bit and the 64-bit loader (a 64-bit prefix runs its
            # services and its desktop through wine64) and either server.
            */wine | */wine64 | */wine-preloader | */wine64-preloader | */wineserver*) ;;
            *) continue ;;
        esac
        if tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WK_PREFIX"; then
            kill -9 "${proc#/proc/}" 2>/dev/null || true
        fi
    done
}

# A restart: the session ends (every program, held files released) and the
# next one boots, deleting the files pending deletion and running RunOnce.
wk_restart() {
    wk_session_stop
    wk_session_start
}

# wk_wine <program> [args...]: a Wine command in this prefix, from W:\ as the
# current folder, ended after WK_WINE_TIMEOUT seconds (default 120). Its exit
# code is the program's. Note that `wine` builds the program's command line
# from its arguments: the program path is always quoted and an argument with
# blanks is quoted; for an exact command line use wk_launch.
wk_wine() {
    (cd "$WK_HARNESS" && timeout "${WK_WINE_TIMEOUT:-120}" wine "$@")
}

# wk_run_uninstaller [switches...]: runs C:\windows\WKUNINSTALL.EXE and
# waits; the exit code is left in WK_RC.
wk_run_uninstaller() {
    WK_RC=0
    wk_wine "$WK_EXE_WIN" "$@" || WK_RC=$?
}

# wk_launch "<command line>": starts a program with exactly this command line
# (through CreateProcessA in wklaunch.exe) and waits; exit code in WK_RC.
wk_launch() {
    WK_RC=0
    wk_wine 'W:\bin\wklaunch.exe' "$1" >"$WK_HARNESS/launch.log" 2>&1 || WK_RC=$?
    local seen
    seen=$(sed -n 's/^wklaunch: \[\(.*\)\]\r*$/\1/p' "$WK_HARNESS/launch.log")
    wk_assert_eq "the command line wklaunch used" "$1" "$seen"
    [ "$WK_RC" -ne 251 ] || wk_fail "wklaunch could not start [$1]: $(cat "$WK_HARNESS/launch.log")"
}

# wk_start_background <ready file name> <program> [args...]: starts a Wine
# program that writes W:\<ready file name> when it is ready, and waits for
# that file (up to 60 s). The program ends with the session.
wk_start_background() {
    local ready=$WK_HARNESS/$1
    shift
    rm -f "$ready"
    (cd "$WK_HARNESS" && exec wine "$@") >"$WK_HARNESS/background.log" 2>&1 &
    local waited=0
    while [ ! -s "$ready" ]; do
        if ! kill -0 $! 2>/dev/null; then
            wk_fail "the background program $1 ended before it was ready: $(cat "$WK_HARNESS/background.log")"
        fi
        [ "$waited" -lt 600 ] || wk_fail "the background program $1 was not ready after 60 s"
        sleep 0.1
        waited=$((waited + 1))
    done
}

# wk_map_drive <letter>: a drive <letter>: for this prefix, a folder
# drive_<letter> inside it (snapshots cover it like drive C:).
wk_map_drive() {
    local letter=${1,,}
    mkdir -p "$WK_PREFIX/drive_$letter"
    ln -sfn "../drive_$letter" "$WK_PREFIX/dosdevices/$letter:"
}

# ----------------------------------------------------------------------------
# The registry (through the running session)

# wk_reg <reg arguments...>: Wine's `reg` as a 32-bit program, in the view
# of the registry that the EXE sees (see WK_REG_EXE).
wk_reg() {
    wk_wine "$WK_REG_EXE" "$@"
}

# wk_reg_set <key> <name> <type> <data>: writes a value; reads it back, so a
# value whose text `wine reg` would alter is caught here.
wk_reg_set() {
    wk_reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null ||
        wk_fail "reg add $1 [$2] failed"
    if [ "$3" = REG_SZ ]; then
        wk_assert_eq "the value $1: $2 as written" "$4" "$(wk_reg_get "$1" "$2")"
    fi
}

wk_reg_delete_value() {
    wk_reg delete "$1" /v "$2" /f >/dev/null 2>&1 || wk_fail "reg delete $1 [$2] failed"
}

# wk_reg_dump <key>...: every key and value beneath, one line each (see
# progs/wkregdump.c for the format).
wk_reg_dump() {
    wk_wine 'W:\bin\wkregdump.exe' "$@" | tr -d '\r'
}

# wk_reg_get <key> <name>: prints a value's data as text (the part behind the
# type, e.g. sz:); fails with status 1 when the value does not exist. In a
# scenario with an ANSI code page of its own (wk_use_locale) the bytes beyond
# ASCII, which the dump writes as %XX, are given as the UTF-8 text they are
# in that code page; control bytes and "%" stay escaped ("%00" ends a string
# of a REG_MULTI_SZ).
wk_reg_get() {
    local line
    line=$(wk_wine 'W:\bin\wkregdump.exe' -n "$1" | tr -d '\r' |
        LC_ALL=C awk -F'\t' -v name="$2" '$1 == "V" && tolower($3) == tolower(name) { print $4; exit }')
    [ -n "$line" ] || return 1
    if [ -n "${WK_CODEPAGE:-}" ]; then
        printf '%s\n' "${line#*:}" | LC_ALL=C perl -pe 's/%([89A-F][0-9A-F])/chr(hex($1))/ge' |
            wk_from_ansi
    else
        printf '%s\n' "${line#*:}"
    fi
}

wk_reg_has_key() {
    [ -n "$(wk_wine 'W:\bin\wkregdump.exe' -n "$1" | tr -d '\r')" ]
}

wk_assert_value() {
    local seen
    seen=$(wk_reg_get "$1" "$2") || wk_fail "expected the value $1: $2, it does not exist"
    wk_assert_eq "the value $1: $2" "$3" "$seen"
}

wk_assert_no_value() {
    if wk_reg_get "$1" "$2" >/dev/null; then
        wk_fail "expected the value $1: $2 to be gone, it holds [$(wk_reg_get "$1" "$2")]"
    fi
}

# ----------------------------------------------------------------------------
# The sample installation

# wk_install_sample [install.sh options]: the sample installation of
# tests/fixtures/sample into this prefix (see install.sh --help).
wk_install_sample() {
    "$WK_SAMPLE" --prefix "$WK_PREFIX" --arch "$WK_ARCH" --exe "$WK_EXE" \
        --stand-ins "$WK_STAND_INS_DIR" "$@" ||
        wk_fail "the sample installation failed"
}

# ----------------------------------------------------------------------------
# Snapshots

# wk_snapshot <label>: the files of every drive of the prefix and the
# registry keys of WK_SNAPSHOT_KEYS, in $WK_SNAPSHOTS/<label>.
wk_snapshot() {
    local out=$WK_SNAPSHOTS/$1
    wk_reg_dump "${WK_SNAPSHOT_KEYS[@]}" >"$out.regdump" || wk_fail "the registry dump failed"
    {
        python3 "$WK_SNAPSHOT_PY" files "$WK_PREFIX" "$WK_SNAPSHOTS/hash-cache"
        python3 "$WK_SNAPSHOT_PY" registry "$out.regdump"
    } | LC_ALL=C sort >"$out"
}

# A new log of a run in a temporary folder, as a change line: every run of
# the uninstaller leaves one, so the changes leave them out. A planted file
# at a log's name that changed, or a log that disappeared, is no new file
# and still shows; tests/wine/scenarios/run_log.sh reads the logs themselves.
WK_NEW_LOG_LINE='^\+ file [^	]*\\Temp\\Waypoint Keeper Uninstall [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2} #[0-9]+\.log([[:space:]]|$)'

# wk_changes <before> <after>: the changes between two snapshots, new logs
# of the uninstaller's runs left out.
wk_changes() {
    python3 "$WK_SNAPSHOT_PY" changes "$WK_SNAPSHOTS/$1" "$WK_SNAPSHOTS/$2" |
        { grep -v -E -e "$WK_NEW_LOG_LINE" || true; }
}

# wk_expect_changes <before> <after> <<'EOF' ... EOF: the changes must be
# exactly the lines given on standard input ("- file C:\WKINFO.TXT", one per
# line, in any order; blank lines and lines starting with # are ignored).
# Everything else, every bystander file, folder, key and value included, must
# be identical.
wk_expect_changes() {
    local expected seen
    expected=$(grep -v -e '^[[:space:]]*$' -e '^[[:space:]]*#' | LC_ALL=C sort -u || true)
    seen=$(wk_changes "$1" "$2" | LC_ALL=C sort -u)
    if [ "$expected" != "$seen" ]; then
        {
            echo "FAIL [$WK_NAME]: the changes from snapshot $1 to $2 are not the expected ones"
            echo "  expected but not seen:"
            LC_ALL=C comm -23 <(printf '%s\n' "$expected") <(printf '%s\n' "$seen") |
                sed '/^$/d; s/^/    /'
            echo "  seen but not expected:"
            LC_ALL=C comm -13 <(printf '%s\n' "$expected") <(printf '%s\n' "$seen") |
                sed '/^$/d; s/^/    /'
        } >&2
        exit 1
    fi
}

# wk_expect_no_changes <before> <after>
wk_expect_no_changes() {
    wk_expect_changes "$1" "$2" </dev/null
}

# ----------------------------------------------------------------------------
# A display of the harness's own (for GUI scenarios)

# wk_xvfb_start: starts Xvfb on a display number that Xvfb itself finds free
# (-displayfd), exports DISPLAY, takes the null graphics driver out of the
# prefix and restarts the session, so that Wine draws on this display: the
# desktop process (started by the first window of a session) chooses the
# display driver for every later process, so it must start anew. Call it
# before the scenario's own steps (the restart runs RunOnce and the pending
# deletions).
wk_xvfb_start() {
    local fdfile=$WK_PREFIX/xvfb.display
    rm -f "$fdfile"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" >"$WK_PREFIX/xvfb.log" 2>&1 &
    WK_XVFB_PID=$!
    local waited=0
    while [ ! -s "$fdfile" ]; do
        kill -0 "$WK_XVFB_PID" 2>/dev/null || wk_fail "Xvfb did not start: $(cat "$WK_PREFIX/xvfb.log")"
        [ "$waited" -lt 100 ] || wk_fail "Xvfb gave no display number after 10 s"
        sleep 0.1
        waited=$((waited + 1))
    done
    DISPLAY=:$(head -n1 "$fdfile")
    export DISPLAY
    wk_wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
    wk_restart
}

wk_xvfb_stop() {
    if [ -n "${WK_XVFB_PID:-}" ]; then
        kill "$WK_XVFB_PID" 2>/dev/null || true
        wait "$WK_XVFB_PID" 2>/dev/null || true
        WK_XVFB_PID=
        unset DISPLAY
    fi
}

# ----------------------------------------------------------------------------
# Expected changes shared by the scenarios

# The registry changes of a cleanup run on the sample installation: the two
# folder values and the vendor subkey with its values go; the settings key
# stays (with its other value). Pass "no-data" when the scenario deleted
# DataFolder itself beforehand.
wk_expected_settings_removal() {
    echo "- value $WK_SETTINGS_KEY: InstallFolder"
    [ "${1:-}" = no-data ] || echo "- value $WK_SETTINGS_KEY: DataFolder"
    echo "- key $WK_VENDOR_SUBKEY"
    echo "- value $WK_VENDOR_SUBKEY: Schedule"
    echo "- value $WK_VENDOR_SUBKEY: LastCheckpoint"
}

# wk_expected_restart_changes <program folder> [<file>]: what the restart
# after an interactive uninstall changes: with <file>, the program file that
# was in use until then goes, and so do the program folder and the pending
# deletion; then the RunOnce command is used up and the cleanup run removes
# the information file and the product's settings.
wk_expected_restart_changes() {
    if [ -n "${2:-}" ]; then
        echo "- file $1\\$2"
        echo "- dir $1"
        echo "- value $WK_SESSION_MANAGER: PendingFileRenameOperations"
    fi
    echo "- value $WK_RUNONCE_KEY: WKCleanup"
    echo "- file C:\\WKINFO.TXT"
    wk_expected_settings_removal
}

# wk_leave_only_hook_library <program folder>: the sample's program files
# gone but WKHOOK.DLL (an uninstall cut after its last file step, the hook
# library in use until the restart): a cleanup run then finds the product
# gone, and has something to finish. While the folder holds more of the
# product, a cleanup run changes nothing at all.
wk_leave_only_hook_library() {
    local unix name
    unix=$(wk_win_to_unix "$1")
    for name in LICENSE.TXT README.TXT WAYPOINT.EXE WKRES.DAT WKSCHED.EXE; do
        rm -f "$unix/$name"
    done
}

# wk_expected_hook_library_cleanup <program folder> [no-data]: what that
# cleanup run changes: the hook library, then the records, the Add/Remove
# Programs entry last. The folder stays: the sample's data folder is inside
# it, and a subfolder does not hold the record.
wk_expected_hook_library_cleanup() {
    echo "- file $1\\WKHOOK.DLL"
    echo '- file C:\WKINFO.TXT'
    wk_expected_settings_removal "${2:-}"
    wk_expected_entry_removal
}

# The registry changes when the Add/Remove Programs entry goes.
wk_expected_entry_removal() {
    echo "- key $WK_UNINSTALL_ENTRY"
    echo "- value $WK_UNINSTALL_ENTRY: DisplayName"
    echo "- value $WK_UNINSTALL_ENTRY: UninstallString"
    echo "- value $WK_UNINSTALL_ENTRY: QuietUninstallString"
}

# wk_expected_program_files <program folder> [name...]: the program files
# of the sample going, except those named.
wk_expected_program_files() {
    local folder=$1 name
    shift
    for name in LICENSE.TXT README.TXT WAYPOINT.EXE WKHOOK.DLL WKRES.DAT WKSCHED.EXE; do
        [[ " $* " == *" $name "* ]] || echo "- file $folder\\$name"
    done
}

# wk_expected_data_removal <data folder>: the product's data folder and
# everything the sample put in it going.
wk_expected_data_removal() {
    local data=$1 item
    echo "- dir $data"
    for item in 'dir First' 'file First\CHECKPT.001' 'file First\CHECKPT.002' 'dir Latest' \
        'file Latest\CHECKPT.009' 'dir Latest\Index' 'file Latest\Index\INDEX.DAT' \
        'dir Preserved' 'file Preserved\SAVED.001' 'dir WK' 'file WK\WK.INI' 'file WKLOG.TXT'; do
        echo "- ${item%% *} $data\\${item#* }"
    done
}

# The hook library's COM registration, as DllUnregisterServer removes it (a
# snapshot names a key's default value with an empty name).
wk_expected_com_removal() {
    local key
    for key in "$WK_HOOK_CLSID_KEY" "$WK_HOOK_CLSID_KEY\\InprocServer32" \
        "$WK_HOOK_CLSID_KEY\\ProgID" "$WK_HOOK_PROGID_KEY" "$WK_HOOK_PROGID_KEY\\CLSID"; do
        printf -- '- key %s\n- value %s: \n' "$key" "$key"
    done
    echo "- value $WK_HOOK_CLSID_KEY\\InprocServer32: ThreadingModel"
}

# What an uninstall takes away from the product's records: the shortcuts,
# the Add/Remove Programs entry and the Run value.
wk_expected_record_removal() {
    cat <<CHANGES
- file $WK_COMMON_DESKTOP\\Waypoint Keeper.LNK
- dir $WK_PROGRAM_GROUP
- file $WK_PROGRAM_GROUP\\Read Me.lnk
- file $WK_PROGRAM_GROUP\\Uninstall Waypoint Keeper.lnk
- file $WK_PROGRAM_GROUP\\Waypoint Keeper.lnk
- value $WK_RUN_KEY: WaypointKeeper
CHANGES
    wk_expected_entry_removal
}

# The same before the restart, when the RunOnce command has come too.
wk_expected_record_changes() {
    wk_expected_record_removal
    echo "+ value $WK_RUNONCE_KEY: WKCleanup"
}

# The scheduler stand-in's count of the "/KILL" requests it was given.
wk_expected_kill_request() {
    echo "+ key HKCU\\Software\\WKTest"
    echo "+ value HKCU\\Software\\WKTest: KillRequests"
}
