#!/usr/bin/env bash
# The Debian package as a user gets it: made by CPack from this build tree,
# its file list checked, unpacked into a throw-away root, and the files that
# name places of the install read there as the desktop and the browsers
# read them.
# Last, the unpacked program is started, which needs the throw-away
# desktop of desktop-session.sh.
# Needs: BUILD (the build tree), VERSION, EXTENSION (the build's unpacked
# extension), and DEB (a package made) or CPACK (to make one).
set -euo pipefail
: "${BUILD:?}" "${VERSION:?}" "${EXTENSION:?}" "${DISPLAY:?run inside desktop-session.sh}"
[[ -n ${DEB:-} ]] || : "${CPACK:?}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A package already made (DEB, as the README's Install section makes it), or
# one made here in its own output folder: a package the user made in the
# build tree stays.
if [[ -n ${DEB:-} ]]; then
    deb=$DEB
else
    if ! "$CPACK" --config "$BUILD/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
        cat "$work/cpack.log" >&2
        echo "FAIL: CPack could not make the package" >&2
        exit 1
    fi
    deb="$work/out/inkfence_${VERSION}_$(dpkg --print-architecture).deb"
fi
if [[ ! -f $deb ]]; then
    ls "$work/out" >&2
    echo "FAIL: no $(basename "$deb")" >&2
    exit 1
fi
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# The control fields that decide whether apt can install it and run it.
[[ $(dpkg-deb -f "$deb" Package) == inkfence ]] || fail "the package is not named inkfence"
[[ $(dpkg-deb -f "$deb" Version) == "$VERSION" ]] || fail "the package's version is not $VERSION"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6dbus6 libqt6network6 libsecret-1-0 libsodium23 libxcb-res0 qt6-qpa-plugins xdg-utils; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
# Removal takes everything: no maintainer scripts whose work would need
# undoing, and no conffiles, which apt-get remove leaves behind.
dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep . | sort >"$work/control-files"
printf '%s\n' control md5sums >"$work/control-expected"
diff -u "$work/control-expected" "$work/control-files" >&2 || fail "the package's control files differ (- expected, + packaged)"

# What apt shows: a summary, then paragraphs of one-space lines, with " ."
# between them, and nothing that Debian's own checker calls an error.
dpkg-deb -f "$deb" Description >"$work/description"
summary=$(head -n1 "$work/description")
[[ $(sed -n 2p "$work/description") != " $summary" ]] || fail "the long description repeats the summary"
grep -n '^  ' "$work/description" >&2 && fail "description lines shown as preformatted (two leading spaces)"
tail -n +2 "$work/description" | grep -nv '^ [^ ]' >&2 && fail "description lines that are not one-space text or ' .'"
lintian --no-tag-display-limit --suppress-tags "${LINTIAN_ACCEPTED:-}" "$deb" >"$work/lintian" 2>&1 || true
grep '^E:' "$work/lintian" >&2 && fail "lintian finds errors in the package"
sed -n 's/^W: /lintian warning: /p' "$work/lintian"

# Every file and link, exactly: nothing missing, nothing stray (a test
# program or a build tool), all owned by root.
manifest=com.quillstreak.inkfence.json
shared_manifest=/usr/share/inkfence/native-messaging-hosts/$manifest
{
    echo "./usr/bin/inkfence"
    echo "./usr/lib/systemd/user/inkfence.service"
    echo "./usr/libexec/inkfence/inkfence-browser-host"
    echo "./usr/libexec/inkfence/inkfence-install-update"
    echo "./usr/share/applications/com.quillstreak.inkfence.desktop"
    echo "./usr/share/dbus-1/services/com.quillstreak.inkfence.service"
    echo "./usr/share/doc/inkfence/changelog.gz"
    echo "./usr/share/polkit-1/actions/com.quillstreak.inkfence.install-update.policy"
    echo "./usr/share/doc/inkfence/copyright"
    for size in 16 22 24 32 48 64 128 256; do
        echo "./usr/share/icons/hicolor/${size}x${size}/apps/com.quillstreak.inkfence.png"
    done
    echo "./usr/share/icons/hicolor/scalable/apps/com.quillstreak.inkfence.svg"
    (cd "$EXTENSION" && find . -type f | sed 's|^\./|./usr/share/inkfence/browser-extension/|')
    echo ".$shared_manifest"
    echo "./etc/chromium/native-messaging-hosts/$manifest -> $shared_manifest"
    echo "./usr/share/chromium/extensions/inkfence -> ../../inkfence/browser-extension"
    echo "./usr/share/inkfence/native-messaging-hosts/firefox/$manifest"
    echo "./usr/lib/mozilla/native-messaging-hosts/$manifest -> ../../../share/inkfence/native-messaging-hosts/firefox/$manifest"
    echo "./usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/inkfence@quillstreak.com -> ../../../inkfence/browser-extension"
    echo "./usr/share/inkfence/firefox-esr-inkfence.js"
    echo "./etc/firefox-esr/inkfence.js -> /usr/share/inkfence/firefox-esr-inkfence.js"
} | sort >"$work/expected"
dpkg-deb --contents "$deb" >"$work/contents"
awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' "$work/contents" | sort >"$work/actual"
diff -u "$work/expected" "$work/actual" >&2 || fail "the package's files differ from the expected ones (- expected, + packaged)"
awk '$2 != "root/root" { print }' "$work/contents" | grep . >&2 && fail "files not owned by root"
awk '$1 ~ /^-/ && $6 ~ /^\.\/usr\/(bin|libexec)\// && $1 != "-rwxr-xr-x" { print }' "$work/contents" | grep . >&2 \
    && fail "programs that are not executable"

# Installed, removed and purged by dpkg in a throw-away root holding the
# folders a Debian system has before the package. Those of other packages
# hold files of theirs; /etc/opt, which base-files makes without owning it,
# is empty, as on a fresh system. Every folder that was there before is
# there after, and nothing else is.
system="$work/system"
mkdir -p "$system"/var/lib/dpkg/{info,updates,triggers} "$system/var/log" "$system/etc/opt"
for folder in etc/firefox-esr usr/bin usr/lib usr/share/applications usr/share/doc; do
    mkdir -p "$system/$folder" && touch "$system/$folder/another-package"
done
touch "$system/var/lib/dpkg/status"
folders() { (cd "$system" && find . -type d -not -path './var/lib/dpkg*' -not -path './var/log*' | sort); }
folders >"$work/folders-before"
dpkg_root() { dpkg --root="$system" --force-script-chrootless --force-depends --log=/dev/null "$@"; }
if dpkg_root --install "$deb" >"$work/dpkg.log" 2>&1; then
    [[ -L $system/etc/chromium/native-messaging-hosts/$manifest ]] || fail "dpkg installed no Chromium manifest link"
    for action in --remove --purge; do
        dpkg_root "$action" inkfence >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg $action failed"; }
    done
    folders >"$work/folders-after"
    diff -u "$work/folders-before" "$work/folders-after" >&2 \
        || fail "removing the package changed the folders (- there before, + left after)"
else
    cat "$work/dpkg.log" >&2
    fail "dpkg could not install the package into a throw-away root"
fi

root="$work/root"
dpkg -x "$deb" "$root"

# The desktop entry: valid, the handler of quillstreak-focus: links, started
# by name from PATH or over D-Bus by its own name.
desktop="$root/usr/share/applications/com.quillstreak.inkfence.desktop"
# Its hints count too: each is something a desktop shows wrong.
said=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate rejects the desktop entry"
[[ -z $said ]] || fail "desktop-file-validate: $said"
grep -qx 'MimeType=.*x-scheme-handler/quillstreak-focus;.*' "$desktop" || fail "the desktop entry does not handle quillstreak-focus: links"
grep -qx 'Exec=inkfence %u' "$desktop" || fail "the desktop entry does not start inkfence with the link"
grep -qx 'DBusActivatable=true' "$desktop" || fail "the desktop entry is not D-Bus activatable"
# pkexec runs the update's root side under its own action, which names the
# installed program and says what asks for the password.
policy="$root/usr/share/polkit-1/actions/com.quillstreak.inkfence.install-update.policy"
grep -q '<annotate key="org.freedesktop.policykit.exec.path">/usr/libexec/inkfence/inkfence-install-update</annotate>' \
    "$policy" || fail "the polkit action does not name the installed update helper"
grep -q '<message>Authentication is required for Inkfence to install its update</message>' "$policy" \
    || fail "the polkit action's message does not name Inkfence"

service="$root/usr/share/dbus-1/services/com.quillstreak.inkfence.service"
grep -qx 'Name=com.quillstreak.inkfence' "$service" || fail "the D-Bus service is not named after the desktop entry"
grep -qx 'Exec=/usr/bin/inkfence' "$service" || fail "the D-Bus service does not start the installed program: $(grep Exec= "$service")"

# Icons, manifests and links, read with the root standing for /.
python3 - "$root" "$manifest" <<'PY' || fail "icons, manifests or links are wrong"
import base64, hashlib, json, os, struct, sys
import xml.etree.ElementTree as ET

root, manifest = sys.argv[1], sys.argv[2]
bad = []

def inside(path):
    """The file at `path` of the installed system, links followed inside the root."""
    here = root
    for part in path.strip("/").split("/"):
        candidate = os.path.join(here, part)
        hops = 0
        while os.path.islink(candidate):
            target = os.readlink(candidate)
            candidate = os.path.join(root, target.lstrip("/")) if target.startswith("/") \
                else os.path.normpath(os.path.join(here, target))
            hops += 1
            if hops > 8:
                raise RuntimeError(f"{path}: a loop of links")
        here = candidate
    return here

icons = "/usr/share/icons/hicolor"
for size in (16, 22, 24, 32, 48, 64, 128, 256):
    with open(inside(f"{icons}/{size}x{size}/apps/com.quillstreak.inkfence.png"), "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        bad.append(f"the {size}px icon is not a PNG")
    elif struct.unpack(">II", head[16:24]) != (size, size):
        bad.append(f"the {size}px icon is {struct.unpack('>II', head[16:24])}")
if not ET.parse(inside(f"{icons}/scalable/apps/com.quillstreak.inkfence.svg")).getroot().tag.endswith("svg"):
    bad.append("the scalable icon is not an SVG")

# The extension Debian's Chromium loads, and its id as Chromium derives it
# from the key: the first 16 bytes of the key's SHA-256, as letters a to p.
extension = inside("/usr/share/chromium/extensions/inkfence")
with open(os.path.join(extension, "manifest.json")) as f:
    key = base64.b64decode(json.load(f)["key"])
extension_id = "".join(chr(ord("a") + int(c, 16)) for c in hashlib.sha256(key).hexdigest()[:32])

host = "/usr/libexec/inkfence/inkfence-browser-host"
for folder in ("/usr/share/inkfence/native-messaging-hosts", "/etc/chromium/native-messaging-hosts"):
    where = f"{folder}/{manifest}"
    try:
        with open(inside(where)) as f:
            m = json.load(f)
    except (OSError, ValueError, RuntimeError) as e:
        bad.append(f"{where}: {e}")
        continue
    if f"{m.get('name')}.json" != manifest:
        bad.append(f"{where}: named {m.get('name')!r}")
    if m.get("type") != "stdio":
        bad.append(f"{where}: type {m.get('type')!r}")
    if m.get("path") != host:
        bad.append(f"{where}: path {m.get('path')!r}, the host is at {host}")
    elif not os.access(inside(host), os.X_OK):
        bad.append(f"{where}: {host} is not an installed program")
    if m.get("allowed_origins") != [f"chrome-extension://{extension_id}/"]:
        bad.append(f"{where}: allowed_origins {m.get('allowed_origins')!r}, the extension is {extension_id}")

# Firefox: its own kind of manifest (it refuses one holding allowed_origins),
# the extension under its add-on id in Firefox's system folder, and the pref
# file Debian's Firefox ESR reads from /etc/firefox-esr.
where = f"/usr/lib/mozilla/native-messaging-hosts/{manifest}"
try:
    with open(inside(where)) as f:
        m = json.load(f)
    with open(os.path.join(extension, "manifest.json")) as f:
        gecko_id = json.load(f)["browser_specific_settings"]["gecko"]["id"]
    if m.get("path") != host or f"{m.get('name')}.json" != manifest or m.get("type") != "stdio":
        bad.append(f"{where}: names {m.get('name')!r} at {m.get('path')!r}")
    if m.get("allowed_extensions") != [gecko_id] or "allowed_origins" in m:
        bad.append(f"{where}: allowed_extensions {m.get('allowed_extensions')!r}, keys {sorted(m)}")
    firefox_extension = inside(f"/usr/share/mozilla/extensions/{{ec8030f7-c20a-464f-9b0e-13a3a9e97384}}/{gecko_id}")
    if os.path.realpath(firefox_extension) != os.path.realpath(extension):
        bad.append(f"Firefox's extension is {firefox_extension}, not {extension}")
    with open(inside("/etc/firefox-esr/inkfence.js")) as f:
        prefs = [line.strip() for line in f if line.strip().startswith("pref(")]
    if prefs != ['pref("extensions.startupScanScopes", 8);']:
        bad.append(f"/etc/firefox-esr/inkfence.js sets {prefs}")
except (OSError, ValueError, RuntimeError, KeyError) as e:
    bad.append(f"Firefox's parts: {e}")
for line in bad:
    print(line, file=sys.stderr)
sys.exit(1 if bad else 0)
PY

# The unpacked program starts from the installed layout: it finds the host
# and the extension beside it and points the user's browsers at that host.
mkdir -p "$XDG_DATA_HOME/Inkfence" "$XDG_CONFIG_HOME/chromium" "$HOME/.mozilla"
echo '{"setupComplete": true}' >"$XDG_DATA_HOME/Inkfence/config.json"
"$root/usr/bin/inkfence" >"$work/app.log" 2>&1 &
app=$!
user_manifest=$XDG_CONFIG_HOME/chromium/NativeMessagingHosts/$manifest
firefox_manifest=$HOME/.mozilla/native-messaging-hosts/$manifest
for _ in $(seq 200); do
    [[ -s $user_manifest && -s $firefox_manifest ]] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if [[ -s $user_manifest ]]; then
    path=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["path"])' "$user_manifest")
    [[ $path == "$root/usr/libexec/inkfence/inkfence-browser-host" ]] \
        || fail "the unpacked program names the host $path"
else
    cat "$work/app.log" >&2
    fail "the unpacked program wrote no host manifest for Chromium"
fi
if [[ -s $firefox_manifest ]]; then
    said=$(python3 -c 'import json, sys; m = json.load(open(sys.argv[1])); print(m["path"], m["allowed_extensions"], "allowed_origins" in m)' "$firefox_manifest")
    [[ $said == "$root/usr/libexec/inkfence/inkfence-browser-host ['inkfence@quillstreak.com'] False" ]] \
        || fail "the unpacked program's Firefox manifest says $said"
else
    fail "the unpacked program wrote no host manifest for Firefox"
fi
kill -TERM "$app" 2>/dev/null || true
wait "$app" || fail "the unpacked program exited with status $? on SIGTERM"

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "the package holds what it should"
