// How a contact row paints itself; every place and style is a setting of the
// list that holds it.

#include "contacts/ContactListItem.h"
#include "contacts/ContactRowPainting.h"

#include "core/TextFormat.h"
#include "graphics/Image.h"
#include "platform/text/TextFlags.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "theme/UserSettings.h"
#include "toolkit/PaintContext.h"
#include "toolkit/list/ListSlots.h"
#include "toolkit/list/SmartListControl.h"

namespace nimbrel {

namespace {

void ReplaceAll(std::u16string& text, std::u16string_view token, std::u16string_view value)
{
    for (size_t at = text.find(token); at != std::u16string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
}

void ReplaceCount(std::u16string& text, char16_t letter, int32_t count)
{
    const std::u16string number = FormatText(u"%i", { count });
    const char16_t onlyAbove0[] = { u'%', u'0', letter };
    const char16_t onlyAbove1[] = { u'%', u'1', letter };
    const char16_t always[] = { u'%', letter };
    ReplaceAll(text, { onlyAbove0, 3 }, count > 0 ? number : std::u16string());
    ReplaceAll(text, { onlyAbove1, 3 }, count > 1 ? number : std::u16string());
    ReplaceAll(text, { always, 2 }, number);
}

bool IsTrimmed(char16_t c)
{
    return c == u'/' || c == u'-' || c == u'(' || c == u')';
}

bool UserSetting(std::u16string_view key, int slot)
{
    return GetUserSettings().GetBool(key, true, slot);
}

}

std::u16string FormatEventCounts(std::u16string_view format, int32_t unread, int32_t sms, int32_t calls)
{
    std::u16string text(format);
    ReplaceCount(text, u'u', unread);
    ReplaceCount(text, u's', sms);
    ReplaceCount(text, u'c', calls);
    size_t first = 0;
    while (first < text.size() && IsTrimmed(text[first]))
        ++first;
    size_t last = text.size();
    while (last > first && IsTrimmed(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

int ContactListItem::Paint(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted)
{
    SmartListControl* list = Owner();
    if (!list)
        return 1;
    DrawTarget& target = context.target;
    PaintRowBackground(context, row, clip, highlighted);

    Rect first = GetListBox(*list, ListBoxSlot::FirstLine)->Resolve(row);
    GetListFont(*list, highlighted ? ListFontSlot::FirstLineHighlighted : ListFontSlot::FirstLine)->DrawText(target, firstLine, first, 0);
    Rect second = GetListBox(*list, ListBoxSlot::SecondLine)->Resolve(row);
    const std::u16string& secondText = UnreadCount() > 0 ? lastSmsText : secondLine;
    GetListFont(*list, highlighted ? ListFontSlot::SecondLineHighlighted : ListFontSlot::SecondLine)->DrawText(target, secondText, second, 0);

    const bool hasPicture = picture && picture->HasPixels();
    if (hasPicture && UserSetting(u"show_contact_picture", ShowContactPictureSlot)) {
        const Rect box = GetListBox(*list, ListBoxSlot::Picture)->Resolve(row);
        picture->DrawFitted(target, box, clip);
    }
    if (favorite && UserSetting(u"show_favorite_picture", ShowFavoritePictureSlot)) {
        const Rect strip = GetListBox(*list, hasPicture ? ListBoxSlot::PictureFavorite : ListBoxSlot::Favorite)->Resolve(row);
        GetListBackground(*list, ListBackgroundSlot::Favorite)->Paint(target, strip, clip);
    }

    if (SmsCount() <= 0 && callCount <= 0)
        return 1;
    const Rect counter = GetListBox(*list, hasPicture ? ListBoxSlot::PictureSmsCount : ListBoxSlot::SmsCount)->Resolve(row);
    if (lastEventKind == 1 && newCallCount > 0) {
        const Rect indicator = GetListBox(*list, ListBoxSlot::LastCall)->Resolve(counter);
        GetListBackground(*list, ListBackgroundSlot::LastCall)->Paint(target, indicator, clip);
    } else if (UnreadCount() > 0) {
        const Rect indicator = GetListBox(*list, ListBoxSlot::LastSms)->Resolve(counter);
        GetListBackground(*list, ListBackgroundSlot::LastSms)->Paint(target, indicator, clip);
    }
    if (UserSetting(u"show_message_counter", ShowMessageCounterSlot)) {
        const bool unread = UnreadCount() > 0;
        const std::u16string format = GetListText(*list, unread ? ListTextSlot::SmsCountUnreadFormat : ListTextSlot::SmsCountFormat);
        Rect box = GetListBox(*list, unread ? ListBoxSlot::SmsCountUnreadText : ListBoxSlot::SmsCountText)->Resolve(counter);
        GetListFont(*list, ListFontSlot::SmsCount)
            ->DrawText(target, FormatEventCounts(format, UnreadCount(), SmsCount(), callCount), box, TextFlags::NoPrefix);
    }
    return 1;
}

}
