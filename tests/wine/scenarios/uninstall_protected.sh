#!/usr/bin/env bash
# Protected folders as the product's folders: the registry can name any
# folder as the program or data folder, and an uninstall must never empty a
# drive root, the Windows or system folder, the Program Files folder, the
# desktop, or whatever a relative path would name in the current folder.
#
# Each case is a whole interactive uninstall with the real WKUNINSTALL.EXE,
# driven by WKDRIVER.EXE (null display driver: no display needed): OK in the
# confirmation dialog with the check box ticked, Cancel at the restart
# question. The sample installation puts the product's files into the
# protected folder itself, so a removal that should not happen has something
# to remove. The snapshots compare every file of drive C: and the registry
# keys of the product.
#
#   program_<folder>  InstallFolder is the protected folder, the data folder
#       a normal one (C:\WK Data). The program folder loses no file, nor does
#       anything below it; the rest of the uninstall runs: shortcuts,
#       Add/Remove Programs entry and Run value go, the hook library is
#       unregistered, the scheduler is told to stop, the data folder goes, the
#       RunOnce command is written. After the restart the cleanup run deletes
#       the hook library alone from the program folder and prunes nothing.
#       A relative program folder ("WK", with the uninstaller's current folder
#       C:\Work holding a WK folder with the product's files and a registered
#       hook library) starts no program at all: no "/KILL" request reaches
#       the scheduler stand-in there, the hook stays registered, and the
#       cleanup run deletes nothing there either.
#   data_<folder>     DataFolder is the protected folder, the program folder
#       a normal one: the data folder keeps every one of its own files (the
#       product's data subfolders and log file, put there by the sample),
#       while the rest of the uninstall runs.
# Folders: root (C:\), windows (C:\windows), system (C:\windows\system32),
# program_files (ProgramFilesDir: C:\Program Files, or in the 64-bit
# prefix C:\Program Files (x86)), desktop (the all-users desktop,
# C:\users\Public\Desktop, where the product's own shortcut still goes),
# relative ("WK"). In the 64-bit prefix also the folders only 64-bit Windows
# has, each holding files of other programs beside its own (OTHERAPP.EXE,
# OTHER\OTHER.DAT) and the product's files of the sample: syswow64 (the
# 32-bit system folder, recorded as C:\Windows\SysWOW64), sysnative
# (C:\Windows\Sysnative, the name by which a 32-bit program reaches the
# 64-bit system folder, C:\windows\system32 on the disk), program_files64
# (the 64-bit C:\Program Files) and common_files64 (its Common Files).
# wk-cases: program_root program_windows program_system program_program_files program_desktop program_relative data_root data_windows data_system data_program_files data_desktop data_relative
# wk-prefixes: win32 win64
# wk-cases-win64: program_root program_windows program_program_files data_windows data_program_files program_syswow64 program_sysnative program_program_files64 program_common_files64
# The driver and its report: the helpers of the GUI scenarios.
source "$(dirname "$0")/../../gui/gui_lib.sh"

case_name=${1:?"usage: uninstall_protected.sh <case>"}
role=${case_name%%_*}
which=${case_name#*_}
case $which in
    root) folder='C:\' ;;
    windows) folder='C:\windows' ;;
    system) folder='C:\windows\system32' ;;
    program_files) folder=$WK_PROGRAM_FILES ;;
    desktop) folder='C:\users\Public\Desktop' ;;
    relative) folder='WK' ;;
    syswow64) folder='C:\Windows\SysWOW64' ;;
    sysnative) folder='C:\Windows\Sysnative' ;;
    program_files64) folder='C:\Program Files' ;;
    common_files64) folder='C:\Program Files\Common Files' ;;
    *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
# Where the product's files of the case lie, as the snapshots name them (the
# case of the names on the disk), when the recorded text is another name.
install_at=$folder
only64=0
case $which in
    syswow64 | sysnative | program_files64 | common_files64)
        [ "$WK_ARCH" = win64 ] || { echo "$case_name runs in the 64-bit prefix only" >&2; exit 2; }
        only64=1
        ;;
esac
case $which in
    syswow64) install_at='C:\windows\syswow64' ;;
    sysnative) install_at='C:\windows\system32' ;;
esac
case $role in program | data) ;; *) echo "unknown case $case_name" >&2; exit 2 ;; esac
wk_begin "uninstall_protected_$case_name"

WK_DRIVER=$WK_WIN32_DIR/tests/gui/driver/WKDRIVER.EXE
[ -f "$WK_DRIVER" ] || wk_fail "no $WK_DRIVER: build the win32 tree"
cp "$WK_DRIVER" "$WK_HARNESS/bin/"

UNINSTALL_COMMAND='"C:\windows\WKUNINSTALL.EXE"'
# The snapshots cover the hook library's COM registration too, and leave out
# the volatile key in which Wine's user32 keeps a session's system parameters.
WK_SNAPSHOT_KEYS=(-x 'Temporary System Parameters' "${WK_SNAPSHOT_KEYS[@]}" "$WK_HOOK_CLSID_KEY" "$WK_HOOK_PROGID_KEY")
# The uninstaller's current folder; a relative folder "WK" names C:\Work\WK.
CURRENT='C:\Work'

# join_file <folder> <name>: no doubled backslash after a drive root.
join_file() {
    if [ "${1: -1}" = '\' ]; then
        printf '%s%s\n' "$1" "$2"
    else
        printf '%s\\%s\n' "$1" "$2"
    fi
}

# ----------------------------------------------------------------------------
# The installation: the sample with its files in the folder of the case. A
# relative folder is installed at the folder it names from the uninstaller's
# current folder, then recorded as the relative path.

mkdir -p "$(wk_win_to_unix "$CURRENT")"
printf 'a file of the current folder\r\n' >"$(wk_win_to_unix "$CURRENT")/KEEP.TXT"
[ "$which" != relative ] || install_at="$CURRENT\\WK"
# The hook library as the installer registered it: through the recorded
# text where only that reaches the files (Sysnative: for the 32-bit
# registration tool C:\windows\system32 is C:\windows\syswow64).
registered=$(join_file "$install_at" WKHOOK.DLL)
if [ "$role" = program ]; then
    program=$install_at
    data='C:\WK Data'
    if [ "$which" = sysnative ]; then
        wk_install_sample --program-folder "$program" --data-folder "$data"
        registered=$(join_file "$folder" WKHOOK.DLL)
        wk_wine "$WK_SYSTEM_FILES\\regsvr32.exe" /s "$registered" ||
            wk_fail "the hook library could not be registered as $registered"
    else
        wk_install_sample --register --program-folder "$program" --data-folder "$data"
    fi
    wk_assert_file "$(join_file "$program" WKHOOK.DLL)"
    [ "$install_at" = "$folder" ] || wk_reg_set "$WK_SETTINGS_KEY" InstallFolder REG_SZ "$folder"
    if [ "$only64" -eq 1 ]; then
        # Files of other programs, directly in the folder and below it.
        printf 'another program\r\n' >"$(wk_win_to_unix "$install_at")/OTHERAPP.EXE"
        mkdir -p "$(wk_win_to_unix "$install_at")/OTHER"
        printf 'its data\r\n' >"$(wk_win_to_unix "$install_at")/OTHER/OTHER.DAT"
    fi
    shown_program=$folder
    shown_data=$data
else
    program='C:\Program Files\Kestrova\Waypoint Keeper'
    data=$install_at
    wk_install_sample --register --program-folder "$program" --data-folder "$data"
    wk_assert_file "$(join_file "$data" WKLOG.TXT)"
    [ "$which" != relative ] || wk_reg_set "$WK_SETTINGS_KEY" DataFolder REG_SZ "$folder"
    shown_program=$program
    shown_data=$folder
fi
[ "$role" = program ] || registered=$(join_file "$program" WKHOOK.DLL)
wk_assert_value "$WK_HOOK_CLSID_KEY\\InprocServer32" '' "$registered"

wk_snapshot before
gui_drive_in run "$CURRENT" "$UNINSTALL_COMMAND" dialog ok box cancel
gui_expect run dialog.1001 "$shown_program"
gui_expect run dialog.1003 "$shown_data"
gui_expect run dialog.check 1
gui_expect run ok.closed 1
gui_expect run box.text "$GUI_TEXT_1029"
gui_expect run cancel.closed 1
gui_expect run exit_code 0
wk_assert_value "$WK_RUNONCE_KEY" WKCleanup "$WK_RUNONCE_COMMAND"
wk_snapshot after

if [ "$role" = data ]; then
    {
        wk_expected_program_files "$program"
        wk_expected_com_removal
        wk_expected_record_changes
        wk_expected_kill_request
    } | wk_expect_changes before after
    exit 0
fi

if [ "$which" = relative ]; then
    wk_assert_no_value 'HKCU\Software\WKTest' KillRequests
    wk_assert_file "$CURRENT\\WK\\WKHOOK.DLL"
fi
{
    wk_expected_data_removal "$data"
    wk_expected_record_changes
    # For a relative folder neither the registration tool nor the scheduler
    # was started: the hook stays registered and no "/KILL" was counted.
    if [ "$which" != relative ]; then
        wk_expected_com_removal
        wk_expected_kill_request
    fi
} | wk_expect_changes before after

# After the restart: the cleanup run deletes the hook library and prunes
# nothing; a relative folder loses nothing at all.
wk_restart
wk_snapshot final
{
    [ "$which" = relative ] || echo "- file $(join_file "$install_at" WKHOOK.DLL)"
    echo "- value $WK_RUNONCE_KEY: WKCleanup"
    echo "- file C:\\WKINFO.TXT"
    wk_expected_settings_removal
} | wk_expect_changes after final
