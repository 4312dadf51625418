// The list: a full 480x640 frame through the real list, rows and settings, a
// frame while scrolling, and the row storage of 10,000 rows, each against a
// plain baseline in the same run.
//
// Instructions per pixel of the frame: run this binary under callgrind with
// collection limited to the frame, e.g.
//   NIMBREL_COUNT_FRAMES=1 valgrind --tool=callgrind --toggle-collect='*PaintListFrame*'
//            build/bench/bench_list --benchmark_filter=BM_ListFrame$ --benchmark_min_time=0.01
// and divide the collected instructions by the frames it reports and by the "pixels" counter.

#include "BenchControls.h"
#include "BenchFrames.h"
#include "graphics/Image.h"
#include "platform/drawing/DrawTarget.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "theme/SettingsStore.h"
#include "toolkit/LightControl.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Window.h"
#include "toolkit/list/BaseItem.h"
#include "toolkit/list/ListSlots.h"
#include "toolkit/list/SmartListControl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel {
namespace {

constexpr int Width = 480;
constexpr int Height = 640;
constexpr int HeaderHeight = 52;

const char16_t* const FrameLines[] = {
    u"benchheader.*.background=vgradient(#3060C0,#102040)",
    u"list.*.background=fill(#E8ECF0)",
    u"list.*.item.height=42",
    u"list.*.item.background=vgradient(#FFFFFF,#C8D4E4),alpha(200),bottomborder(#8090A0,1)",
    u"list.*.item.picture.box=6,5,38,37",
    u"list.*.item.firstline.box=46,1,-10,24",
    u"list.*.item.firstline.font=20,regular,Arial,#000000",
    u"list.*.item.secondline.box=46,24,-10,41",
    u"list.*.item.secondline.font=14,regular,Arial,#505050",
    u"list.*.scrollbar.box=-6,0,100%,100%",
    u"list.*.scrollbar.background=none",
    u"list.*.scrollbar.scroller.background=fillalpha(#000000,127),margin(1)",
};

// A contact-like row: background, a 32x32 picture, a name and a number.
class BenchRow : public BaseItem {
public:
    BenchRow(SmartListControl* owner, std::u16string name, std::u16string number, const Image* picture)
        : BaseItem(owner)
        , m_number(std::move(number))
        , m_picture(picture)
    {
        SetText(std::move(name));
    }

    int Paint(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted) override
    {
        PaintRowBackground(context, row, clip, highlighted);
        SmartListControl& list = *Owner();
        DrawTarget target = context.target;
        target.IntersectClip(clip);
        Rect picture = GetListBox(list, ListBoxSlot::Picture)->Resolve(row);
        m_picture->DrawFitted(target, picture, clip);
        Rect first = GetListBox(list, ListBoxSlot::FirstLine)->Resolve(row);
        GetListFont(list, ListFontSlot::FirstLine)->DrawText(target, Text(), first, 0);
        Rect second = GetListBox(list, ListBoxSlot::SecondLine)->Resolve(row);
        GetListFont(list, ListFontSlot::SecondLine)->DrawText(target, m_number, second, 0);
        return 1;
    }

private:
    std::u16string m_number;
    const Image* m_picture;
};

using bench::BackgroundBox;
using bench::BenchWindow;

std::unique_ptr<Image> MakePicture()
{
    Surface surface(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            surface.SetPixel(x, y, Rgb565(x * 8, y * 8, 160));
    auto image = std::make_unique<Image>();
    image->AdoptSurface(std::move(surface));
    return image;
}

std::u16string NameOf(int i)
{
    static const char16_t* const first[] = { u"Anna", u"Bernard", u"Chloe", u"Dimitri", u"Elena", u"Farid", u"Greta" };
    static const char16_t* const last[] = { u"Johansson", u"Okafor", u"Moreau", u"Petrov", u"Nakamura", u"Silva" };
    return std::u16string(first[i % 7]) + u" " + last[i % 6];
}

std::u16string NumberOf(int i)
{
    return u"+44 20 7946 0" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"1" + std::u16string(1, static_cast<char16_t>(u'0' + i / 10 % 10));
}

// The frame: a header over a list of 200 rows, 14 of them in view.
struct Frame {
    std::unique_ptr<Image> picture = MakePicture();
    BenchWindow window;
    SmartListControl* list { nullptr };
    Surface backBuffer { Width, Height };

    Frame()
    {
        SettingsStore& store = GetSettingsStore();
        store.Clear();
        store.AddToolkitDefaults();
        for (const char16_t* line : FrameLines)
            store.ParseLine(line);
        window.Add<BackgroundBox>(u"benchheader", u"header")->SetBounds({ 0, 0, Width, HeaderHeight });
        list = window.Add<SmartListControl>(WindowHandle {}, u"contacts");
        list->Layout({ 0, 0, Width, Height });
        list->SetBounds({ 0, HeaderHeight, Width, Height });
        for (int i = 0; i < 200; ++i)
            list->AddItem(new BenchRow(list, NameOf(i), NumberOf(i), picture.get()));
        Paint({ 0, 0, Width, Height });
    }

    void Paint(const Rect& clip)
    {
        PaintContext context(backBuffer);
        window.PaintChildren(context, clip);
    }
};

// Every call of the measured frame, for dividing callgrind's total by.
int FramesPainted = 0;

__attribute__((noinline)) void PaintListFrame(Frame& frame)
{
    frame.Paint({ 0, 0, Width, Height });
    ++FramesPainted;
}

// With NIMBREL_COUNT_FRAMES set, the number of measured frames goes to standard error at exit.
const bool CountReported = [] {
    if (std::getenv("NIMBREL_COUNT_FRAMES"))
        std::atexit([] { std::fprintf(stderr, "frames painted: %d\n", FramesPainted); });
    return true;
}();

void BM_MemcpyFrame(benchmark::State& state)
{
    bench::CopyWholeFrames(state, Width, Height);
    state.counters["pixels"] = Width * Height;
}
BENCHMARK(BM_MemcpyFrame);

// One full repaint of the header and the list.
void BM_ListFrame(benchmark::State& state)
{
    Frame frame;
    for (auto _ : state) {
        PaintListFrame(frame);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = Width * Height;
}
BENCHMARK(BM_ListFrame);

// A drag move of 7 px: the list repaints its bounds.
void BM_ListScrollFrame(benchmark::State& state)
{
    Frame frame;
    int step = 7;
    for (auto _ : state) {
        int offset = frame.list->ScrollOffset() + step;
        if (offset > 2000 || offset < 0)
            step = -step;
        frame.list->SetScrollOffset(offset);
        frame.Paint(frame.list->Bounds());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = frame.list->Bounds().Width() * frame.list->Bounds().Height();
}
BENCHMARK(BM_ListScrollFrame);

// --- 10,000 rows -------------------------------------------------------------------

constexpr int ManyRows = 10000;

class PlainRow : public BaseItem {
public:
    explicit PlainRow(int i)
        : BaseItem(nullptr)
    {
        SetText(i % 2 ? u"odd" : u"even");
    }
};

std::vector<std::unique_ptr<PlainRow>> MakeRows()
{
    std::vector<std::unique_ptr<PlainRow>> rows;
    for (int i = 0; i < ManyRows; ++i)
        rows.push_back(std::make_unique<PlainRow>(i));
    return rows;
}

void LoadFrameSettings()
{
    SettingsStore& store = GetSettingsStore();
    store.Clear();
    store.AddToolkitDefaults();
    for (const char16_t* line : FrameLines)
        store.ParseLine(line);
}

// The measured loops, apart, so that callgrind can count each.
__attribute__((noinline)) void AttachEveryRow(std::vector<std::unique_ptr<PlainRow>>& rows, SmartListControl& list, const Rect& area)
{
    std::vector<IListItem*> held;
    for (auto& row : rows) {
        held.push_back(row.get());
        row->Attach(&list, area);
    }
    benchmark::DoNotOptimize(held.data());
}

__attribute__((noinline)) void AddEveryRow(std::vector<std::unique_ptr<PlainRow>>& rows, SmartListControl& list)
{
    for (auto& row : rows)
        list.AddItem(row.get());
}

// The baseline of filling: a vector push and one attach per row.
void BM_FillBaseline(benchmark::State& state)
{
    LoadFrameSettings();
    auto rows = MakeRows();
    SmartListControl list({}, u"contacts");
    list.SetBounds({ 0, HeaderHeight, Width, Height });
    const Rect area = list.Bounds();
    for (auto _ : state)
        AttachEveryRow(rows, list, area);
    state.counters["rows"] = ManyRows;
}
BENCHMARK(BM_FillBaseline);

void BM_FillByAddItem(benchmark::State& state)
{
    LoadFrameSettings();
    auto rows = MakeRows();
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<SmartListControl>(WindowHandle {}, u"contacts");
        list->SetBounds({ 0, HeaderHeight, Width, Height });
        state.ResumeTiming();
        AddEveryRow(rows, *list);
        state.PauseTiming();
        // The rows belong to the benchmark: hand the references back before the list goes.
        for (auto& row : rows)
            list->RemoveItem(row.get());
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = ManyRows;
}
BENCHMARK(BM_FillByAddItem);

class EvenFilter : public ISmartListFilter {
public:
    bool Accepts(IListItem* row) override { return static_cast<BaseItem*>(row)->Text().size() == 4; }
    std::u16string GetCaption() override { return u"even"; }
    void OnFiltered(SmartListControl*, std::vector<IListItem*>&) override { }
    int GetMaxCount() override { return ManyRows; }
};

// The baseline of filtering: the same filter over the rows in a plain loop,
// called through its interface as the list calls it.
__attribute__((noinline)) void FilterEveryRow(std::vector<std::unique_ptr<PlainRow>>& rows, ISmartListFilter& filter)
{
    std::vector<IListItem*> shown;
    for (auto& row : rows) {
        if (filter.Accepts(row.get()))
            shown.push_back(row.get());
    }
    benchmark::DoNotOptimize(shown.data());
}

void BM_FilterBaseline(benchmark::State& state)
{
    auto rows = MakeRows();
    auto filter = std::make_unique<EvenFilter>();
    ISmartListFilter* through = filter.get();
    benchmark::DoNotOptimize(through);
    for (auto _ : state)
        FilterEveryRow(rows, *through);
    state.counters["rows"] = ManyRows;
}
BENCHMARK(BM_FilterBaseline);

void BM_SetFilter(benchmark::State& state)
{
    LoadFrameSettings();
    SmartListControl list({}, u"contacts");
    list.SetBounds({ 0, HeaderHeight, Width, Height });
    for (int i = 0; i < ManyRows; ++i)
        list.AddItem(new PlainRow(i));
    auto* filter = new EvenFilter;
    list.SetFilter(filter);
    for (auto _ : state)
        list.SetFilter(filter);
    state.counters["rows"] = ManyRows;
}
BENCHMARK(BM_SetFilter);

// A frame of a list of 10,000 rows at its top and at its end.
void PaintManyRows(benchmark::State& state, bool atEnd)
{
    Frame frame;
    frame.list->RemoveAllItems();
    for (int i = 0; i < ManyRows; ++i)
        frame.list->AddItem(new BenchRow(frame.list, NameOf(i), NumberOf(i), frame.picture.get()));
    frame.list->SetScrollOffset(atEnd ? ScrollToEndOffset : 0);
    for (auto _ : state) {
        frame.Paint(frame.list->Bounds());
        benchmark::ClobberMemory();
    }
}

void BM_PaintManyRowsAtTop(benchmark::State& state)
{
    PaintManyRows(state, false);
}
BENCHMARK(BM_PaintManyRowsAtTop);

void BM_PaintManyRowsAtEnd(benchmark::State& state)
{
    PaintManyRows(state, true);
}
BENCHMARK(BM_PaintManyRowsAtEnd);

// One drag move on a list of 10,000 rows, without painting.
void BM_DragMove(benchmark::State& state)
{
    LoadFrameSettings();
    SmartListControl list({}, u"contacts");
    list.SetBounds({ 0, HeaderHeight, Width, Height });
    for (int i = 0; i < ManyRows; ++i)
        list.AddItem(new PlainRow(i));
    list.SetScrollOffset(200000);
    list.OnPointerDown(200, 300);
    int y = 300;
    int step = 3;
    for (auto _ : state) {
        y += step;
        if (y > 600 || y < 100)
            step = -step;
        benchmark::DoNotOptimize(list.OnPointerMove(200, y));
    }
}
BENCHMARK(BM_DragMove);

}
}
