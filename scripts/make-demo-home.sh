#!/usr/bin/env bash
# Makes a program folder from the demo data: the two themes packed, both
# language files, the settings, the phone's state, a store of contacts (among
# them a favourite with a picture, whose SMS and calls the modem files) and
# the SMS plug-in. Used by scripts/run-demo.sh and by the tests of the demo.
#   make-demo-home.sh BUILD_FOLDER HOME_FOLDER [CONTACTS]
# The folder is made afresh: one this script made before (it holds the marker
# file below) is emptied first, an empty or missing one is taken, and any
# other is refused untouched, so a slip of the name loses nobody's files.
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: make-demo-home.sh BUILD_FOLDER HOME_FOLDER [CONTACTS]" >&2
    exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
home=$2
count=${3:-200}
marker=.nimbrel-demo-home

# Every program the folder is made with, before anything is touched.
if ! build=$(cd "$1" 2>/dev/null && pwd); then
    echo "make-demo-home.sh: the build folder $1 does not exist" >&2
    exit 1
fi
for program in tools/make-theme/make-theme tools/device-sim/device-sim tools/contacts/contacts \
    tools/themeview/themeview tools/modem/modem smsintercept.so; do
    if [ ! -e "$build/$program" ]; then
        echo "make-demo-home.sh: $build/$program is missing; build the programs first" >&2
        exit 1
    fi
done

if [ -e "$home" ] || [ -L "$home" ]; then
    if [ ! -d "$home" ] || [ -L "$home" ]; then
        echo "make-demo-home.sh: $home is not a folder; nothing was changed" >&2
        exit 1
    fi
    if [ -f "$home/$marker" ]; then
        rm -rf "$home"
    elif [ -n "$(ls -A "$home")" ]; then
        echo "make-demo-home.sh: $home holds files and was not made by this script (it has no $marker); nothing was changed" >&2
        exit 1
    fi
fi
mkdir -p "$home"
home=$(cd "$home" && pwd)
echo "A program folder made by scripts/make-demo-home.sh, which empties it when it makes it again." >"$home/$marker"
cp "$source_dir"/demo/english.lang.ini "$source_dir"/demo/german.lang.ini "$source_dir"/demo/settings.ini \
    "$source_dir"/demo/usersetting.ini "$home"/
"$build"/tools/make-theme/make-theme "$source_dir"/demo/theme "$home/Dream.zip"
"$build"/tools/make-theme/make-theme "$source_dir"/demo/theme-night "$home/Night.zip"
cp "$build"/smsintercept.so "$home"/

export NIMBREL_HOME="$home"
sim="$build"/tools/device-sim/device-sim
"$sim" state signal 70 >/dev/null
"$sim" state battery 60 >/dev/null
"$sim" state operator Nimbus >/dev/null
"$sim" state unread 2 >/dev/null

# Made-up contacts (some of them favourites, a few with pictures), then two
# the tour opens: Ada, a favourite with a picture, notes, an address and a
# conversation, and Alan.
contacts="$build"/tools/contacts/contacts
"$contacts" generate "$count" --seed 7 >/dev/null
"$build"/tools/themeview/themeview --size 160x200 --out "$home/face.png" --background "fill(#3366CC)" >/dev/null
ada=$("$contacts" add firstname=Ada lastname=Lovelace "mobilephone=+44 20 7946 0018" "homephone=020 7946 0999" \
    email=ada@example.org company=Analytical categories=Mathematicians "homeaddressstreet=12 St James's Square" \
    homeaddresscity=London "notes=Notes on the analytical engine" favorite=1)
"$contacts" set "$ada" "picture=$home/face.png"
"$contacts" add firstname=Alan lastname=Turing "mobilephone=+44 161 496 0000" company=Bletchley >/dev/null
rm "$home/face.png"

modem="$build"/tools/modem/modem
"$modem" sms "+44 20 7946 0018" "Are the engine's tables ready?" --at 2026-05-01T09:12:00Z >/dev/null
"$modem" sent "+44 20 7946 0018" "Nearly: the last column needs checking." --at 2026-05-01T09:20:00Z >/dev/null
"$modem" call "+44 20 7946 0018" --missed --at 2026-05-01T09:25:00Z >/dev/null
"$modem" sms "+44 20 7946 0018" "Then bring them on Friday." --at 2026-05-01T09:31:00Z >/dev/null
# The tour's first reply fails, so that it shows how a failed send reads.
"$modem" fail-next-send 80004005 >/dev/null
