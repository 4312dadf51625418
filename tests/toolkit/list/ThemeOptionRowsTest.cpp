/*
 * Checks that theme option rows put into a plain list can be read back by kind, name and value,
 * and that removing them gives up the list's reference. ThemeOptionRows works on a list it is
 * handed, so each test looks at the same rows both through it and through the list itself.
 */
#include "ListTestSupport.h"

#include "toolkit/AutocompleteAction.h"
#include "toolkit/CheckButton.h"
#include "toolkit/EditControl.h"
#include "toolkit/Label.h"
#include "toolkit/list/SimpleItem.h"
#include "toolkit/list/ThemeOptionRows.h"

namespace nimbrel::test {
namespace {

using ThemeOptionRowsTest = ListWindowTest;

TEST_F(ThemeOptionRowsTest, InsertedRowsAreMarkedAndReadBackByKind)
{
    SmartListControl& list = MakeList(3);
    ThemeOptionRows rows(list);
    rows.InsertGroupHeader(1, u"option.theme");
    rows.InsertCheckRow(2, u"bigtext", true);
    {
        // The choices die with this block, before the picker is filled further down, so a row that
        // only pointed at them would fail there.
        std::vector<std::u16string> choices { u"blue.ini", u"red.ini" };
        rows.InsertPickRow(3, u"colors", u"red.ini", choices);
    }
    // Three plain rows and three inserted ones. The insertions took places 1 to 3 and pushed the
    // old rows 1 and 2 down to 4 and 5.
    ASSERT_EQ(rows.RowCount(), 6);
    EXPECT_FALSE(rows.Row(0).themeGroup);
    EXPECT_EQ(rows.Row(0).kind, ThemeOptionRow::Kind::Other);

    const ThemeOptionRow header = rows.Row(1);
    EXPECT_TRUE(header.themeGroup);
    EXPECT_EQ(header.name, u"option.theme");
    EXPECT_EQ(header.kind, ThemeOptionRow::Kind::Other);
    const ThemeOptionRow check = rows.Row(2);
    EXPECT_EQ(check.kind, ThemeOptionRow::Kind::Check);
    EXPECT_TRUE(check.checked);
    const ThemeOptionRow pick = rows.Row(3);
    EXPECT_EQ(pick.kind, ThemeOptionRow::Kind::Pick);
    EXPECT_EQ(pick.name, u"colors");
    EXPECT_EQ(pick.picked, u"red.ini");

    // The row's picker keeps its own copy of the choices and fills the picker with them.
    auto* item = dynamic_cast<ThemeOptionItem*>(list.GetItemAt(3));
    ASSERT_NE(item, nullptr);
    auto* edit = dynamic_cast<EditControl*>(item->Control());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Input()->Type(), u"settinglabel");
    EXPECT_EQ(edit->Context(), list.Context());
    SmartListControl picker(m_window->Handle(), u"picker");
    item->Picker()->Fill(picker, *edit);
    ASSERT_EQ(picker.GetItemCount(), 2);
    EXPECT_EQ(static_cast<SimpleItem*>(picker.GetItemAt(1))->Value(), u"red.ini");
    picker.RemoveAllItems();
}

TEST_F(ThemeOptionRowsTest, RemovingARowReleasesItButAHolderKeepsIt)
{
    SmartListControl& list = MakeList(2);
    ThemeOptionRows rows(list);
    rows.InsertCheckRow(0, u"a", false);
    rows.InsertCheckRow(0, u"b", false);
    // The second insertion at 0 pushed "a" down, so this holds "b". The two removals below then
    // take "b" and "a" and leave the plain rows.
    ListItemRef held(list.GetItemAt(0));
    rows.RemoveRow(0);
    rows.RemoveRow(0);
    EXPECT_EQ(rows.RowCount(), 2);
    // The held row lives on until its holder lets go.
    ASSERT_TRUE(held);
    // The list's own reference is gone, and the one left is the holder's.
    EXPECT_EQ(held->RefCount(), 1);
    EXPECT_EQ(static_cast<ControlItem*>(held.Get())->Control()->Name(), u"b");
}

}
}
