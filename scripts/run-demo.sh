#!/usr/bin/env bash
# Builds the program and its tools and runs them on the demo data in demo/:
# prints the demo settings' answers to example queries, shows the toolkit
# demo and the gallery, then runs `nimbrel` itself on a demo program folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-dependencies.sh
# Configured as the test command configures it, which then compiles only what is left.
source scripts/build-settings.sh
configure build "${normal_build[@]}"
# The program and every tool; the test command builds the tests and benchmarks.
cmake --build build -j "$(nproc)" --target nimbrel smsintercept make-theme settings-probe themeview \
    toolkit-demo window-demo gallery device-sim contacts modem

# A fresh program folder from the demo data: both themes packed, both
# languages, a store of contacts with a conversation, the SMS plug-in.
home=build/demo-home
bash scripts/make-demo-home.sh build "$home"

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

# The gallery's buttons page, with the phone's state that the device
# simulator set in the folder and the header clock fixed for the headless run.
gallery=$(pwd)/build/tools/gallery/gallery
gallery_script=$(pwd)/tools/gallery/buttons.script
echo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "== gallery, buttons page, in a window (close the window to end)"
    (cd "$home" && NIMBREL_HOME="$(pwd)" "$gallery" buttons)
else
    echo "== gallery, buttons page, headless: $home/gallery-buttons.png and $home/gallery-progress.png"
    (cd "$home" && NIMBREL_HOME="$(pwd)" NIMBREL_BACKEND=headless NIMBREL_CLOCK=09:41 \
        NIMBREL_SCRIPT="$gallery_script" "$gallery" buttons)
fi

# The program itself: in a real window where a display exists, otherwise
# headless through the tours of demo/scripts, which save a screenshot of
# every screen in the folder and print what a screenshot cannot show.
nimbrel=$(pwd)/build/nimbrel
tours=$(pwd)/demo/scripts
echo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "== nimbrel in a window (swipe sideways for the favourites, hold Phone for the symbol pad; close the window to end)"
    (cd "$home" && NIMBREL_HOME="$(pwd)" "$nimbrel")
else
    for tour in tour card sms editor; do
        echo "== nimbrel, headless: demo/scripts/nimbrel-$tour.script"
        (cd "$home" && NIMBREL_HOME="$(pwd)" NIMBREL_BACKEND=headless NIMBREL_CLOCK=09:41 NIMBREL_TRACE=1 \
            NIMBREL_SCRIPT="$tours/nimbrel-$tour.script" "$nimbrel")
    done
    echo
    echo "== the screenshots in $home:"
    (cd "$home" && ls nimbrel-*.png)
fi
