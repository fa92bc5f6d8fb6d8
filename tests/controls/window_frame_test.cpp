// A second window beside its owner: where there is room, and never partly off the screen's free area;
// two windows side by side, neither covering the other.
#include "controls/window_frame.h"
#include "tests/support/row_names.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

namespace {

using dp::test::PrintTo;

struct TBesideRow {
    const char* name;
    QRect owner;
    QSize outer;
    QPoint expected;
};

// A free area of 1600 x 960 below a panel 40 px high.
const QRect kFree(0, 40, 1600, 960);

const TBesideRow kBesideRows[] = {
    {"RoomOnTheRight", QRect(0, 40, 834, 478), QSize(700, 640), QPoint(834, 40)},
    {"RoomOnTheLeftOnly", QRect(900, 100, 700, 478), QSize(850, 640), QPoint(50, 100)},
    {"NoRoomBesideIt", QRect(300, 40, 1000, 478), QSize(900, 640), QPoint(700, 40)},
    {"RaisedAboveTheBottom", QRect(0, 500, 834, 478), QSize(700, 640), QPoint(834, 360)},
    {"LargerThanTheFreeArea", QRect(0, 40, 834, 478), QSize(1700, 1200), QPoint(0, 40)},
    {"OwnerOffTheScreen", QRect(-3000, -2000, 834, 478), QSize(900, 640), QPoint(0, 40)},
};

class BesideOwnerTest : public ::testing::TestWithParam<TBesideRow> {};

TEST_P(BesideOwnerTest, PlacesTheWindowInTheFreeArea) {
    const TBesideRow& row = GetParam();
    const QPoint at = dp::BesideOwner(row.owner, row.outer, kFree);
    EXPECT_EQ(at, row.expected);
    const QRect placed(at, row.outer);
    if (row.outer.width() <= kFree.width() && row.outer.height() <= kFree.height()) {
        EXPECT_TRUE(kFree.contains(placed)) << "partly off the free area";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BesideOwnerTest, ::testing::ValuesIn(kBesideRows), dp::test::RowNames());

// A window shown beside its owner on the real screen ends inside its free area.
TEST(PlaceBesideOwner, TheShownWindowLiesInTheScreensFreeArea) {
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(free.x() + 10, free.y() + free.height() / 2, free.width() / 3, free.height() / 3);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QWidget second(&owner, Qt::Window);
    second.resize(free.width() / 3, free.height() / 2);
    dp::PlaceBesideOwner(second, owner);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_TRUE(free.contains(second.frameGeometry()))
        << second.frameGeometry().x() << "," << second.frameGeometry().y() << " in " << free.width() << "x"
        << free.height();
    EXPECT_FALSE(second.frameGeometry().intersects(owner.frameGeometry()))
        << "there is room beside it: " << second.frameGeometry().x() << "," << second.frameGeometry().y()
        << " " << second.frameGeometry().width() << " beside " << owner.frameGeometry().x() << ","
        << owner.frameGeometry().y() << " " << owner.frameGeometry().width();
}

// The table beside the main window: on a screen with room for both neither covers the other, the
// main window moving along its row as little as that needs; on one too narrow for both, nothing.
struct TSideBySideRow {
    const char* name;
    QRect owner;
    QSize wanted;
    int least;
    QRect free;
    std::optional<QRect> ownerAfter; // none: they do not fit side by side
    QRect other;
};

const TSideBySideRow kSideBySideRows[] = {
    {"RoomOnTheRight", QRect(0, 40, 834, 478), QSize(700, 640), 600, kFree, QRect(0, 40, 834, 478),
     QRect(834, 40, 700, 640)},
    {"OwnerMovesLeftAndTheOtherNarrows", QRect(256, 119, 834, 478), QSize(900, 640), 756, kFree,
     QRect(0, 119, 834, 478), QRect(834, 119, 766, 640)},
    {"NearTheRightEdgeTheOtherGoesLeft", QRect(700, 119, 834, 478), QSize(900, 640), 756, kFree,
     QRect(766, 119, 834, 478), QRect(0, 119, 766, 640)},
    {"RaisedAboveTheBottomAndNoTallerThanTheArea", QRect(0, 600, 834, 478), QSize(700, 1200), 600, kFree,
     QRect(0, 600, 834, 478), QRect(834, 40, 700, 960)},
    {"TooNarrowForBoth", QRect(0, 0, 834, 478), QSize(900, 640), 756, QRect(0, 0, 800, 500), std::nullopt,
     QRect()},
    {"NarrowerThanTheLeastWidth", QRect(256, 119, 834, 478), QSize(900, 640), 800, kFree, std::nullopt,
     QRect()},
};

class SideBySideTest : public ::testing::TestWithParam<TSideBySideRow> {};

TEST_P(SideBySideTest, NeitherCoversTheOther) {
    const TSideBySideRow& row = GetParam();
    const std::optional<dp::TSideBySide> both = dp::SideBySide(row.owner, row.wanted, row.least, row.free);
    ASSERT_EQ(both.has_value(), row.ownerAfter.has_value());
    if (!both) return;
    EXPECT_EQ(both->Owner, *row.ownerAfter);
    EXPECT_EQ(both->Other, row.other);
    EXPECT_FALSE(both->Owner.intersects(both->Other));
    EXPECT_TRUE(row.free.contains(both->Other));
}

INSTANTIATE_TEST_SUITE_P(Rows, SideBySideTest, ::testing::ValuesIn(kSideBySideRows), dp::test::RowNames());

} // namespace
