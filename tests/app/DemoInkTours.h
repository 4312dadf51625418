#pragma once

// The demo's program folder with contacts whose texts are long, the looks,
// languages and screens the program is tried in, and the walks through its
// screens, for the test that every text stays in its place.

#include <string>

namespace nimbrel::test {

// The demo's contacts and a few whose texts are long: an 80-character first
// name (Ada's, a favourite with a picture and a conversation), a company, an
// e-mail address, categories, cities and notes longer than any screen is
// wide, a word longer than a line, and a conversation in German with an
// unread message in bold, an address and a line without spaces.
const char* const LongContacts = R"sh(set -e
home=$1
build=$2
contacts() { "$build/tools/contacts/contacts" --home "$home" "$@"; }
modem() { "$build/tools/modem/modem" --home "$home" "$@" >/dev/null; }
ada=$(contacts list | awk -F'\t' '/Lovelace, Ada/ { print $1 }')
contacts set "$ada" "firstname=Augusta Ada Byron King, Countess of Lovelace, Analyst of Babbage's Engine, 1843" \
    "categories=Friends, Mathematicians" >/dev/null
contacts add "firstname=Maximiliane Konstanze Friederike" lastname=Hinterkaifeckhausenbergerdorff \
    "company=Internationale Forschungsgemeinschaft für angewandte Mathematik und Informatik" \
    email=maximiliane.hinterkaifeckhausenbergerdorff@internationale-forschung.example.org \
    "categories=Freunde, Mathematikerinnen, Geschäftskontakte, Weihnachtskarten, Lieferanten, Persönlich" \
    "homeaddresscity=Garmisch-Partenkirchen an der Loisach im Werdenfelser Land" \
    "business_address_city=Frankfurt am Main, Sachsenhausen-Nord, Schaumainkai" \
    "business_address_country=Bundesrepublik Deutschland (Vereinigtes Wirtschaftsgebiet)" \
    "mobilephone=+49 151 1234 5678 9012" "businessphone=+49 69 1234 5678" \
    "notes=Donaudampfschifffahrtsgesellschaftskapitänswitwenrentenversicherungsanstaltsdirektorin und weitere lange Wörter in einer Notiz, die umbrechen muss." \
    favorite=1 >/dev/null
contacts add "firstname=Bartholomäus Wenceslaus Leopold" lastname=Oberhollenzer-Rabensteiner "mobilephone=+43 664 765 4321" \
    favorite=1 >/dev/null
number="+49 151 1234 5678 9012"
modem sms "$number" "Hallo! Diese Nachricht ist absichtlich etwas länger, damit die Sprechblase umbrechen muss und man sieht, wie der Text umbrochen wird." --at 2026-05-02T09:12:00Z
modem sent "$number" "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW" --at 2026-05-02T09:20:00Z
modem sms "$number" "Siehe https://www.internationale-forschung.example.org/veranstaltungen/2026/mathematik-und-informatik.html" --at 2026-05-02T09:24:00Z
modem sms "$number" "Ungelesen und fett: Donaudampfschifffahrtsgesellschaft, Sprechblasengestaltung und Nachrichtenübermittlung." --at 2026-05-02T09:31:00Z
modem sms "+43 664 765 4321" "Servus!" --at 2026-05-02T08:00:00Z
modem sms "+43 664 765 4321" "Noch eine Nachricht." --at 2026-05-02T08:05:00Z
)sh";

// A look of the program: the user settings it starts with.
struct InkLook {
    const char* name;
    const char* theme;
    const char* userSettings;
};

const InkLook InkLooks[] = {
    { "DreamDark", "Dream", "theme=Dream.zip\ncolors=colors-dark.ini\n" },
    { "DreamLight", "Dream", "theme=Dream.zip\ncolors=colors-light.ini\n" },
    { "DreamDarkBigText", "Dream", "theme=Dream.zip\ncolors=colors-dark.ini\nbigtext=bigtext.ini\n" },
    { "Night", "Night", "theme=Night.zip\n" },
};

struct InkLanguage {
    const char* name;
    const char* file;
};

const InkLanguage InkLanguages[] = { { "English", "english.lang.ini" }, { "German", "german.lang.ini" } };

struct InkScreen {
    int width;
    int height;
};

const InkScreen InkScreens[] = { { 480, 640 }, { 640, 480 }, { 240, 320 }, { 320, 240 } };

// A walk through screens, as a script for a 480x640 screen and one for a
// 640x480 screen; the smaller screens take them at half the size. A line
// "[Dream] STEP" or "[Night] STEP" is a step in that theme only (their
// options differ); "# sees TEXT" before a shot says a text the screen must
// show, so that a walk that went astray fails rather than checking nothing;
// "back N" is the back key N times and "drag N" N slow drags of a finger
// up the middle of the screen, which scroll what is there without a fling.
struct InkTour {
    const char* name;
    // Lines the user settings take for this walk.
    const char* userSettings;
    // Its steps: the first and the last alike on either screen, those between for each.
    const char* opening;
    const char* portrait;
    const char* landscape;
    const char* ending;
};

const InkTour InkTours[] = {
    { "list", "",
        "",
        R"(wait 1500
# sees <
shot list.png
tap 60 610
wait 800
# sees Hinterkaif
shot favorites.png
tap 180 610
wait 800
# sees Oberhollenzer
shot sms-contacts.png
tap 300 610
wait 1000
shot filter-menu.png
tap 200 490
wait 1000
# sees Frankfurt am Main
shot filter-cities.png
tap 200 229
wait 1000
# sees Hinterkaif
shot filtered.png
tap 300 610
wait 1000
tap 200 229
)",
        R"(wait 1500
# sees <
shot list.png
tap 80 450
wait 800
# sees Hinterkaif
shot favorites.png
tap 240 450
wait 800
# sees Oberhollenzer
shot sms-contacts.png
tap 400 450
wait 1000
shot filter-menu.png
drag 1
tap 300 287
wait 1000
# sees Business
shot filter-categories.png
tap 300 229
wait 1000
# sees Öztürk
shot filtered.png
tap 400 450
wait 1000
tap 300 229
)",
        R"(wait 1000
press 10 300
wait 300
shot strip-bubble.png
release 10 300
wait 800
shot strip-jump.png
text "+49 151 1234 5678 9012 345"
wait 800
# sees 9012 345
shot typed-number.png
text "Mathematische Gesellschaft zu Hamburg und Umgebung"
wait 800
# sees > +49
shot typed-text.png
)" },
    // Out of full screen the shell's bars take the top and the bottom of the screen.
    { "windowed", "fullscreen=0\n",
        R"(wait 1500
# sees <
shot windowed-list.png
text "Hinterkaif"
wait 800
# sees Hinterkaif
shot windowed-typed.png
)",
        "",
        "",
        "" },
    { "sip", "",
        "",
        R"(wait 1500
text "Lovelace"
wait 800
tap 240 50
wait 800
# sees Show SIP|Eingabe zeigen
shot header-menu.png
tap 240 100
wait 1000
# sees Lovelace
shot sip-shown.png
tap 240 50
wait 800
shot sip-menu.png
tap 240 164
wait 1000
# sees Lovelace
shot sip-hidden.png
)",
        R"(wait 1500
text "Lovelace"
wait 800
tap 320 50
wait 800
# sees Show SIP|Eingabe zeigen
shot header-menu.png
tap 320 100
wait 1000
# sees Lovelace
shot sip-refused.png
)",
        "" },
    { "pads", "",
        "",
        R"(wait 1500
tap 420 610
wait 800
tap 80 335
wait 100
tap 240 405
wait 100
tap 400 475
wait 300
# sees 159
shot phone-pad.png
tap 420 610
wait 800
key back
key back
key back
wait 600
text "Hinterkaif"
wait 800
press 200 115
wait 800
release 200 115
wait 800
# sees 9012
shot call-dialog.png
tap 360 620
wait 800
back 10
wait 600
press 420 610
wait 600
# sees Options|Optionen
shot symbol-pad.png
move 300 560
move 180 550
release 180 550
wait 1000
# sees Select theme...|Design wählen...
shot options.png
tap 240 248
wait 1000
# sees Night
shot theme-menu.png
tap 360 600
wait 1000
[Dream] tap 446 362
[Dream] wait 1000
[Dream] # sees Light|Hell
[Dream] shot colours-picker.png
[Dream] tap 360 600
[Dream] wait 1000
[Dream] tap 240 525
[Night] tap 240 456
wait 1000
# sees german
shot language-menu.png
tap 360 600
wait 1000
drag 3
shot options-end.png
)",
        R"(wait 1500
tap 560 450
wait 800
tap 105 193
wait 100
tap 315 258
wait 100
tap 527 322
wait 300
# sees 159
shot phone-pad.png
tap 560 450
wait 800
key back
key back
key back
wait 600
text "Hinterkaif"
wait 800
press 200 115
wait 800
release 200 115
wait 800
# sees 9012
shot call-dialog.png
tap 480 450
wait 800
back 10
wait 600
press 560 450
wait 600
# sees Options|Optionen
shot symbol-pad.png
move 400 420
move 240 400
release 240 400
wait 1000
# sees Select theme...|Design wählen...
shot options.png
tap 320 245
wait 1000
# sees Night
shot theme-menu.png
tap 480 450
wait 1000
[Dream] tap 597 362
[Dream] wait 1000
[Dream] # sees Light|Hell
[Dream] shot colours-picker.png
[Dream] tap 480 450
[Dream] wait 1000
drag 4
shot options-end.png
)",
        "" },
    { "card", "",
        R"(wait 1500
text "Hinterkaif"
wait 800
tap 200 115
wait 800
)",
        R"(# sees Frankfurt am Main
shot card.png
tap 420 313
wait 800
shot card-menu.png
tap 240 295
wait 800
shot confirm.png
tap 360 600
wait 800
tap 300 150
wait 800
# sees Donaudampf
shot note.png
tap 360 600
wait 800
tap 180 313
wait 1000
# sees Maximiliane
shot editor.png
tap 446 329
wait 1000
# sees Internationale
shot company-picker.png
tap 360 600
wait 800
tap 446 391
wait 1000
# sees Freunde
shot categories-picker.png
tap 360 600
wait 800
drag 6
shot editor-end.png
tap 444 354
wait 1000
shot city-picker.png
tap 360 600
wait 800
tap 444 533
wait 1000
shot country-picker.png
tap 360 600
wait 800
tap 360 600
wait 800
tap 60 313
)",
        R"(# sees 9012
shot card.png
tap 240 374
wait 800
shot card-menu.png
tap 320 294
wait 800
shot confirm.png
tap 480 450
wait 800
tap 80 374
wait 800
# sees Donaudampf
shot note.png
tap 480 450
wait 800
tap 240 314
wait 1000
# sees Maximiliane
shot editor.png
tap 597 327
wait 1000
# sees Internationale
shot company-picker.png
tap 480 450
wait 800
tap 597 385
wait 1000
# sees Freunde
shot categories-picker.png
tap 480 450
wait 800
drag 4
shot editor-ringtone.png
tap 605 313
wait 1000
shot ringtone-picker.png
tap 480 450
wait 800
tap 480 450
wait 800
tap 80 314
)",
        R"(wait 800
back 10
wait 600
text "Lovelace"
wait 800
tap 200 115
wait 800
# sees Augusta
shot ada-card.png
)" },
    { "sms", "",
        R"(wait 1500
text "Hinterkaif"
wait 800
tap 200 115
wait 800
)",
        R"(tap 240 566
wait 1500
# sees Donaudampf
shot conversation.png
tap 240 300
wait 800
shot bubble-menu.png
tap 360 600
wait 800
tap 120 610
)",
        R"(tap 480 345
wait 1500
# sees Donaudampf
shot conversation.png
tap 320 200
wait 800
shot bubble-menu.png
tap 600 450
wait 800
tap 160 450
)",
        R"(wait 300
text "Eine längere Antwort, die über mehrere Zeilen geht, damit das Eingabefeld wächst und mehrere Zeilen zeigt. Noch ein Satz dazu, und noch einer."
wait 800
shot compose.png
)" },
    { "addnumber", "",
        R"(wait 1500
text "0699"
wait 800
tap 200 115
wait 1000
shot add-number.png
tap 200 205
wait 1000
# sees Business|Geschäftlich
shot add-number-types.png
)",
        R"(tap 360 600
wait 800
)",
        R"(tap 480 450
wait 800
)",
        "" },
};

}
