/*
 * Checks the date-time label's seven settings: their defaults, which setters raise OnChange even
 * when the value is unchanged, and how Assign copies settings between labels. A fixture counts the
 * label's OnChange calls and checks that each call names the label as sender. A last test checks
 * that EVexoError reports its message through std::exception.
 */
#include "base/dt_label.h"
#include "base/errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace zyntra {
namespace {

struct CountingLabel : ::testing::Test
{
    TDTLabel label;
    int changes = 0;
    void SetUp() override
    {
        // Checks that every notification comes from the label itself, then counts it.
        label.OnChange = [this](TObject* sender) {
            EXPECT_EQ(sender, &label);
            ++changes;
        };
    }
};

TEST_F(CountingLabel, DefaultsAreTheAxisDefaults)
{
    EXPECT_EQ(label.TimeFormat(), tfHHMMSS);
    EXPECT_EQ(label.DateSeparator(), '-');
    EXPECT_EQ(label.TimeSeparator(), ':');
    EXPECT_EQ(label.YearLength(), ylYYYY);
    EXPECT_TRUE(label.MonthName());
    EXPECT_EQ(label.DateOrder(), doDDMMYY);
    EXPECT_EQ(label.DateForTime(), dtOnePerDay);
}

// Each setter applied twice with the same value: TimeFormat and DateOrder
// notify both times, the others only when the value changes.
struct SetterCase
{
    const char* name;
    std::function<void(TDTLabel&)> set;
    std::function<bool(const TDTLabel&)> took;
    int notificationsForTwoCalls;
};

TEST_F(CountingLabel, SettersNotifyByTheirRule)
{
    const SetterCase cases[] = {
        {"TimeFormat", [](TDTLabel& l) { l.SetTimeFormat(tfAMPM); },
         [](const TDTLabel& l) { return l.TimeFormat() == tfAMPM; }, 2},
        {"DateOrder", [](TDTLabel& l) { l.SetDateOrder(doYYMMDD); },
         [](const TDTLabel& l) { return l.DateOrder() == doYYMMDD; }, 2},
        {"DateSeparator", [](TDTLabel& l) { l.SetDateSeparator('/'); },
         [](const TDTLabel& l) { return l.DateSeparator() == '/'; }, 1},
        {"TimeSeparator", [](TDTLabel& l) { l.SetTimeSeparator('.'); },
         [](const TDTLabel& l) { return l.TimeSeparator() == '.'; }, 1},
        {"YearLength", [](TDTLabel& l) { l.SetYearLength(ylYY); },
         [](const TDTLabel& l) { return l.YearLength() == ylYY; }, 1},
        {"MonthName", [](TDTLabel& l) { l.SetMonthName(false); },
         [](const TDTLabel& l) { return !l.MonthName(); }, 1},
        {"DateForTime", [](TDTLabel& l) { l.SetDateForTime(dtAllTicks); },
         [](const TDTLabel& l) { return l.DateForTime() == dtAllTicks; }, 1},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a fresh label first resets every setting to its default, so each case's first
        // call is a real change. The reset's own notifications are dropped when the count is
        // zeroed after it.
        TDTLabel fresh;
        label.Assign(fresh);
        changes = 0;
        c.set(label);
        c.set(label);
        EXPECT_TRUE(c.took(label));
        EXPECT_EQ(changes, c.notificationsForTwoCalls);
    }
}

TEST_F(CountingLabel, AssignCopiesAllSevenSettingsButNotTheHook)
{
    TDTLabel source;
    int sourceChanges = 0;
    source.OnChange = [&](TObject*) { ++sourceChanges; };
    source.SetTimeFormat(tfHHhMM);
    source.SetDateSeparator('.');
    source.SetTimeSeparator('h');
    source.SetYearLength(ylNone);
    source.SetMonthName(false);
    source.SetDateOrder(doMMDDYY);
    source.SetDateForTime(dtNone);
    // The source's notifications during its setup are not counted.
    sourceChanges = 0;

    label.Assign(source);
    EXPECT_TRUE(label.SameSettings(source));
    // Assign reports one change for all seven settings, not one for each, and it does not call the
    // source's hook.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sourceChanges, 0);
    label.SetMonthName(true);
    EXPECT_EQ(sourceChanges, 0) << "the copy must keep its own hook";
    EXPECT_FALSE(source.MonthName());

    changes = 0;
    // Assigning the label to itself and round-tripping through an equal copy change nothing, so
    // nothing is reported.
    label.Assign(label);
    TDTLabel same;
    same.Assign(label);
    label.Assign(same);
    EXPECT_EQ(changes, 0) << "assigning equal settings reports nothing";
}

TEST(VexoErrorTest, CarriesItsMessageAsStdException)
{
    // Catching it as std::exception shows that EVexoError derives from it and that what() returns
    // the message unchanged.
    try {
        throw EVexoError("Destination layer 2 is already joined");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Destination layer 2 is already joined");
    }
}

} // namespace
} // namespace zyntra
