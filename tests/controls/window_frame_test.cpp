// A second window beside its owner: where there is room, and never partly off the screen's free area.
#include "controls/window_frame.h"
#include "tests/support/row_names.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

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

} // namespace
