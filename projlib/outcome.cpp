/*
 * Turns outcomes into the words shown to users and tallies refused points by outcome. The
 * functions build on one another: counted_points puts a number before outcome_text, which joins
 * and tidies the two lines from message_of, so a wording changed in that switch changes all three.
 */
#include "projlib/outcome.hpp"

namespace converter {

OutcomeMessage message_of(Outcome outcome) {
    switch (outcome) {
    case Outcome::done:
        return {};
    case Outcome::illegal_projection:
        return {"ILLEGAL PROJECTION", {}};
    case Outcome::equal_opposite_parallels:
        return {" EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE ",
                " SIDES OF EQUATOR"};
    case Outcome::improper_parameter:
        return {" IMPROPER PARAMETER", {}};
    case Outcome::cannot_be_projected:
        return {"POINT CANNOT BE PROJECTED", {}};
    case Outcome::poles:
        return {"TRANSFORMATION CANNOT BE COMPUTED AT THE POLES", {}};
    case Outcome::projects_into_infinity:
        return {"POINT PROJECTS INTO INFINITY", {}};
    }
    return {};
}

std::string outcome_text(Outcome outcome) {
    const OutcomeMessage message = message_of(outcome);
    std::string text(message.first_line);
    text.append(message.second_line);
    // For done the text is empty: both searches return npos, this erase removes nothing, and npos
    // + 1 wraps to 0 in the next, which is valid.
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    std::string::size_type doubled;
    // "OPPOSITE " joined to " SIDES" leaves two blanks; each pass drops one until no pair remains.
    while ((doubled = text.find("  ")) != std::string::npos) {
        text.erase(doubled, 1);
    }
    return text;
}

std::string counted_points(const RefusalCount &count) {
    return std::to_string(count.points) +
           (count.points == 1 ? " point: " : " points: ") +
           outcome_text(count.outcome);
}

void RefusalCounts::add(Outcome outcome) {
    // A handful of kinds at most: a linear search costs less than a map.
    auto counted = counts_.begin();
    while (counted != counts_.end() && counted->outcome != outcome) {
        ++counted;
    }
    if (counted == counts_.end()) {
        counts_.push_back({outcome, 1});
    } else {
        ++counted->points;
    }
}

} // namespace converter
