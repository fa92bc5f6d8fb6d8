// The timer helper and the time of day without its zone.
#include "app/uTimes.h"
#include "tests/support/row_names.h"

#include <QCoreApplication>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using dp::test::PrintTo;

// RestartTimer must leave the timer running on the new interval. The remaining time above 900 ms
// shows it restarted from zero rather than keeping the old 50 ms tick. A zero interval is accepted
// and still leaves the timer active.
TEST(RestartTimer, StopsSetsTheIntervalAndStartsAgain) {
    QTimer timer;
    timer.setInterval(50);
    dp::RestartTimer(timer, 1000);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_GT(timer.remainingTime(), 900); // the next tick is a full interval away
    dp::RestartTimer(timer, 0);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 0);
}

// A negative interval throws std::out_of_range with exactly "Range check error". It happens before
// anything is touched, so the running timer keeps its 1000 ms interval.
TEST(RestartTimer, RejectsANegativeIntervalAndLeavesTheTimerAlone) {
    QTimer timer;
    timer.start(1000);
    EXPECT_THAT([&] { dp::RestartTimer(timer, -1); },
                ::testing::ThrowsMessage<std::out_of_range>(::testing::StrEq("Range check error")));
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 1000);
}

// One row: format is the time format passed in, and stripped is the text expected back.
struct TFormatRow {
    const char* name;
    const char* format;
    const char* stripped;
};

class ZoneStripping : public ::testing::TestWithParam<TFormatRow> {};

// The zone letters t and tttt go, together with the space or brackets beside them. Quoted text
// stays, so "H:mm:ss 't' t" keeps its quoted 't' and loses only the last t.
TEST_P(ZoneStripping, RemovesOnlyTheZone) {
    EXPECT_EQ(dp::StripZoneFromTimeFormat(QString::fromUtf8(GetParam().format)),
              QString::fromUtf8(GetParam().stripped));
}

INSTANTIATE_TEST_SUITE_P(Times, ZoneStripping,
                         ::testing::Values(TFormatRow{"ZoneAfter", "HH:mm:ss t", "HH:mm:ss"},
                                           TFormatRow{"ZoneBefore", "t HH:mm:ss", "HH:mm:ss"},
                                           TFormatRow{"ZoneInBrackets", "H:mm:ss (t)", "H:mm:ss"},
                                           TFormatRow{"LongZoneNames", "h:mm:ss AP tttt", "h:mm:ss AP"},
                                           TFormatRow{"QuotedTKept", "H:mm:ss 't' t", "H:mm:ss 't'"},
                                           TFormatRow{"QuotedWordKept", "H:mm:ss 'ч'. t", "H:mm:ss 'ч'."},
                                           TFormatRow{"EscapedQuote", "HH'h''t'mm t", "HH'h''t'mm"},
                                           TFormatRow{"NoZone", "HH:mm:ss", "HH:mm:ss"}),
                         dp::test::RowNames());

// Only an unquoted HH shortens to H: "'HH' HH:mm" gives "'HH' H:mm". A lone H is left as it is,
// and so is the 12-hour hh.
TEST(HourWithoutLeadingZero, ShortensOnlyTheTwoDigitHourOutsideLiterals) {
    EXPECT_EQ(dp::HourWithoutLeadingZero(QStringLiteral("HH:mm:ss")), QStringLiteral("H:mm:ss"));
    EXPECT_EQ(dp::HourWithoutLeadingZero(QStringLiteral("H:mm:ss")), QStringLiteral("H:mm:ss"));
    EXPECT_EQ(dp::HourWithoutLeadingZero(QStringLiteral("'HH' HH:mm")), QStringLiteral("'HH' H:mm"));
    EXPECT_EQ(dp::HourWithoutLeadingZero(QStringLiteral("hh:mm AP")), QStringLiteral("hh:mm AP"));
}

// h, m and s are the time of day given, and text is the string expected for that locale.
struct TLocaleRow {
    const char* name;
    const char* locale;
    int h, m, s;
    const char* text;
};

class TimeOfDay : public ::testing::TestWithParam<TLocaleRow> {};

// TimeOfDayText is checked per locale. en_US turns 14:03:27 into "2:03:27 PM", and ru_RU writes
// 9:05:07 without a leading zero. de_DE keeps one, giving "09:05:07".
TEST_P(TimeOfDay, IsTheLocalesLongTimeWithoutTheZone) {
    const TLocaleRow& r = GetParam();
    EXPECT_EQ(dp::TimeOfDayText(QTime(r.h, r.m, r.s), QLocale(QString::fromUtf8(r.locale))),
              QString::fromUtf8(r.text));
}

INSTANTIATE_TEST_SUITE_P(Times, TimeOfDay,
                         ::testing::Values(TLocaleRow{"RussianMorning", "ru_RU", 9, 5, 7, "9:05:07"},
                                           TLocaleRow{"RussianAfternoon", "ru_RU", 14, 3, 27, "14:03:27"},
                                           TLocaleRow{"AmericanMorning", "en_US", 9, 5, 7, "9:05:07 AM"},
                                           TLocaleRow{"AmericanAfternoon", "en_US", 14, 3, 27, "2:03:27 PM"},
                                           TLocaleRow{"RussianMidnight", "ru_RU", 0, 0, 9, "0:00:09"},
                                           TLocaleRow{"Spanish", "es_ES", 9, 5, 7, "9:05:07"},
                                           TLocaleRow{"German", "de_DE", 9, 5, 7, "09:05:07"},
                                           TLocaleRow{"Chinese", "zh_CN", 14, 3, 27, "14:03:27"}),
                         dp::test::RowNames());

} // namespace
