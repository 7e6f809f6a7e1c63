// The display list: growth, removal, clearing, the data extent and sharing.
#include "chart/linavo.h"
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <vector>

namespace zyntra {
namespace {

using testing::RecordingDialogs;

// Each setting made before an append is stamped onto the new item. Storage grows in steps of
// AllocSize, whose default is 1000: 1000 appends fill the first step exactly, and the 1001st
// append adds a second step.
TEST(DataList, AppendsWithDefaultsAndGrowsInAllocSizeSteps)
{
    TLinavo c;
    c.SetDataColor(clNavy);
    c.SetPenStyle(psDash);
    c.SetLineWidth(2);
    c.SetClassDefault(7);
    c.SetCurrentLayer(3);
    // A fresh chart holds no storage until its first append.
    EXPECT_EQ(c.Capacity(), 0);
    for (int i = 0; i < 1000; ++i)
        c.LineToPoint(i, -i);
    EXPECT_EQ(c.Capacity(), 1000);
    c.MoveToPoint(1000, 5);
    // 1001 items no longer fit in 1000 slots, so one more step is added: 1000 + 1000 = 2000.
    EXPECT_EQ(c.Capacity(), 2000);
    ASSERT_EQ(c.ItemCount(), 1001);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(c.Item(i).X, i);
        ASSERT_EQ(c.Item(i).Y, -i);
        ASSERT_EQ(c.Item(i).Kind, ikLineTo);
    }
    const TDataItem& last = c.Item(1000);
    EXPECT_EQ(last.Kind, ikMoveTo);
    EXPECT_EQ(last.Color, clNavy);
    EXPECT_EQ(last.PenStyle, psDash);
    EXPECT_EQ(last.LineWidth, 2);
    EXPECT_EQ(last.ItemClass, 7);
    EXPECT_EQ(last.Layer, 3);
}

// A refused value leaves the previous setting in place rather than clamping it.
TEST(DataList, SettersRefuseOutOfRangeValues)
{
    TLinavo c;
    for (int bad : {0, -1, 1000001}) {
        // The accepted range is 1 to 1000000, so 0, -1 and 1000001 all leave the default of 1000.
        c.SetAllocSize(bad);
        EXPECT_EQ(c.AllocSize(), 1000) << bad;
    }
    c.SetAllocSize(1000000);
    EXPECT_EQ(c.AllocSize(), 1000000);
    c.SetAllocSize(3);
    c.LineToPoint(0, 0);
    // The first append allocates exactly one step of the current AllocSize, here 3 slots.
    EXPECT_EQ(c.Capacity(), 3);

    // 255 is refused and the default of 0 remains, while 254 is accepted.
    c.SetClassDefault(255);
    EXPECT_EQ(c.ClassDefault(), 0);
    c.SetClassDefault(254);
    EXPECT_EQ(c.ClassDefault(), 254);
    // 0, 17 and -3 are all refused, so the current layer stays at 1 after each attempt.
    for (int bad : {0, 17, -3}) {
        c.SetCurrentLayer(bad);
        EXPECT_EQ(c.CurrentLayer(), 1);
    }
}

TEST(DataList, RemoveItemKeepsOrderAndIgnoresBadIndices)
{
    TLinavo c;
    for (int i = 0; i < 5; ++i)
        c.LineToPoint(i, 0);
    // Both -1 and 5 fall outside 0..4, so each call does nothing.
    c.RemoveItem(-1);
    c.RemoveItem(5);
    EXPECT_EQ(c.ItemCount(), 5);
    c.RemoveItem(2);
    ASSERT_EQ(c.ItemCount(), 4);
    // Removing index 2 from X values 0..4 shifts the later items down, giving 0, 1, 3, 4.
    const double expected[] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.Item(i).X, expected[i]);
    EXPECT_EQ(c.Capacity(), 1000) << "removal does not shrink the storage";
    c.RemoveFirstItem();
    EXPECT_EQ(c.Item(0).X, 1);
}

// Once the count drops to zero, the slots are freed. The next append allocates one fresh step,
// here 10 slots. ClearData frees the storage the same way.
TEST(DataList, RemovingTheLastItemReleasesTheStorage)
{
    TLinavo c;
    c.SetAllocSize(10);
    c.LineToPoint(1, 1);
    c.RemoveItem(0);
    EXPECT_EQ(c.ItemCount(), 0);
    EXPECT_EQ(c.Capacity(), 0);
    c.LineToPoint(2, 2);
    EXPECT_EQ(c.Capacity(), 10);
    c.ClearData();
    EXPECT_EQ(c.ItemCount(), 0);
    EXPECT_EQ(c.Capacity(), 0);
}

TEST(DataList, ItemOperationsFillEveryKind)
{
    TLinavo c;
    c.SetFillColor(clYellow);
    c.AddMark(1, 2, 17);
    c.AddLine(1, 2, 3, 4);
    // The final true is stored as the item's Transparent flag.
    c.AddRect(1, 2, 3, 4, true);
    c.AddBox(1, 2, 3, 4, fsRaised, clRed, clBlue);
    c.AddBar3D(1, 2, 3, 4, 30, 12);
    // Text is cut to its first 17 characters, so "a text longer than seventeen" is read back as "a
    // text longer tha".
    c.AddText(1, 2, "a text longer than seventeen", 14);
    c.AddEllipse(1, 2, 0.5, 0.25, false);
    c.MoveRelative(3, 4);
    c.LineRelative(-3, -4);
    c.AddArrow(1, 2, 3, 4, 9, true);
    ASSERT_EQ(c.ItemCount(), 10);
    const std::uint8_t kinds[] = {ikMark, ikLine,    ikRect,    ikBox,     ikBar3D,
                                  ikText, ikEllipse, ikMoveRel, ikLineRel, ikArrow};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(c.Item(i).Kind, kinds[i]) << i;
    EXPECT_EQ(c.Item(0).MarkType, 17);
    // The fill colour set before the call is stamped onto the rectangle.
    EXPECT_EQ(c.Item(2).FillColor, clYellow);
    EXPECT_TRUE(c.Item(2).Transparent);
    EXPECT_EQ(c.Item(3).FrameStyle, fsRaised);
    EXPECT_EQ(c.Item(3).EdgeColor1, clRed);
    EXPECT_EQ(c.Item(3).EdgeColor2, clBlue);
    EXPECT_EQ(c.Item(4).Size, 30);
    EXPECT_EQ(c.Item(4).Depth, 12);
    EXPECT_EQ(c.Item(5).Text.Str(), "a text longer tha");
    EXPECT_EQ(c.Item(5).Size, 14);
    EXPECT_EQ(c.Item(6).X2, 0.5);
    EXPECT_EQ(c.Item(9).Size, 9);
    EXPECT_TRUE(c.Item(9).Transparent);
}

// ------------------------------------------------------------ FindDataRange

struct RangeCase
{
    // This name also names the test instance, after the sanitising below.
    const char* name;
    void (*fill)(TLinavo&);
    // This value is passed as FindDataRange's layer; 0 means all layers.
    int layer;
    double minX, minY, maxX, maxY;
};

// FindDataRange reports an empty extent as min = Big and max = -Big, so the empty case expects
// exactly these values.
constexpr double Big = 1.7e308;

const RangeCase rangeCases[] = {
    {"empty list", [](TLinavo&) {}, 0, Big, Big, -Big, -Big},
    {"points on the limits are not counted",
     [](TLinavo& c) {
         c.LineToPoint(-1, 5); // x on the lower limit
         // This y equals the upper y limit of 1e10, so the point is excluded like the one before
         // it.
         c.LineToPoint(3, 1e10);
         c.LineToPoint(2, 7);
     },
     0, 2, 7, 2, 7},
    {"layer 0 counts every layer",
     [](TLinavo& c) {
         c.LineToPoint(1, 1);
         c.SetCurrentLayer(3);
         c.LineToPoint(5, -2);
     },
     0, 1, -2, 5, 1},
    {"layer 3 counts only layer 3",
     [](TLinavo& c) {
         c.LineToPoint(1, 1);
         c.SetCurrentLayer(3);
         c.LineToPoint(5, -2);
         c.LineToPoint(6, -1);
     },
     3, 5, -2, 6, -1},
    {"second point of lines, rects, boxes, bars and arrows counts",
     [](TLinavo& c) {
         // The points are (1,1),(2,2),(1,1),(3,0),(1,1),(1,4),(1,1),(0,1),(1,1),(1,-5). This gives
         // min x 0 from the bar, min y -5 from the arrow, max x 3 from the rect and max y 4 from
         // the box.
         c.AddLine(1, 1, 2, 2);
         c.AddRect(1, 1, 3, 0);
         c.AddBox(1, 1, 1, 4);
         c.AddBar3D(1, 1, 0, 1);
         c.AddArrow(1, 1, 1, -5);
     },
     0, 0, -5, 3, 4},
    {"ellipse half-axes and relative offsets are not points",
     [](TLinavo& c) {
         // Only the centre (2,2) counts. The half-axes and both relative offsets are left out, so
         // all four bounds are 2.
         c.AddEllipse(2, 2, 50, 50);
         c.MoveRelative(-100, -100);
         c.LineRelative(100, 100);
     },
     0, 2, 2, 2, 2},
    {"marks, texts and move-tos count their point",
     [](TLinavo& c) {
         // The mark (4,1), the text (0,3) and the move-to (2,2) give x 0..4 and y 1..3.
         c.AddMark(4, 1, 0);
         c.AddText(0, 3, "t");
         c.MoveToPoint(2, 2);
     },
     0, 0, 1, 4, 3},
};

class FindDataRangeTest : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(FindDataRangeTest, Extent)
{
    const RangeCase& rc = GetParam();
    TLinavo c;
    rc.fill(c);
    // These start at 0 rather than Big. The empty case therefore checks that FindDataRange writes
    // the sentinels itself.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The arguments come in this order: layer, then the minX output, then the limits xLo = -1, yLo
    // = -1e10, xHi = 1e10, yHi = 1e10, then the minY, maxX and maxY outputs. A point counts only
    // if it lies strictly inside all four limits.
    c.FindDataRange(rc.layer, minX, -1, -1e10, 1e10, 1e10, minY, maxX, maxY);
    EXPECT_EQ(minX, rc.minX);
    EXPECT_EQ(minY, rc.minY);
    EXPECT_EQ(maxX, rc.maxX);
    EXPECT_EQ(maxY, rc.maxY);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindDataRangeTest, ::testing::ValuesIn(rangeCases), [](const auto& info) {
    std::string n = info.param.name;
    // Test names may hold only letters, digits and underscores, so every other character becomes
    // '_'. The cast to unsigned char keeps std::isalnum defined for negative char values.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// ------------------------------------------------------------------ sharing

class SharingTest : public ::testing::Test
{
  protected:
    // Refusal messages reach this recorder through services.Operator, which all seven charts
    // share.
    RecordingDialogs dialogs;
    Services services;
    std::vector<std::unique_ptr<TLinavo>> charts;

    void SetUp() override
    {
        services.Operator = &dialogs;
        // Seven charts are enough for an owner with four users plus spares to test the refusals.
        for (int i = 0; i < 7; ++i)
            charts.push_back(std::make_unique<TLinavo>(services));
    }
    // Don't call this for an index whose chart has been reset.
    TLinavo& C(int i) { return *charts[i]; }
};

TEST_F(SharingTest, RefusalsShowTheirMessageAndChangeNothing)
{
    C(0).SetUseDataOf(&C(0));
    EXPECT_EQ(C(0).UseDataOf(), nullptr);

    // C(0) now has a user, so when C(0) tries to take C(2)'s data it is refused with the second
    // message.
    C(1).SetUseDataOf(&C(0));
    C(0).SetUseDataOf(&C(2));
    EXPECT_EQ(C(0).UseDataOf(), nullptr);

    for (int i = 2; i <= 4; ++i)
        C(i).SetUseDataOf(&C(0));
    // C(1) to C(4) are all attached, so C(0) has four users. A fifth is refused with the third
    // message.
    EXPECT_EQ(C(0).DataUserCount(), 4);
    C(5).LineToPoint(1, 1);
    C(5).SetUseDataOf(&C(0));
    EXPECT_EQ(C(5).UseDataOf(), nullptr);
    // A refused chart keeps its own single item.
    EXPECT_EQ(C(5).ItemCount(), 1);
    EXPECT_EQ(C(0).DataUserCount(), 4);

    const std::vector<std::string> expected = {
        "Linavo: Cannot share data with myself",
        "Linavo: Cannot use foreign data. Other Linavos are using my own data.",
        "Linavo: Max. number of data shares exceeded",
    };
    EXPECT_EQ(dialogs.Messages, expected);
}

TEST_F(SharingTest, AllChartsOfAGroupShowOneList)
{
    C(0).LineToPoint(1, 1);
    // When C(1) attaches, its own item is dropped in favour of the owner's list.
    C(1).LineToPoint(9, 9); // replaced by the owner's list
    C(1).SetUseDataOf(&C(0));
    C(2).SetUseDataOf(&C(0));
    EXPECT_EQ(C(1).ItemCount(), 1);
    EXPECT_EQ(C(1).Item(0).X, 1);
    C(1).LineToPoint(2, 2); // through a user
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(C(i).ItemCount(), 2) << i;
    // A removal made through a user changes the owner's list, and the other users see the change.
    C(2).RemoveFirstItem();
    EXPECT_EQ(C(0).Item(0).X, 2);
    C(0).ClearData();
    EXPECT_EQ(C(1).ItemCount(), 0);
    // Clearing through the owner also frees the storage seen by every user.
    EXPECT_EQ(C(2).Capacity(), 0);
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(SharingTest, AttachingToAUserAttachesToItsOwner)
{
    C(1).SetUseDataOf(&C(0));
    // Attaching to a user redirects the attachment to that user's owner, so chains never form and
    // C(1) gets no users.
    C(2).SetUseDataOf(&C(1));
    EXPECT_EQ(C(2).UseDataOf(), &C(0));
    EXPECT_EQ(C(0).DataUserCount(), 2);
    EXPECT_EQ(C(0).DataUsers(1), &C(2));
    EXPECT_EQ(C(1).DataUserCount(), 0);
}

TEST_F(SharingTest, LeavingKeepsTheItemsAsOwnList)
{
    for (int i = 1; i <= 3; ++i)
        C(i).SetUseDataOf(&C(0));
    C(0).LineToPoint(1, 1);
    // The user that leaves is removed from the owner's users, and the slots after it move up: C(3)
    // moves from slot 2 to slot 1, and slot 2 becomes empty. The leaving chart keeps the items it
    // could see at that moment.
    C(2).SetUseDataOf(nullptr);
    EXPECT_EQ(C(0).DataUserCount(), 2);
    EXPECT_EQ(C(0).DataUsers(0), &C(1));
    EXPECT_EQ(C(0).DataUsers(1), &C(3));
    EXPECT_EQ(C(0).DataUsers(2), nullptr);
    ASSERT_EQ(C(2).ItemCount(), 1);
    C(2).LineToPoint(5, 5);
    C(0).LineToPoint(7, 7);
    EXPECT_EQ(C(2).ItemCount(), 2);
    EXPECT_EQ(C(2).Item(1).X, 5) << "the list is no longer shared";
    EXPECT_EQ(C(0).ItemCount(), 2);
    EXPECT_EQ(C(0).Item(1).X, 7);
}

TEST_F(SharingTest, MovingToAnotherOwnerLeavesTheFirst)
{
    C(2).SetUseDataOf(&C(0));
    C(1).LineToPoint(3, 3);
    // Attaching to a new owner first detaches from the old one, which drops to zero users. C(2)
    // then sees C(1)'s single item.
    C(2).SetUseDataOf(&C(1));
    EXPECT_EQ(C(0).DataUserCount(), 0);
    EXPECT_EQ(C(1).DataUserCount(), 1);
    EXPECT_EQ(C(2).ItemCount(), 1);
}

TEST_F(SharingTest, AFullOwnerStillAcceptsItsOwnUserAgain)
{
    for (int i = 1; i <= 4; ++i)
        C(i).SetUseDataOf(&C(0));
    // C(2)'s owner is C(0), which already owns C(4). This is not counted as a new share, so no
    // limit message appears even though C(0) is full.
    C(4).SetUseDataOf(&C(2)); // same owner through a fellow user
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(C(0).DataUserCount(), 4);
    EXPECT_EQ(C(4).UseDataOf(), &C(0));
}

TEST_F(SharingTest, DestroyingAnOwnerLeavesEachUserItsOwnCopy)
{
    C(1).SetUseDataOf(&C(0));
    C(2).SetUseDataOf(&C(0));
    C(0).LineToPoint(1, 1);
    // On destruction, the owner gives each user its own copy of the list. After that, C(1)'s
    // appends do not reach C(2).
    charts[0].reset();
    EXPECT_EQ(C(1).UseDataOf(), nullptr);
    EXPECT_EQ(C(2).UseDataOf(), nullptr);
    C(1).LineToPoint(2, 2);
    EXPECT_EQ(C(1).ItemCount(), 2);
    EXPECT_EQ(C(2).ItemCount(), 1);
}

TEST_F(SharingTest, DestroyingAUserRemovesItFromItsOwner)
{
    C(1).SetUseDataOf(&C(0));
    C(2).SetUseDataOf(&C(0));
    // The destroyed user's slot is removed and C(2) moves up into slot 0.
    charts[1].reset();
    EXPECT_EQ(C(0).DataUserCount(), 1);
    EXPECT_EQ(C(0).DataUsers(0), &C(2));
    C(0).LineToPoint(1, 1);
    C(0).Redraw(); // repaints the remaining user, not the destroyed one
    EXPECT_EQ(C(2).ItemCount(), 1);
}

} // namespace
} // namespace zyntra
