#include "inputs/row_changes.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using inputs::RowChange;
using Kind = RowChange::Kind;
using Rows = std::vector<uint32_t>;

// What a table holds after taking the steps in order.
Rows applied(Rows rows, const std::vector<RowChange> &steps, const Rows &after) {
    for (const RowChange &step : steps) {
        EXPECT_LE(step.row, rows.size());
        if (step.kind == Kind::Remove) {
            EXPECT_LE(step.row + step.count, rows.size());
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(step.row),
                       rows.begin() + static_cast<std::ptrdiff_t>(step.row + step.count));
        } else {
            // The inserted rows show what the new rows show there.
            Rows inserted;
            for (size_t k = 0; k < step.count; ++k) inserted.push_back(after.at(step.row + k));
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(step.row), inserted.begin(),
                        inserted.end());
        }
    }
    return rows;
}

TEST(RowChanges, OneStepPerRunOfRowsThatGoOrCome) {
    const struct {
        Rows before, after;
        std::vector<RowChange> steps;
    } cases[] = {
        {{}, {}, {}},
        {{1, 2, 3}, {1, 2, 3}, {}},
        {{}, {0, 1, 2}, {{Kind::Insert, 0, 3}}},
        {{0, 1, 2}, {}, {{Kind::Remove, 0, 3}}},
        // A search that narrows: only the rows that go are touched.
        {{0, 1, 2, 3, 4, 5},
         {1, 4},
         {{Kind::Remove, 0, 1}, {Kind::Remove, 1, 2}, {Kind::Remove, 2, 1}}},
        // One that widens again: the rows that stay keep their places.
        {{1, 4},
         {0, 1, 2, 3, 4, 5},
         {{Kind::Insert, 0, 1}, {Kind::Insert, 2, 2}, {Kind::Insert, 5, 1}}},
        // Entries swapped at one place: the old goes, then the new comes.
        {{2, 7, 9}, {2, 8, 9}, {{Kind::Remove, 1, 1}, {Kind::Insert, 1, 1}}},
    };
    for (const auto &c : cases) {
        const std::vector<RowChange> steps = inputs::rowChanges(c.before, c.after);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(applied(c.before, steps, c.after), c.after);
    }
}

TEST(RowChanges, TheStepsTurnAnyRowsIntoAnyOthers) {
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        Rows before, after;
        for (uint32_t entry = 0; entry < 60; ++entry) {
            if (random() % 2) before.push_back(entry);
            if (random() % 3 == 0) after.push_back(entry);
        }
        const std::vector<RowChange> steps = inputs::rowChanges(before, after);
        EXPECT_EQ(applied(before, steps, after), after) << round;
        for (size_t i = 1; i < steps.size(); ++i)
            EXPECT_FALSE(steps[i].kind == steps[i - 1].kind &&
                         steps[i].row ==
                             steps[i - 1].row +
                                 (steps[i].kind == Kind::Insert ? steps[i - 1].count : 0))
                << "two steps that are one run";
    }
}

} // namespace
