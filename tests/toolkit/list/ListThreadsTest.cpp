// A loader thread fills and thins a list while the user interface paints,
// hit-tests, drags and ticks it (run under ThreadSanitizer by the test command).

#include "ListTestSupport.h"

#include "platform/drawing/Surface.h"
#include "toolkit/PaintContext.h"
#include "toolkit/list/SeparatorItem.h"
#include "toolkit/list/SimpleItem.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace nimbrel::test {
namespace {

class ListThreadsTest : public ListWindowTest { };

TEST_F(ListThreadsTest, ALoaderAddsAndRemovesRowsWhileTheListIsPaintedAndTouched)
{
    RecordingList& list = MakeList(0);
    std::atomic<bool> loaded { false };
    std::thread loader([&] {
        std::vector<IListItem*> mine;
        for (int i = 0; i < 600; ++i) {
            SettingsStore::ReadLock settings(GetSettingsStore());
            IListItem* row = i % 20 == 0 ? static_cast<IListItem*>(new SeparatorItem(&list, static_cast<char16_t>(u'A' + i / 20 % 26)))
                                         : new SimpleItem(&list, u"Name " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
            if (i % 3 == 0)
                list.InsertItem(i / 2, row);
            else
                list.AddItem(row);
            mine.push_back(row);
            if (i % 7 == 6) {
                IListItem* gone = mine[static_cast<size_t>(i) / 2];
                if (list.RemoveItem(gone))
                    gone->Dispose();
            }
            RequestMainWindowRepaint(nullptr);
        }
        loaded = true;
    });

    Surface surface(240, 300);
    int rounds = 0;
    while (!loaded || rounds < 20) {
        PaintContext context(surface);
        list.Paint(context, list.Bounds());
        list.OnPointerDown(100, 50 + rounds % 7);
        list.OnPointerMove(100, 40 + rounds % 11);
        list.OnPointerUp(100, 30);
        list.OnTimer(list.SlideTimerId());
        list.OnTimer(list.SpringTimerId());
        list.OnTimer(list.LongPressTimerId());
        list.OnKey(0x28, 0);
        list.GetItemAtY(0, rounds * 13 % 300);
        if (rounds % 10 == 0)
            list.ResetSettingCache();
        Pump();
        ++rounds;
    }
    loader.join();
    EXPECT_GT(list.GetItemCount(), 400);
    for (int i = 0; i < list.GetItemCount(); ++i)
        EXPECT_EQ(list.GetItemAt(i)->RefCount(), 1);
}


// A list showing another list's rows locks that list first, so a loader that
// rewrites the rows under the other list's lock alone waits for it.
TEST_F(ListThreadsTest, AListSharingAnothersRowsHoldsThatListsLockWithItsOwn)
{
    RecordingList& page = MakeList(0);
    SmartListControl dialog(m_window->Handle(), u"dialog");
    dialog.ShareRowsWith(&page);
    std::atomic<bool> loaderIn { false };
    std::thread loader;
    {
        SmartListControl::RowLock lock(dialog);
        loader = std::thread([&] {
            SmartListControl::RowLock pageLock(page);
            loaderIn = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(loaderIn);
    }
    loader.join();
    EXPECT_TRUE(loaderIn);
    // Taken again on the thread that holds it, both locks are only counted.
    SmartListControl::RowLock outer(page);
    SmartListControl::RowLock inner(dialog);
    SmartListControl::RowLock again(dialog);
}
}
}
