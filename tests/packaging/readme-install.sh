#!/usr/bin/env bash
# The README's Install section as a new user follows it: its commands run as
# written, in a copy of this tree (build-readme/, kept between runs so that a
# second run builds only what changed), and the package they make is then
# checked, installed and removed in a throw-away root, and started, by
# deb.sh. The last command, apt installing into this machine, is the one
# left to deb.sh's throw-away root.
set -euo pipefail
cd "$(dirname "$0")/../.."
tree=$PWD

commands=$(awk '/^## /{inside = ($0 == "## Install")} inside && /^```/{block = !block; next} inside && block' README.md)
if [[ -z $commands ]]; then
    echo "FAIL: the README's Install section has no command block" >&2
    exit 1
fi
install=$(tail -n1 <<<"$commands")
if [[ $install != 'sudo apt install ./build/inkfence_*.deb' ]]; then
    echo "FAIL: the README's Install section no longer ends with the apt install of ./build/inkfence_*.deb: $install" >&2
    exit 1
fi

copy=$tree/build-readme
mkdir -p "$copy"
# What a clone holds, with this tree's uncommitted changes; files deleted
# here but still known to git are skipped.
git ls-files -z --cached --others --exclude-standard \
    | tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C "$copy"
rm -f "$copy"/build/inkfence_*.deb
echo "$commands" | head -n -1 | sed 's/^/readme$ /'
(cd "$copy" && bash -euo pipefail -c "$(head -n -1 <<<"$commands")")

debs=("$copy"/build/inkfence_*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
    echo "FAIL: the README's commands made no single package: ${debs[*]}" >&2
    exit 1
fi
# Only what is shipped was built.
if [[ -e $copy/build/tests || -e $copy/build/bench ]]; then
    echo "FAIL: the package build also built tests or benchmarks" >&2
    exit 1
fi
DEB=${debs[0]} BUILD=$copy/build EXTENSION=$copy/build/browser/extension \
    VERSION=$(dpkg-deb -f "${debs[0]}" Version) \
    exec "$tree/tests/e2e/desktop-session.sh" "$tree/tests/packaging/deb.sh"
