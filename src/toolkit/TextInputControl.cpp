#include "toolkit/TextInputControl.h"

#include "platform/text/TextEngine.h"
#include "platform/text/TextFlags.h"
#include "toolkit/PaintContext.h"
#include "platform/window/EditBox.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowSystem.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "theme/ValueGrammar.h"

namespace nimbrel {

namespace {

// Cache slots of the input's settings.
constexpr int TextInputControlTextBoxSlot = 8;
constexpr int TextInputControlFontSlot = 0;
constexpr int TextInputControlBackgroundSlot = 0;
constexpr int UnfocusedBackgroundSlot = 1;

}

TextInputControl::TextInputControl(WindowHandle ownerWindow, std::u16string_view name)
    : TextInputControl(ownerWindow, u"textcontrol", name)
{
}

TextInputControl::TextInputControl(WindowHandle ownerWindow, std::u16string_view type, std::u16string_view name)
    : LightControl(ownerWindow, type, name)
{
    m_editWindow = CreateEditBox(ownerWindow, { 0, 0, 50, 50 });
    if (!m_editWindow) {
        // Without an edit box nothing can be typed anywhere: the program ends.
        MessageBox({}, u"Could not create edit box.", u"Error", MB_ICONHAND);
        PostQuitMessage(0);
        return;
    }
    if (Window* window = FindWindowObject(ownerWindow))
        window->RegisterEditBox(m_editWindow, this);
    // Not cached: the control's type word may still change after construction.
    SetEditFont(m_editWindow, GetFont(u"font", -1)->SharedHandle());
}

TextInputControl::~TextInputControl()
{
    if (!m_editWindow)
        return;
    // Unregistered first: the focus leaving the dying box must not reach this control.
    if (Window* window = FindWindowObject(OwnerWindow()))
        window->UnregisterEditBox(m_editWindow);
    DestroyWindow(m_editWindow);
}

template<typename Work>
void TextInputControl::OnOwnerThread(Work work)
{
    if (!RunOnWindowThread(OwnerWindow(), work))
        work();
}

Rect TextInputControl::EditRect() const
{
    return GetBox(u"text.box", TextInputControlTextBoxSlot)->Resolve(Bounds());
}

bool TextInputControl::IsOneLine() const
{
    const TextFace* face = GetFont(u"font", TextInputControlFontSlot)->GetHandle();
    return !face || EditRect().Height() < 2 * face->LineHeight();
}

void TextInputControl::Layout(const Rect& reference)
{
    LightControl::Layout(reference);
    if (m_editing)
        PlaceEditWindow();
}

void TextInputControl::SetVisibleArea(const Rect& area)
{
    m_visibleArea = area;
}

void TextInputControl::PlaceEditWindow()
{
    SetEditOneLine(m_editWindow, IsOneLine());
    const Rect box = EditRect();
    const Rect shown = m_visibleArea ? box.Intersect(*m_visibleArea) : box;
    if (shown.IsEmpty()) {
        // Above the client area nothing of it shows, yet it stays shown and
        // focused: typing goes on, the caret stays, and it returns with its row.
        MoveWindow(m_editWindow, box.Offset(0, -box.bottom));
        return;
    }
    MoveWindow(m_editWindow, box);
    // Cut by a shape rather than made smaller, so its text keeps its lines and scrolling.
    const Rect shape = shown == box ? Rect {} : shown.Offset(-box.left, -box.top);
    if (shape == m_editShape)
        return;
    m_editShape = shape;
    if (shape.IsEmpty())
        SetWindowRegion(m_editWindow, std::vector<Rect> {});
    else
        SetWindowRegion(m_editWindow, std::vector<Rect> { shape });
}

void TextInputControl::OnTransitionStart()
{
    SetEditing(false);
}

int TextInputControl::Paint(PaintContext& context, const Rect& clip)
{
    if (Bounds().Intersect(clip).IsEmpty())
        return 0;
    Background* background = m_editing ? GetBackground(u"background", TextInputControlBackgroundSlot)
                                        : GetBackground(u"unfocused.background", UnfocusedBackgroundSlot);
    background->Paint(context.target, Bounds(), clip);
    // While editing the edit box lies over the text box and shows the text itself.
    if (m_editing)
        return 1;
    // Idle, the text shows as the edit box shows it from its start: one line,
    // or the whole lines that fit; a text longer than that ends with "...".
    Rect textRect = EditRect();
    DrawTarget clipped = context.target;
    clipped.IntersectClip(clip.Intersect(textRect).Intersect(Bounds()));
    const Font* font = GetFont(u"font", TextInputControlFontSlot);
    if (IsOneLine())
        font->DrawText(clipped, LineEndsAsSpaces(GetText()), textRect, TextFlags::SingleLine | TextFlags::EndEllipsis);
    else
        font->DrawText(clipped, GetText(), textRect, TextFlags::WordBreak | TextFlags::EditControl | TextFlags::EndEllipsis);
    return 1;
}

Rect TextInputControl::OnPointerDown(int x, int y)
{
    if (!IsVisible() || !Bounds().Contains({ x, y }))
        return EmptyRect;
    SetEditing(true);
    SetFocus(m_editWindow);
    return Bounds();
}

std::u16string TextInputControl::GetText()
{
    std::u16string text;
    OnOwnerThread([&] { text = m_editing ? GetEditText(m_editWindow) : m_text; });
    return text;
}

void TextInputControl::SetText(std::u16string_view text)
{
    OnOwnerThread([&] {
        m_text = text;
        if (!SetEditText(m_editWindow, text))
            return;
        // The box may have cut it: both hold the same text.
        m_text = GetEditText(m_editWindow);
        SetEditSelection(m_editWindow, m_text.size(), m_text.size());
        SetEditModified(m_editWindow, false);
    });
}

bool TextInputControl::IsModified()
{
    bool modified = false;
    OnOwnerThread([&] { modified = IsEditModified(m_editWindow) || m_changed; });
    return modified;
}

bool TextInputControl::IsEditVisible()
{
    return IsWindowVisible(m_editWindow);
}

void TextInputControl::SetEditing(bool editing)
{
    if (!editing)
        m_text = GetText();
    if (editing == m_editing)
        return;
    m_editing = editing;
    if (editing) {
        SetEditFont(m_editWindow, GetFont(u"font", TextInputControlFontSlot)->SharedHandle());
        PlaceEditWindow();
        ShowWindow(m_editWindow, ShowCommand::Show);
    } else {
        ShowWindow(m_editWindow, ShowCommand::Hide);
    }
    Invalidate(Bounds());
}

void TextInputControl::BeginEdit()
{
    SetEditing(true);
    SetFocus(m_editWindow);
}

ColorRef TextInputControl::GetTextColor()
{
    const ColorRef color = GetFont(u"font", TextInputControlFontSlot)->Color();
    return color == NoColor ? 0 : color;
}

const Surface* TextInputControl::GetEditBrush()
{
    return GetBackground(u"background", TextInputControlBackgroundSlot)->GetPatternBrush(EditRect(), Bounds());
}

PropertyTextInputControl::PropertyTextInputControl(WindowHandle ownerWindow, std::u16string_view name)
    : TextInputControl(ownerWindow, u"propertytextcontrol", name)
{
}

}
