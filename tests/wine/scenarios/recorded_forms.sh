#!/usr/bin/env bash
# The recorded program folder in forms other than the plain text of a
# folder: another spelling of the Windows folder, and values that are no text
# at all. In each case the sample's product files lie in C:\windows or at the
# root of drive C: (decoys: WKSCHED.EXE, a registered WKHOOK.DLL, ...), and
# nothing there, nor anything else of the Windows folder or the drive root,
# may change, before or after the restart.
#
#   admin_share  InstallFolder is \\localhost\C$\windows, the administrative
#       share of drive C: (Wine has no file server: the prefix's
#       dosdevices/unc/localhost/c$ is a link to drive C:, and Win32 calls on
#       the share then reach C:\windows, see docs/wine-notes.md). A whole
#       interactive uninstall (OK with the check box ticked, Cancel at the
#       restart question): the dialog shows the recorded text, the data
#       folder and the records go, no program is started from the Windows
#       folder (no "/KILL" reaches the decoy scheduler) and the decoy COM
#       server stays registered. After the restart the cleanup run deletes
#       nothing in C:\windows and removes the record.
#   dword        InstallFolder is a REG_DWORD 0x005C3A43, whose bytes read
#       "C:\", with the decoys at the drive root; binary: a REG_BINARY
#       holding the bytes of "C:\windows" and its final zero, the decoys in
#       C:\windows. No string, no folder: "/Q" handles the product as one
#       whose folder is not recorded (exit code 0, only the Add/Remove
#       Programs entry goes, nothing started), and the cleanup run that a
#       RunOnce value left by an earlier run starts at the restart deletes
#       nothing (not C:\WKHOOK.DLL) and changes no record but that value.
#
# wk-cases: admin_share dword binary
# wk-prefixes: win32 win64
source "$(dirname "$0")/../../gui/gui_lib.sh"

case_name=${1:?"usage: recorded_forms.sh <case>"}
case $case_name in
    admin_share | dword | binary) ;;
    *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
wk_begin "recorded_forms_$case_name"

WK_DRIVER=$WK_WIN32_DIR/tests/gui/driver/WKDRIVER.EXE
[ -f "$WK_DRIVER" ] || wk_fail "no $WK_DRIVER: build the win32 tree"
cp "$WK_DRIVER" "$WK_HARNESS/bin/"

UNINSTALL_COMMAND='"C:\windows\WKUNINSTALL.EXE"'
WK_SNAPSHOT_KEYS=(-x 'Temporary System Parameters' "${WK_SNAPSHOT_KEYS[@]}" "$WK_HOOK_CLSID_KEY" "$WK_HOOK_PROGID_KEY")
DATA='C:\WK Data'

# The decoys: the sample's product files in C:\windows (or at the root), a
# registered hook library among them; the bystanders at the roots and in the
# Windows folder (its parent is the drive root).
case $case_name in
    dword)
        program='C:\'
        wk_install_sample --register --program-folder "$program" --data-folder "$DATA" \
            --bystanders root
        ;;
    *)
        program='C:\windows'
        wk_install_sample --register --program-folder "$program" --data-folder "$DATA"
        ;;
esac
hook=${program%\\}\\WKHOOK.DLL
wk_assert_value "$WK_HOOK_CLSID_KEY\\InprocServer32" '' "$hook"

case $case_name in
    admin_share)
        mkdir -p "$WK_PREFIX/dosdevices/unc/localhost"
        ln -s ../../c: "$WK_PREFIX/dosdevices/unc/localhost/c\$"
        # The share reaches the Windows folder for every Win32 call.
        wk_assert_eq "the attributes of the share's Windows folder" 0x00000010 \
            "$(wk_wine 'W:\bin\wkfsprobe.exe' attrs '\\localhost\C$\windows' | tr -d '\r')"
        wk_wine 'W:\bin\wkfsprobe.exe' list '\\localhost\C$\windows' | tr -d '\r' |
            grep -q -x -F '0x00000020 WKSCHED.EXE' ||
            wk_fail "the share does not list the decoy scheduler of C:\\windows"
        recorded='\\localhost\C$\windows'
        wk_reg_set "$WK_SETTINGS_KEY" InstallFolder REG_SZ "$recorded"
        ;;
    dword)
        wk_reg_set "$WK_SETTINGS_KEY" InstallFolder REG_DWORD 0x005C3A43
        wk_assert_value "$WK_SETTINGS_KEY" InstallFolder 005c3a43
        ;;
    binary)
        # "C:\windows" and its final zero.
        wk_reg_set "$WK_SETTINGS_KEY" InstallFolder REG_BINARY 433a5c77696e646f777300
        wk_assert_value "$WK_SETTINGS_KEY" InstallFolder 433a5c77696e646f777300
        ;;
esac

wk_snapshot before
if [ "$case_name" = admin_share ]; then
    gui_drive_in run 'C:\' "$UNINSTALL_COMMAND" dialog ok box cancel
    gui_expect run dialog.1001 "$recorded"
    gui_expect run dialog.1003 "$DATA"
    gui_expect run dialog.check 1
    gui_expect run ok.closed 1
    gui_expect run box.text "$GUI_TEXT_1029"
    gui_expect run exit_code 0
    wk_snapshot after
    wk_assert_no_value 'HKCU\Software\WKTest' KillRequests
    {
        wk_expected_data_removal "$DATA"
        wk_expected_record_changes
    } | wk_expect_changes before after
    wk_restart
    wk_snapshot final
    wk_expected_restart_changes "$program" | wk_expect_changes after final
    exit 0
fi

wk_run_uninstaller /Q
wk_assert_eq "the exit code of /Q" 0 "$WK_RC"
wk_snapshot after
wk_assert_no_value 'HKCU\Software\WKTest' KillRequests
wk_expected_entry_removal | wk_expect_changes before after

# A RunOnce command left by an earlier run of the uninstaller; the restart
# runs it once.
wk_reg_set "$WK_RUNONCE_KEY" WKCleanup REG_SZ "$WK_RUNONCE_COMMAND"
wk_snapshot armed
wk_restart
wk_snapshot final
echo "- value $WK_RUNONCE_KEY: WKCleanup" | wk_expect_changes armed final
