#!/usr/bin/env bash
# Builds the program and runs it on the demo data in demo/: prints the demo
# settings' answers to example queries, shows the toolkit demo and the
# gallery, then runs `nimbrel` itself on a demo store of contacts.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-dependencies.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the programs the demo runs; the test command builds the tests and benchmarks.
cmake --build build -j "$(nproc)" --target nimbrel smsintercept make-theme settings-probe themeview \
    toolkit-demo gallery device-sim contacts modem

# A fresh copy of the demo folder, with the theme packed into its archive.
home=build/demo-home
rm -rf "$home"
mkdir -p "$home"
cp demo/english.lang.ini demo/settings.ini demo/usersetting.ini "$home"/
build/tools/make-theme/make-theme demo/theme "$home/Dream.zip"

probe=build/tools/settings-probe/settings-probe
ask() {
    local title=$1
    shift
    echo
    echo "== $title"
    # Each query beside its answer.
    paste -d '\t' demo/queries.txt <(NIMBREL_HOME="$home" "$probe" "$@" < demo/queries.txt) | sed 's/\t/  ->  /'
}
NIMBREL_SCREEN=480x640 ask "480x640 portrait"
NIMBREL_SCREEN=480x640 ask "480x640 landscape" --landscape
NIMBREL_SCREEN=240x320 ask "240x320 portrait"
export NIMBREL_SCREEN=480x640
echo
echo "== settings dump: $home/dump.txt"
echo "dump dump.txt" | NIMBREL_HOME="$home" "$probe"

# The toolkit demo: a window of tappable boxes and a container, drawn from the
# demo theme. In a real window when a display exists; otherwise a scripted
# headless run that saves screenshots.
demo=$(pwd)/build/tools/toolkit-demo/toolkit-demo
script=$(pwd)/tools/toolkit-demo/tap-demo.script
echo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "== toolkit demo in a window (tap the boxes; close the window to end)"
    (cd "$home" && NIMBREL_HOME="$(pwd)" "$demo")
else
    echo "== toolkit demo, headless: $home/demo-before.png and $home/demo-after.png"
    (cd "$home" && NIMBREL_HOME="$(pwd)" NIMBREL_BACKEND=headless NIMBREL_SCRIPT="$script" "$demo")
fi

# The gallery's buttons page, with the phone's state set by the device
# simulator and the header clock fixed for the headless run.
gallery=$(pwd)/build/tools/gallery/gallery
gallery_script=$(pwd)/tools/gallery/buttons.script
sim=$(pwd)/build/tools/device-sim/device-sim
NIMBREL_HOME="$home" "$sim" state signal 70 >/dev/null
NIMBREL_HOME="$home" "$sim" state battery 60 >/dev/null
NIMBREL_HOME="$home" "$sim" state operator Nimbus >/dev/null
echo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "== gallery, buttons page, in a window (close the window to end)"
    (cd "$home" && NIMBREL_HOME="$(pwd)" "$gallery" buttons)
else
    echo "== gallery, buttons page, headless: $home/gallery-buttons.png and $home/gallery-progress.png"
    (cd "$home" && NIMBREL_HOME="$(pwd)" NIMBREL_BACKEND=headless NIMBREL_CLOCK=09:41 \
        NIMBREL_SCRIPT="$gallery_script" "$gallery" buttons)
fi

# The program itself, on a store of generated contacts (some of them
# favourites, a few with pictures) when the contacts tool is built.
contacts_tool=$(pwd)/build/tools/contacts/contacts
if [ -x "$contacts_tool" ]; then
    NIMBREL_HOME="$home" "$contacts_tool" generate 200 --seed 7 >/dev/null
fi
nimbrel=$(pwd)/build/nimbrel
tour=$(pwd)/demo/scripts/nimbrel-tour.script
NIMBREL_HOME="$home" "$sim" state unread 2 >/dev/null
echo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "== nimbrel in a window (swipe sideways for the favourites, hold Phone for the symbol pad; close the window to end)"
    (cd "$home" && NIMBREL_HOME="$(pwd)" "$nimbrel")
else
    echo "== nimbrel, headless: $home/nimbrel-list.png, nimbrel-favorites.png and nimbrel-symbolpad.png"
    (cd "$home" && NIMBREL_HOME="$(pwd)" NIMBREL_BACKEND=headless NIMBREL_CLOCK=09:41 NIMBREL_TRACE=1 \
        NIMBREL_SCRIPT="$tour" "$nimbrel")
fi

# The contact card, in a folder of its own with two contacts: a favourite
# with a picture, notes and an address, shown on its card, with its menu and
# its note dialog.
card_home=build/demo-card
card_tour=$(pwd)/demo/scripts/nimbrel-card.script
rm -rf "$card_home"
mkdir -p "$card_home"
cp "$home"/english.lang.ini "$home"/settings.ini "$home"/usersetting.ini "$home"/Dream.zip "$card_home"/
if [ -x "$contacts_tool" ]; then
    NIMBREL_HOME="$card_home" build/tools/themeview/themeview --size 160x200 --out "$card_home/face.png" \
        --background "fill(#3366CC)" >/dev/null
    NIMBREL_HOME="$card_home" "$contacts_tool" add firstname=Ada lastname=Lovelace "mobilephone=+44 20 7946 0018" \
        "homephone=020 7946 0999" email=ada@example.org categories=Mathematicians "homeaddressstreet=12 St James's Square" \
        homeaddresscity=London "notes=Notes on the analytical engine" favorite=1 >/dev/null
    NIMBREL_HOME="$card_home" "$contacts_tool" set 1 "picture=$card_home/face.png"
    NIMBREL_HOME="$card_home" "$contacts_tool" add firstname=Alan lastname=Turing "mobilephone=+44 161 496 0000" >/dev/null
    echo
    echo "== the contact card, headless: $card_home/nimbrel-card.png, nimbrel-card-menu.png and nimbrel-note.png"
    (cd "$card_home" && NIMBREL_HOME="$(pwd)" NIMBREL_BACKEND=headless NIMBREL_CLOCK=09:41 NIMBREL_TRACE=1 \
        NIMBREL_SCRIPT="$card_tour" "$nimbrel")
fi

# The contact editor and the add-number dialog, in a folder of their own with
# two contacts and the built-in look on a 240x320 screen: a contact made from
# "<New Contact>", a company chosen with its picker, a typed number filed
# under a contact; the store read back with the contacts tool after each.
editor_home=build/demo-editor
editor_scripts=$(pwd)/demo/scripts
rm -rf "$editor_home"
mkdir -p "$editor_home"
if [ -x "$contacts_tool" ]; then
    NIMBREL_HOME="$editor_home" "$contacts_tool" add firstname=John lastname=Doe mobilephone=0612 company=Acme >/dev/null
    NIMBREL_HOME="$editor_home" "$contacts_tool" add firstname=Ann lastname=Smith mobilephone=777 company=Bolt >/dev/null
    echo
    echo "== the editor, headless: $editor_home/nimbrel-editor.png, nimbrel-picker.png and nimbrel-addnumber.png"
    for step in editor picker addnumber; do
        (cd "$editor_home" && NIMBREL_HOME="$(pwd)" NIMBREL_BACKEND=headless NIMBREL_SCREEN=240x320 NIMBREL_CLOCK=09:41 \
            NIMBREL_TRACE=1 NIMBREL_SCRIPT="$editor_scripts/nimbrel-$step.script" "$nimbrel")
        NIMBREL_HOME="$editor_home" "$contacts_tool" list
    done
fi
