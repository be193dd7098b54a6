// The one parser of numbers that the console's questions and the parameter
// reader share: the grammar it accepts, and the range of each kind.

#include "numbers/number_answer.hpp"

#include <gtest/gtest.h>

namespace converter {
namespace {

struct AnswerCase {
    const char *answer;
    std::optional<double> value;
};

TEST(NumberAnswer, AcceptsBasicNumbersAndRefusesTheRest) {
    const AnswerCase cases[] = {
        {"", 0.0},       {"   ", 0.0},   {"-1", -1.0},     {"+7", 7.0},
        {" 42 ", 42.0},  {"1.5", 1.5},   {".5", 0.5},      {"5.", 5.0},
        {"1E3", 1000.0}, {"1e-2", 0.01}, {"2.5D+1", 25.0}, {"-0", -0.0},
        {"abc", {}},     {"1 2", {}},    {"-", {}},        {".", {}},
        {"1e", {}},      {"1e+", {}},    {"--1", {}},      {"0x10", {}},
        {"1,5", {}},     {"nan", {}},    {"inf", {}},      {"1e999", {}},
        {"1e-999", 0.0},
    };
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(parse_number_answer(c.answer), c.value);
    }
}

TEST(NumberAnswer, SinglePrecisionRefusesValuesBeyondItsRange) {
    EXPECT_EQ(parse_number_answer("3e38", NumberKind::single_precision), 3e38);
    EXPECT_EQ(parse_number_answer("4e38", NumberKind::single_precision),
              std::nullopt);
    EXPECT_EQ(parse_number_answer("4e38", NumberKind::double_precision), 4e38);
}

} // namespace
} // namespace converter
