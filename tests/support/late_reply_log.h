#pragma once
// Checks on the simulated box's byte log for tests of a late reply across two
// openings of the line: the reply an earlier exchange gave up on must have
// left the line before the next exchange asked, or the next one could take it.
//
//   box.SetFaults({.ReplyDelayMs = 400});  ... first program gives up ...
//   ... second program reads register 21 ...
//   ExpectLateReplyLeftBeforeAsked(box.Log(), 0x12, 21);
#include "sim/box_simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zyntra::testing {

inline void ExpectLateReplyLeftBeforeAsked(const std::vector<boxsim::LoggedByte>& log, std::uint8_t lateReply,
                                           std::uint8_t asked)
{
    const auto first = [&](boxsim::Direction dir, std::uint8_t byte) {
        return std::find_if(log.begin(), log.end(),
                            [&](const boxsim::LoggedByte& b) { return b.Dir == dir && b.Byte == byte; });
    };
    const auto late = first(boxsim::Direction::ToHost, lateReply);
    const auto request = first(boxsim::Direction::FromHost, asked);
    ASSERT_NE(late, log.end()) << "the late reply never came";
    ASSERT_NE(request, log.end()) << "the next exchange never asked";
    EXPECT_LT(late->At, request->At);
}

} // namespace zyntra::testing
