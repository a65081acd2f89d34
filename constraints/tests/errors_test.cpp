/*
 * Compares the text SolveError::message() builds for its variants with the exact sentences
 * expected, from one table.
 */
#include "zendral_constraints/errors.hpp"

#include <gtest/gtest.h>

namespace {

using zendral_constraints::SolveError;

TEST(SolveErrorMessage, EachVariantReadsItsSentence) {
    // Redundant appears twice because its ids are optional: the list {3, 7} is spelled "#3, #7",
    // while an empty list falls back to a general phrase instead of leaving empty brackets.
    const std::pair<SolveError, const char*> cases[] = {
        {{SolveError::Redundant{{3, 7}}},
         "constraint would over-constrain the geometry (redundant with #3, #7)"},
        {{SolveError::Redundant{}},
         "constraint would over-constrain the geometry (redundant with existing constraints)"},
        {{SolveError::Conflict{{12}}}, "constraints conflict: #12"},
        {{SolveError::Invalid{4, "radius must be positive"}},
         "constraint 4: radius must be positive"},
        {{SolveError::Param{"d1", "division by zero"}}, "parameter `d1`: division by zero"},
        {{SolveError::TooLarge{}}, "constraint system too large to solve"},
        {{SolveError::Other{"anything at all"}}, "anything at all"},
    };
    for (const auto& [e, want] : cases) EXPECT_EQ(e.message(), want);
}

} // namespace
