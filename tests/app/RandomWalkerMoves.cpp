#include "RandomWalker.h"

// The aimed moves: where each screen's controls stand on the demo's 480x640
// layout (its 240x320 layout is the same at half the size).
namespace nimbrel::test {

void RandomWalker::ListMove()
{
    switch (Below(11)) {
    case 0: {
        // A letter of the A-Z strip, or a slide along it.
        const int from = 90 + Between(0, 25) * 18;
        if (Chance(60)) {
            Tap(12, from);
        } else {
            const int to = 90 + Between(0, 25) * 18;
            Slide(12, from, 12, to, Between(2, 8), 30);
        }
        break;
    }
    case 1:
        Flick(240, 500, 150);
        break;
    case 2: {
        // A slow drag.
        const int from = Between(100, 550);
        const int to = Between(100, 550);
        Slide(240, from, 240, to, Between(3, 10), 60);
        break;
    }
    case 3:
    case 4:
        // A contact's card.
        TapTo(200, Between(95, 560), WalkPlace::Card);
        break;
    case 5:
        Hold(200, Between(95, 560), 800);
        m_place = WalkPlace::CallDialog;
        break;
    case 6:
        Text(Pick(WalkTypedTexts));
        m_place = WalkPlace::Typed;
        break;
    case 7:
        Keys("back", Between(1, 4));
        break;
    case 8:
        // A single key after a pause jumps to a letter.
        Wait(1500);
        Key(std::string(1, static_cast<char>('a' + Below(26))));
        break;
    case 9:
        TapTo(240, 50, WalkPlace::Menu);
        break;
    default:
        // "<New Contact>".
        TapTo(200, 98, WalkPlace::Editor);
        break;
    }
}

void RandomWalker::TypedMove()
{
    switch (Below(7)) {
    case 0:
        // "Add ...": the add-number dialog.
        TapTo(240, 128, WalkPlace::Menu);
        break;
    case 1:
        // "Call ...": the call placed at once; the list comes back.
        Tap(240, 216);
        Wait(2500);
        m_place = WalkPlace::List;
        break;
    case 2:
        Hold(240, Pick({ 128, 216, 304 }), 800);
        m_place = WalkPlace::Unsure;
        break;
    case 3:
        // "SMS ...": a conversation with the number.
        TapTo(240, 304, WalkPlace::Conversation);
        break;
    case 4:
        Text(Pick({ "1", "9", "0699123", "a", "z" }));
        break;
    case 5:
        Keys("back", Between(1, 8));
        m_place = WalkPlace::List;
        break;
    default:
        ListMove();
        break;
    }
}

void RandomWalker::FilterMove()
{
    switch (Below(5)) {
    case 0:
    case 1:
        // An entry: the favourites, all, with SMS, or the companies, cities or categories.
        Tap(240, Pick({ 137, 225, 313, 401, 401, 489, 489 }));
        break;
    case 2:
        Flick(240, 500, 150);
        break;
    case 3:
        Tap(12, 90 + Between(0, 25) * 18);
        break;
    default:
        // A company, city or category picked: its contacts.
        TapTo(200, Between(100, 560), WalkPlace::List);
        break;
    }
}

void RandomWalker::PhonePadMove()
{
    switch (Below(5)) {
    case 0:
    case 1:
    case 2:
        // Digits on the pad, and "C".
        for (int i = Between(1, 6); i > 0; --i) {
            const int x = Pick({ 80, 240, 400 });
            Tap(x, Pick({ 355, 420, 485, 550 }));
            Wait(Pick({ 0, 100, 300 }));
        }
        break;
    case 3: {
        const int x = Pick({ 80, 240, 400 });
        const int y = Pick({ 355, 420, 485, 550 });
        Hold(x, y, Between(500, 1500));
        break;
    }
    default:
        // A typed row above the pad.
        TapTo(240, Pick({ 128, 216 }), WalkPlace::Unsure);
        break;
    }
}

void RandomWalker::CardMove()
{
    switch (Below(11)) {
    case 0:
        TapTo(60, 313, WalkPlace::List);
        break;
    case 1:
        TapTo(180, 313, WalkPlace::Editor);
        break;
    case 2:
        // The note, from "Note" or the details.
        TapTo(300, Chance(50) ? 313 : 150, WalkPlace::Menu);
        break;
    case 3:
    case 4:
        // The contact menu, from "More" or the picture.
        if (Chance(50))
            Tap(420, 313);
        else
            TapTo(80, 180, WalkPlace::Menu);
        break;
    case 5:
        // A number: the call placed at once.
        Tap(240, Pick({ 388, 476 }));
        Wait(2500);
        m_place = WalkPlace::Unsure;
        break;
    case 6:
        Hold(240, Pick({ 388, 476 }), 800);
        m_place = WalkPlace::CallDialog;
        break;
    case 7:
        TapTo(240, 564, WalkPlace::Conversation);
        break;
    case 8:
        // The buttons scrolled, and one further down.
        Flick(240, 580, 380);
        if (Chance(50))
            TapTo(240, Between(350, 630), WalkPlace::Unsure);
        break;
    case 9:
        TapTo(240, 50, WalkPlace::Menu);
        break;
    default:
        TapTo(30, 50, WalkPlace::List);
        break;
    }
}

void RandomWalker::CallDialogMove()
{
    switch (Below(5)) {
    case 0:
    case 1:
        for (int i = Between(1, 5); i > 0; --i) {
            const int x = Pick({ 80, 240, 400 });
            Tap(x, Pick({ 300, 375, 450, 525 }));
        }
        break;
    case 2:
        Text(Pick({ "1", "+", "0699", "a" }));
        break;
    case 3:
        // OK places the call.
        Tap(120, 600);
        Wait(2500);
        m_place = WalkPlace::Unsure;
        break;
    default:
        TapTo(360, 600, WalkPlace::Unsure);
        break;
    }
}

void RandomWalker::EditorMove()
{
    switch (Below(8)) {
    case 0:
    case 1:
        // A field edited.
        Tap(300, Between(120, 550));
        Wait(300);
        Text(Pick(WalkTypedTexts));
        break;
    case 2:
        // The picker of a "+".
        TapTo(446, Pick({ 333, 390, 210, 450 }), WalkPlace::Menu);
        break;
    case 3:
        Flick(240, 520, 150);
        break;
    case 4:
        TapTo(120, 600, WalkPlace::Unsure);
        break;
    case 5:
        TapTo(360, 600, WalkPlace::Unsure);
        break;
    case 6:
        for (int i = Between(1, 5); i > 0; --i)
            Key(Pick({ "back", "left", "right", "delete", "return" }));
        break;
    default:
        TapWithin(0, 479, 100, 560);
        break;
    }
}

void RandomWalker::ConversationMove()
{
    switch (Below(9)) {
    case 0:
        // A bubble's menu.
        TapTo(240, Between(100, 540), WalkPlace::Menu);
        break;
    case 1:
        // A bubble held: read or unread.
        Hold(240, Between(100, 540), 900);
        break;
    case 2:
    case 3:
        // Text in the compose line.
        Tap(180, 600);
        Wait(300);
        Text(Pick(WalkSmsTexts));
        break;
    case 4:
        // "Send" held: the text goes under the progress bar.
        Hold(420, 600, Between(700, 1200));
        ++m_sends;
        break;
    case 5:
        Flick(240, 500, 150);
        break;
    case 6:
        TapTo(240, 50, WalkPlace::Menu);
        break;
    case 7:
        Keys("back", Between(1, 6));
        break;
    default:
        TapTo(30, 50, WalkPlace::List);
        break;
    }
}

void RandomWalker::OptionsMove()
{
    switch (Below(12)) {
    case 0:
    case 1:
        // "Select theme...": Dream, Night or neither.
        Tap(240, 248);
        Wait(1000);
        Tap(240, Pick({ 35, 100, 100, 163, 300 }));
        break;
    case 2:
        // "Select language...".
        Tap(240, 524);
        Wait(1000);
        Tap(240, Pick({ 35, 100, 100, 163, 300 }));
        break;
    case 3:
        // The picker of "Colours": Light or Dark, then OK or Cancel.
        Tap(446, 360);
        Wait(1000);
        Tap(240, Pick({ 118, 206 }));
        Wait(300);
        Tap(Chance(70) ? 120 : 360, 600);
        break;
    case 4:
        // "Big text".
        Tap(36, 428);
        break;
    case 5:
        Flick(240, 500, 150);
        break;
    case 6:
    case 7:
        // Another switch, wherever the list has scrolled to.
        Tap(36, Between(100, 550));
        break;
    case 8:
    case 9:
        TapTo(120, 600, WalkPlace::List);
        break;
    case 10:
        TapTo(360, 600, WalkPlace::List);
        break;
    default:
        TapWithin(0, 479, 90, 560);
        break;
    }
}

// A dialog, menu or picker: an entry, OK, Cancel, a flick, or a tap and text inside.
void RandomWalker::MenuMove()
{
    switch (Below(6)) {
    case 0:
    case 1:
        TapTo(240, Pick({ 35, 100, 163, 227, 291, 355 }), WalkPlace::Unsure);
        break;
    case 2:
        TapTo(120, 600, WalkPlace::Unsure);
        break;
    case 3:
        TapTo(360, 600, WalkPlace::Unsure);
        break;
    case 4:
        Flick(240, 500, 150);
        break;
    default:
        TapWithin(0, 479, 20, 620);
        Text(Pick(WalkTypedTexts));
        break;
    }
}

}
