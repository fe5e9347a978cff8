# Sourced. Driving Inkfence's tray menu as a user does, with xdotool: the
# icon, its menu, the Quit item and the commitment phrase window. Needs
# common.sh and DISPLAY.

# The first Inkfence window among the tray's. awk reads to the end, so no
# writer before it dies of SIGPIPE under pipefail.
tray_icon() {
    xwininfo -root -tree | awk '/"panel"/ {panel = NR}
        panel && NR <= panel + 8 && tolower($0) ~ /inkfence/ && !id {id = $1}
        END {if (!id) exit 1; print id}'
}

# Inkfence's own windows: the tray icon and menus are override-redirect, the
# phrase window is managed by the window manager.
inkfence_windows() { xdotool search --onlyvisible --class inkfence 2>/dev/null || true; }
menu_open() { # icon
    local id
    for id in $(inkfence_windows); do
        [[ $id != "$1" && $(xwininfo -id "$id") == *"Override Redirect State: yes"* \
            && $(xprop -id "$id" _NET_WM_WINDOW_TYPE) != *TOOLTIP* ]] && return 0
    done
    return 1
}
phrase_window() {
    local id
    for id in $(inkfence_windows); do
        [[ $(xwininfo -id "$id") == *"Override Redirect State: no"* ]] && { echo "$id"; return 0; }
    done
    return 1
}

# Clicks the tray icon and chooses the menu's last item, Quit. Returns 1
# when no icon or no menu came.
choose_quit() {
    local icon X Y WIDTH HEIGHT SCREEN WINDOW
    wait_for 20 tray_icon || return 1
    icon=$(($(tray_icon)))
    eval "$(xdotool getwindowgeometry --shell "$icon")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
    wait_for 10 menu_open "$icon" || return 1
    xdotool key Up Return
}

# Types $1 by hand into the open phrase window and confirms with Return.
type_phrase() {
    local id
    id=$(phrase_window) || return 1
    timeout 10 xdotool windowactivate --sync "$id" || return 1
    xdotool type --delay 5 "$1"
    xdotool key Return
}
