#!/usr/bin/env bash
# The uninstaller at work, on the sample installation in a Wine prefix of its
# own (build/demo/prefix):
#   1. the sample installation, as the product's installer leaves it (COM
#      server registered, scheduler running), and what it consists of;
#   2. the real WKUNINSTALL.EXE in a Wine virtual desktop: on your display
#      when DISPLAY works (you answer the dialog yourself), otherwise on an
#      X server of the demo's own with scripted answers (OK with the box
#      ticked, Cancel at the restart question); the dialog is saved as
#      build/demo/dialog.png;
#   3. the restart (a new Wine session, which runs the RunOnce cleanup);
#   4. what was removed and what was kept, and the paths of the logs that
#      the uninstall and the cleanup run wrote to the temporary folder.
# WK_DEMO_DISPLAY=own uses the demo's own X server even when DISPLAY works.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$source_dir/tests/gui/gui_lib.sh"

demo=$source_dir/build/demo
report=$demo/driver.report

# What the listing shows: "<group>|<what>", where <what> is a Windows path or
# "<key>: <value name>" or "<key>\" (a key).
settings='HKLM\Software\Kestrova\Waypoint Keeper'
current='HKLM\Software\Microsoft\Windows\CurrentVersion'
items=(
    "product|$GUI_PROGRAM\\WKSCHED.EXE"
    "product|$GUI_PROGRAM\\WKHOOK.DLL"
    "product|$GUI_PROGRAM\\WAYPOINT.EXE"
    "product|$GUI_PROGRAM\\LICENSE.TXT"
    "product|$GUI_DATA\\Latest\\CHECKPT.009"
    "product|$GUI_DATA\\WKLOG.TXT"
    "product|C:\\users\\Public\\Desktop\\Waypoint Keeper.LNK"
    "product|C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Waypoint Keeper\\Waypoint Keeper.lnk"
    "product|C:\\WKINFO.TXT"
    "product|$settings: InstallFolder"
    "product|$settings: DataFolder"
    "product|HKLM\\Software\\Kestrova\\WaypointKeeper\\"
    "product|$current\\Uninstall\\Waypoint Keeper\\"
    "product|$current\\Run: WaypointKeeper"
    "product|HKLM\\Software\\Classes\\CLSID\\{EEF429AD-8D9E-4652-B916-C3F7DDFA8652}\\"
    "product|$current\\RunOnce: WKCleanup"
    "stays|C:\\windows\\WKUNINSTALL.EXE"
    "stays|C:\\windows\\system32\\ENUWK32.dll"
    "stays|$settings: Version"
    "bystander|$GUI_PROGRAM\\.wkstate"
    "bystander|C:\\Program Files\\Kestrova\\Other Product\\OTHER.EXE"
    "bystander|C:\\Program Files\\Kestrova\\Other Product\\Data\\OTHER.DAT"
    "bystander|C:\\Program Files\\Kestrova\\KESTROVA.TXT"
    "bystander|C:\\Program Files\\Kestrova\\Waypoint KeeperX\\KEEP.TXT"
    "bystander|C:\\KEEP-ROOT.TXT"
    "bystander|C:\\WKINFO.TXT.BAK"
    "bystander|HKLM\\Software\\Kestrova\\Other Product: InstallFolder"
    "bystander|HKLM\\Software\\Kestrova\\WaypointKeeperX: Keep"
    "bystander|$current\\Uninstall\\Other Product: UninstallString"
    "bystander|$current\\Run: OtherProduct"
)

# state <what>: what the item holds now (a file's hash, a value's data, a
# key's presence), or nothing when it is absent; from the registry dump in
# $demo/registry.now.
state() {
    local what=$1
    case $what in
        *': '*)
            awk -F'\t' -v key="${what%%: *}" -v name="${what#*: }" \
                '$1 == "V" && tolower($2) == tolower(key) && tolower($3) == tolower(name) { print $4 }' \
                "$demo/registry.now"
            ;;
        *'\')
            awk -F'\t' -v key="${what%\\}" '$1 == "K" && tolower($2) == tolower(key) { print "key" }' \
                "$demo/registry.now"
            ;;
        *)
            local unix
            unix=$(wk_win_to_unix "$what")
            if [ -f "$unix" ]; then
                sha256sum "$unix" | cut -d' ' -f1
            fi
            ;;
    esac
}

take_states() {
    wk_reg_dump 'HKLM\Software\Kestrova' "$current\\Uninstall" "$current\\Run" "$current\\RunOnce" \
        'HKLM\Software\Classes\CLSID\{EEF429AD-8D9E-4652-B916-C3F7DDFA8652}' >"$demo/registry.now"
    local item
    for item in "${items[@]}"; do
        printf '%s\n' "$(state "${item#*|}")"
    done >"$demo/states.$1"
}

show_value() {
    case $2 in
        sz:*) printf '  = %s' "${2#sz:}" ;;
    esac
}

list_before() {
    local i=0 item group what now last=
    mapfile -t now <"$demo/states.before"
    echo
    echo "Before the uninstall"
    for item in "${items[@]}"; do
        group=${item%%|*} what=${item#*|}
        if [ "$group" != "$last" ]; then
            case $group in
                product) echo "  The product (the uninstall removes it):" ;;
                stays) echo "  Left in place on purpose:" ;;
                bystander) echo "  Bystanders (must stay byte for byte):" ;;
            esac
            last=$group
        fi
        if [ -n "${now[i]}" ]; then
            echo "    present  $what$(show_value "$what" "${now[i]}")"
        else
            echo "    absent   $what"
        fi
        i=$((i + 1))
    done
}

list_after() {
    local i=0 item group what before after removed=() kept=() changed=() bystanders=0
    mapfile -t before <"$demo/states.before"
    mapfile -t after <"$demo/states.after"
    for item in "${items[@]}"; do
        group=${item%%|*} what=${item#*|}
        if [ -n "${before[i]}" ] && [ -z "${after[i]}" ]; then
            removed+=("$what")
        elif [ -n "${before[i]}" ] && [ "${before[i]}" != "${after[i]}" ]; then
            changed+=("$what")
        elif [ -n "${after[i]}" ]; then
            if [ "$group" = bystander ]; then
                bystanders=$((bystanders + 1))
            else
                kept+=("$what")
            fi
        fi
        i=$((i + 1))
    done
    echo
    echo "After the uninstall and the restart"
    echo "  Removed:"
    printf '    %s\n' "${removed[@]:-(nothing)}"
    echo "  Kept:"
    printf '    %s\n' "${kept[@]:-(nothing)}"
    if [ ${#changed[@]} -gt 0 ]; then
        echo "  CHANGED (neither removed nor kept as it was):"
        printf '    %s\n' "${changed[@]}"
    fi
    echo "  Bystanders: $bystanders of $(printf '%s\n' "${items[@]}" | grep -c '^bystander|') kept, byte for byte"
}

# ---------------------------------------------------------------------------

echo "Waypoint Keeper uninstall demo (prefix: build/demo/prefix)"
gui_showcase_begin "$demo"
mode=own
if [ "${WK_DEMO_DISPLAY:-}" != own ] && [ -n "$GUI_USER_DISPLAY" ] &&
    xdpyinfo -display "$GUI_USER_DISPLAY" >/dev/null 2>&1; then
    mode=user
fi
gui_showcase_display "$mode"
wk_install_sample --register >/dev/null
gui_start_scheduler
take_states before
list_before
touch "$demo/logs.marker"

echo
if [ "$mode" = user ]; then
    cat <<'EOF'
On your display, in the window "WaypointKeeper - Wine desktop":
  the dialog "Waypoint Keeper Uninstall" shows the two folders. Leave the
  box ticked to remove the data too, and press OK (or Cancel to keep
  everything). At the question about restarting, press Cancel to let this
  demo restart the session, or OK to see the uninstaller request it.
Waiting for you (15 minutes at most)...
EOF
    gui_showcase_drive "$report" --timeout=900000 --await-window=WKSchedulerWindow "$WK_EXE_WIN" \
        dialog 'wait:W:\dialog.taken' end settle:wineboot.exe,WKUNINSTALL.EXE
else
    echo "Running WKUNINSTALL.EXE on the demo's own X server: OK with the box ticked,"
    echo "then Cancel at the restart question."
    gui_showcase_drive "$report" --timeout=60000 --await-window=WKSchedulerWindow "$WK_EXE_WIN" \
        dialog 'wait:W:\dialog.taken' ok box cancel
fi
gui_await_report "$report" dialog.main_x11_window 120
gui_window_picture "$report" dialog "$demo/dialog.png"
: >"$WK_HARNESS/dialog.taken"
echo "The dialog as shown: build/demo/dialog.png"
gui_await_report "$report" exit_code 1000
wait "$GUI_DRIVER_PID" || wk_fail "the driver failed: $(cat "$report")"
echo "WKUNINSTALL.EXE ended with exit code $(sed -n 's/^exit_code=//p' "$report" | tr -d '\r')."

if wk_reg_get "$current\\RunOnce" WKCleanup >/dev/null; then
    echo "The cleanup waits in RunOnce: $(wk_reg_get "$current\\RunOnce" WKCleanup)"
    echo "Restarting (a new Wine session runs the RunOnce command)..."
    wk_restart
elif ! wk_reg_has_key "$current\\Uninstall\\Waypoint Keeper"; then
    echo "The restart was requested, and Wine restarted the session: the cleanup has run."
fi
take_states after
list_after
echo
echo "The logs of the runs (the temporary folder of the prefix):"
find "$WK_PREFIX/drive_c" -name 'Waypoint Keeper Uninstall *.log' -newer "$demo/logs.marker" |
    LC_ALL=C sort | while IFS= read -r log; do
    echo "  ${log#"$source_dir"/}"
done
