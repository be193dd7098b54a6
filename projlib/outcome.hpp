#pragma once
// How setting a projection up or projecting a point ended, as the library
// reports it to its caller (the caller decides what to show), in the words
// that every caller shows it with, and the refused points counted by those
// words.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

// Every value but `done` is a failure. A set-up ends with done,
// illegal_projection (the code is none of 1 to 8), equal_opposite_parallels or
// improper_parameter; a point with done or one of the last three.
enum class Outcome : std::uint8_t {
    done,
    illegal_projection,
    equal_opposite_parallels,
    improper_parameter,
    cannot_be_projected,
    poles,
    projects_into_infinity,
};

// The lines the console shows for an outcome; the second is empty for the
// one-line messages. Blanks at either end belong to the text.
struct OutcomeMessage {
    std::string_view first_line;
    std::string_view second_line;
};
OutcomeMessage message_of(Outcome outcome);

// The message as one line, without the blanks that frame it on the console,
// e.g. "EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE SIDES OF EQUATOR".
std::string outcome_text(Outcome outcome);

// How many points were refused with one message.
struct RefusalCount {
    Outcome outcome;
    std::int64_t points;
};

// "57 points: POINT CANNOT BE PROJECTED".
std::string counted_points(const RefusalCount &count);

// The refused points counted by message, in the order the messages first
// came: a handful of counts, however many points are refused.
class RefusalCounts {
  public:
    void add(Outcome outcome);
    const std::vector<RefusalCount> &counts() const { return counts_; }
    bool empty() const { return counts_.empty(); }
    void clear() { counts_.clear(); }

  private:
    std::vector<RefusalCount> counts_;
};

} // namespace converter
