// The engine as a VENTEX run drives it: a code is set up when it first comes
// (or after last_code is reset) and kept while it stays, a failed set-up is
// repeated and shown again on every later point, every refusal is shown in
// the console's own words and counted, a refused point keeps the values
// the caller had, and the counts become the summary lines.

#include "platform/screen_model.hpp"
#include "ventex/projection_console.hpp"

#include "support/projection_cases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace converter {
namespace {

using namespace converter::testing;

// Equal axes make the figure a sphere. The tests below use these parameters with code 4, whose
// set-up succeeds, so a refusal at latitude 90 or 91 comes from the point and not from the
// parameters.
const ProjectionParameters sphere_merc =
    parameters({sphere_a, sphere_a, 0, 0, 0, 0, 0, 0, 0});

// Ties message_of, which gives the console's two lines, to outcome_text, which gives one line.
// Blanks at the ends of the console lines are part of the expected text, while the one-line form
// has no leading blank and a single blank at the join: "OPPOSITE " and " SIDES" become "OPPOSITE
// SIDES".
TEST(OutcomeMessages, ConsoleLinesAndTheirOneLineForm) {
    struct Case {
        Outcome outcome;
        // An empty second means that the message takes one console line.
        std::string_view first, second, one_line;
    };
    const Case cases[] = {
        {Outcome::illegal_projection, "ILLEGAL PROJECTION", "",
         "ILLEGAL PROJECTION"},
        {Outcome::equal_opposite_parallels,
         " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE ", " SIDES OF EQUATOR",
         "EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE SIDES OF EQUATOR"},
        {Outcome::improper_parameter, " IMPROPER PARAMETER", "",
         "IMPROPER PARAMETER"},
        {Outcome::cannot_be_projected, "POINT CANNOT BE PROJECTED", "",
         "POINT CANNOT BE PROJECTED"},
        {Outcome::poles, "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES", "",
         "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES"},
        {Outcome::projects_into_infinity, "POINT PROJECTS INTO INFINITY", "",
         "POINT PROJECTS INTO INFINITY"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.one_line);
        const OutcomeMessage message = message_of(c.outcome);
        EXPECT_EQ(message.first_line, c.first);
        EXPECT_EQ(message.second_line, c.second);
        EXPECT_EQ(outcome_text(c.outcome), c.one_line);
    }
}

// The caller owns last_code, and its difference from the code passed is what makes project_point
// read the parameters. The steps share one projection and one last_code, so their order matters: 0
// to 2 sets up, 2 to 2 reuses, a reset to 0 sets up again, then 1 and 6 each replace what was
// there.
TEST(ConsoleProjection, SameCodeReusesConstantsUntilLastCodeIsReset) {
    ScreenModel screen;
    ConsoleProjection projection(screen);
    std::int16_t last_code = 0;
    ProjectionParameters params = conic_north;
    const GeoPair geo{-75, 35};
    MapPair first{};
    projection.project_point(geo, first, last_code, 2, params);
    EXPECT_EQ(last_code, 2);

    params(5) = -80; // a new central meridian, which is not read yet
    MapPair cached{};
    projection.project_point(geo, cached, last_code, 2, params);
    EXPECT_EQ(cached, first);

    // 0 differs from code 2, so the next call sets the projection up again and takes in the
    // meridian of -80.
    last_code = 0;
    MapPair reread{};
    projection.project_point(geo, reread, last_code, 2, params);
    EXPECT_EQ(last_code, 2);
    // An engine with no earlier set-up gives the expected pair. Exact equality shows that nothing
    // of the first meridian, nor of the cached constants, is left in the second set-up.
    ProjectionEngine fresh;
    ASSERT_EQ(fresh.set_up(2, params), Outcome::done);
    MapPair expected{};
    ASSERT_EQ(fresh.forward(geo, expected), Outcome::done);
    EXPECT_EQ(reread, expected);
    // Shows that the new meridian does move this point. Without that, the equality of cached and
    // first above would prove nothing about reuse.
    EXPECT_NE(reread, first);

    // A change of code sets the new code up, and 1 and 6 are one projection.
    const ProjectionParameters tm =
        parameters({clarke_a, clarke_b, -105, 0.9996, 0, 0, 0, 0, 0});
    MapPair one{};
    MapPair six{};
    projection.project_point({-104, 40}, one, last_code, 1, tm);
    projection.project_point({-104, 40}, six, last_code, 6, tm);
    EXPECT_EQ(last_code, 6);
    EXPECT_EQ(one, six);
    EXPECT_NE(one, reread);
    EXPECT_TRUE(screen.dialogue().empty());
    EXPECT_TRUE(projection.refusals().empty());
}

// One refusal and the call that causes it. The lines are a vector because one message can fill two
// rows of the dialogue.
struct FailureCase {
    const char *what;
    std::int16_t code;
    ProjectionParameters params;
    GeoPair geo;
    std::vector<std::string> lines; // as the screen shows them
};

// Each case gets its own screen, projection and last_code, so the dialogue and the counts hold
// that case's two calls and nothing else.
TEST(ConsoleProjection, EveryRefusalIsShownAgainAndKeepsMapPair) {
    // The first line ends without the blank that message_of gives after OPPOSITE, because the
    // dialogue is compared as the screen shows it.
    const std::vector<std::string> equal_latitudes{
        " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE", " SIDES OF EQUATOR"};
    const FailureCase cases[] = {
        {"illegal code 9", 9, conic_north, {-96, 40}, {"ILLEGAL PROJECTION"}},
        {"Albers 20 and -20",
         2,
         parameters({clarke_a, clarke_b, 20, -20, -96, 0, 0, 0, 0}),
         {-96, 40},
         equal_latitudes},
        {"Oblique Mercator points of one latitude",
         7,
         parameters({clarke_a, clarke_b, 1, 0, 0, 0, 10, 0, 20}),
         {15, 1},
         {" IMPROPER PARAMETER"}},
        {"Mercator beyond 90 degrees",
         4,
         sphere_merc,
         {0, 91},
         {"POINT CANNOT BE PROJECTED"}},
        {"Mercator north pole",
         4,
         sphere_merc,
         {0, 90},
         {"TRANSFORMATION CANNOT BE COMPUTED AT THE POLES"}},
        {"Transverse Mercator sphere 90 degrees east",
         1,
         parameters({sphere_a, sphere_a, 0, 1, 0, 0, 0, 0, 0}),
         {90, 0},
         {"POINT PROJECTS INTO INFINITY"}},
        {"semi-major axis 0",
         5,
         parameters({0, 0, 0, 0, 0, 0, 0, 0, 0}),
         {10, 10},
         {"POINT CANNOT BE PROJECTED"}},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenModel screen;
        ConsoleProjection projection(screen);
        std::int16_t last_code = 0;
        // Starts from a recognisable value, so that any write to the pair by a refused call shows
        // up in the comparisons below.
        MapPair map = sentinel;
        projection.project_point(c.geo, map, last_code, c.code, c.params);
        EXPECT_EQ(screen.dialogue(), c.lines);
        EXPECT_EQ(map, sentinel);
        // last_code takes the new code even when the set-up fails, so by itself it cannot tell the
        // next call whether usable constants exist.
        EXPECT_EQ(last_code, c.code);
        // The same failure on the next call: a failed set-up is repeated, an
        // illegal code and a refused point are shown again.
        projection.project_point(c.geo, map, last_code, c.code, c.params);
        std::vector<std::string> twice = c.lines;
        twice.insert(twice.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(screen.dialogue(), twice);
        EXPECT_EQ(map, sentinel);
        // Both refusals have the same outcome and share one entry with a count of 2. The count is
        // of points, not lines: the equal latitudes case shows four lines and still counts 2.
        ASSERT_EQ(projection.refusals().size(), 1u);
        EXPECT_EQ(projection.refusals()[0].points, 2);
        // Refusals go to the dialogue; row 25 belongs to the prompt for an invalid code in the
        // parameter file.
        EXPECT_EQ(screen.row(25), "");
    }
}

TEST(ConsoleProjection, FailedSetUpIsTriedAgainWithTheParametersOfTheCall) {
    ScreenModel screen;
    ConsoleProjection projection(screen);
    std::int16_t last_code = 0;
    ProjectionParameters params =
        parameters({sphere_a, sphere_a, 20, -20, 0, 0, 0, 0, 0});
    MapPair map = sentinel;
    projection.project_point({5, 30}, map, last_code, 2, params);
    EXPECT_EQ(map, sentinel);
    // last_code already holds 2; with proper parameters the next call sets the
    // projection up instead of projecting with a cone constant of 0.
    params(4) = 40;
    projection.project_point({5, 30}, map, last_code, 2, params);
    // Both lines come from the one message of the first call; the second call adds none.
    EXPECT_EQ(screen.dialogue().size(), 2u);
    EXPECT_NE(map, sentinel);
    // Longitude 5 lies east of the central meridian 0, so x must be positive.
    EXPECT_GT(map[0], 0);
}

TEST(ConsoleProjection, RefusedPointDoesNotDisturbTheNext) {
    ScreenModel screen;
    ConsoleProjection projection(screen);
    std::int16_t last_code = 0;
    MapPair map{};
    projection.project_point({10, 20}, map, last_code, 4, sphere_merc);
    const MapPair before = map;
    projection.project_point({10, 90}, map, last_code, 4, sphere_merc);
    EXPECT_EQ(map, before);
    // Cleared so that the last comparison cannot pass on values left over from the first call.
    map = {};
    projection.project_point({10, 20}, map, last_code, 4, sphere_merc);
    EXPECT_EQ(map, before);
    EXPECT_EQ(screen.dialogue(),
              std::vector<std::string>{
                  "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES"});
}

// Feeds outcomes straight to report, so that a case can combine them freely without finding points
// that cause them.
TEST(ConsoleProjection, SummaryCountsEachMessageInTheOrderItFirstCame) {
    struct Case {
        std::int16_t code;
        std::vector<Outcome> reported;
        std::vector<std::string> summary;
    };
    const std::string holds = " (each holds the values of the point before)";
    // Set-up failures end in "written as 0.00", refused points in the text of holds. With poles,
    // cannot_be_projected, poles, the poles line comes first with "2 points" and the other follows
    // with the singular "1 point". The code appears in the summary for an illegal projection, as
    // with 9, but not for codes 3, 4 and 7.
    const Case cases[] = {
        {4, {}, {}},
        {4,
         {Outcome::poles, Outcome::cannot_be_projected, Outcome::poles},
         {"2 points: TRANSFORMATION CANNOT BE COMPUTED AT THE POLES" + holds,
          "1 point: POINT CANNOT BE PROJECTED" + holds}},
        {9,
         {Outcome::illegal_projection, Outcome::illegal_projection},
         {"invalid projection code 9: 2 points: ILLEGAL PROJECTION (written "
          "as 0.00)"}},
        {3,
         {Outcome::equal_opposite_parallels},
         {"1 point: EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE SIDES OF "
          "EQUATOR (written as 0.00)"}},
        {7,
         {Outcome::improper_parameter, Outcome::projects_into_infinity},
         {"1 point: IMPROPER PARAMETER (written as 0.00)",
          "1 point: POINT PROJECTS INTO INFINITY" + holds}},
    };
    for (const Case &c : cases) {
        ScreenModel screen;
        ConsoleProjection projection(screen);
        for (const Outcome outcome : c.reported) {
            projection.report(outcome);
        }
        EXPECT_EQ(projection.refusal_summary(c.code), c.summary);
        // report shows each refusal as project_point does.
        std::size_t lines = 0;
        for (const Outcome outcome : c.reported) {
            // A message with an empty second line adds one row, otherwise two, so the single
            // outcome of the code 3 case gives 2.
            lines += message_of(outcome).second_line.empty() ? 1 : 2;
        }
        EXPECT_EQ(screen.dialogue().size(), lines);
    }
}

} // namespace
} // namespace converter
