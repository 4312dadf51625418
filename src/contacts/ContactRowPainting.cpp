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

// One of a row's two lines: its font, text and setting box, its width and how
// far its glyphs reach above and below the baseline.
struct RowLine {
    const Font* font { nullptr };
    std::u16string_view text;
    Rect box;
    TextFace::LineMetrics metrics;
    int top { 0 };

    RowLine(const Font* lineFont, std::u16string_view lineText, const Rect& settingBox)
        : font(lineFont)
        , text(lineText)
        , box(settingBox)
        , top(settingBox.top)
    {
        if (TextFace* face = font->GetHandle(); face && !text.empty())
            metrics = face->MeasureLine(text);
    }
    bool IsEmpty() const { return metrics.Height() == 0; }
    Rect Cell() const { return { box.left, top, box.right, top + metrics.Height() }; }
};

// Places the lines by the heights their fonts take: a second line below the
// first does not start before the first ends, and a line that would end
// below the row moves up, the first with the second, as far as the row's top.
void StackLines(RowLine& first, RowLine& second, const Rect& row)
{
    const bool stacked = !first.IsEmpty() && !second.IsEmpty() && second.box.top >= first.box.top
        && second.box.left < first.box.right && first.box.left < second.box.right;
    if (stacked)
        second.top = std::max(second.top, first.top + first.metrics.Height());
    if (!second.IsEmpty() && second.top + second.metrics.Height() > row.bottom)
        second.top = std::max(row.top, row.bottom - second.metrics.Height());
    if (stacked)
        first.top = std::min(first.top, second.top - first.metrics.Height());
    if (!first.IsEmpty() && first.top + first.metrics.Height() > row.bottom)
        first.top = row.bottom - first.metrics.Height();
    first.top = std::max(first.top, row.top);
}

// Narrows the line's rectangle so that it stays clear of a neighbour its
// height meets: it ends before a neighbour on its right, starts after one on its left.
void KeepClearOf(Rect& line, const Rect& neighbour)
{
    if (neighbour.IsEmpty() || neighbour.bottom <= line.top || neighbour.top >= line.bottom || neighbour.right <= line.left
        || neighbour.left >= line.right)
        return;
    if (int64_t(neighbour.left) + neighbour.right >= int64_t(line.left) + line.right)
        line.right = std::max(line.left, neighbour.left);
    else
        line.left = std::min(line.right, neighbour.right);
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

    // What stands beside the texts, worked out before they are drawn so that
    // they stop short of it.
    const bool hasPicture = picture && picture->HasPixels();
    const bool showPicture = hasPicture && UserSetting(u"show_contact_picture", ShowContactPictureSlot);
    const Rect pictureBox = showPicture ? GetListBox(*list, ListBoxSlot::Picture)->Resolve(row) : Rect {};
    const bool showFavorite = favorite && UserSetting(u"show_favorite_picture", ShowFavoritePictureSlot);
    const Rect strip = showFavorite ? GetListBox(*list, hasPicture ? ListBoxSlot::PictureFavorite : ListBoxSlot::Favorite)->Resolve(row) : Rect {};
    const bool counted = SmsCount() > 0 || callCount > 0;
    const bool unread = UnreadCount() > 0;
    Rect counter;
    Rect indicator;
    Background* indicatorBackground = nullptr;
    Rect counterTextBox;
    std::u16string counterText;
    if (counted) {
        counter = GetListBox(*list, hasPicture ? ListBoxSlot::PictureSmsCount : ListBoxSlot::SmsCount)->Resolve(row);
        if (lastEventKind == 1 && newCallCount > 0) {
            indicator = GetListBox(*list, ListBoxSlot::LastCall)->Resolve(counter);
            indicatorBackground = GetListBackground(*list, ListBackgroundSlot::LastCall);
        } else if (unread) {
            indicator = GetListBox(*list, ListBoxSlot::LastSms)->Resolve(counter);
            indicatorBackground = GetListBackground(*list, ListBackgroundSlot::LastSms);
        }
        if (UserSetting(u"show_message_counter", ShowMessageCounterSlot)) {
            const std::u16string format = GetListText(*list, unread ? ListTextSlot::SmsCountUnreadFormat : ListTextSlot::SmsCountFormat);
            counterText = FormatEventCounts(format, UnreadCount(), SmsCount(), callCount);
            counterTextBox = GetListBox(*list, unread ? ListBoxSlot::SmsCountUnreadText : ListBoxSlot::SmsCountText)->Resolve(counter);
        }
    }
    const Rect neighbours[] = { pictureBox, strip, indicatorBackground && !indicatorBackground->IsNone() ? indicator : Rect {},
        counterText.empty() ? Rect {} : counterTextBox };

    RowLine first(GetListFont(*list, highlighted ? ListFontSlot::FirstLineHighlighted : ListFontSlot::FirstLine), firstLine,
        GetListBox(*list, ListBoxSlot::FirstLine)->Resolve(row));
    RowLine second(GetListFont(*list, highlighted ? ListFontSlot::SecondLineHighlighted : ListFontSlot::SecondLine),
        unread ? lastSmsText : secondLine, GetListBox(*list, ListBoxSlot::SecondLine)->Resolve(row));
    StackLines(first, second, row);
    for (const RowLine* line : { &first, &second }) {
        if (line->IsEmpty())
            continue;
        Rect cell = line->Cell();
        for (const Rect& neighbour : neighbours)
            KeepClearOf(cell, neighbour);
        // The font draws its baseline its ascent below the top; taller glyphs need it lower.
        cell.top += line->metrics.ascent - line->font->GetHandle()->Ascent();
        // Only a line that does not fit is laid out to be cut.
        const bool fits = int64_t(line->metrics.width) + line->font->Indent() <= cell.Width();
        line->font->DrawText(target, line->text, cell, TextFlags::SingleLine | (fits ? 0 : TextFlags::EndEllipsis));
    }

    if (showPicture)
        picture->DrawFitted(target, pictureBox, clip);
    if (showFavorite)
        GetListBackground(*list, ListBackgroundSlot::Favorite)->Paint(target, strip, clip);
    if (indicatorBackground)
        indicatorBackground->Paint(target, indicator, clip);
    if (!counterText.empty())
        GetListFont(*list, ListFontSlot::SmsCount)->DrawText(target, counterText, counterTextBox, TextFlags::NoPrefix);
    return 1;
}

}
