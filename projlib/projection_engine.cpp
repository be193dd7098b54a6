#include "projlib/projection_engine.hpp"

#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

namespace {

struct ProjectionEntry {
    InitialiseFunction initialise;
    ForwardFunction forward;
};

// Codes 1 and 6 are the same projection with the same parameters.
constexpr ProjectionEntry transverse_mercator{InitialiseTransverseMercator,
                                              ForwardTransverseMercator};

// The projections by code; index 0 and codes beyond 8 are illegal.
constexpr ProjectionEntry projection_table[] = {
    {nullptr, nullptr},
    transverse_mercator,
    {InitialiseAlbersEqualArea, ForwardAlbersEqualArea},
    {InitialiseLambertConformalConic, ForwardLambertConformalConic},
    {InitialiseMercator, ForwardMercator},
    {InitialisePolyconic, ForwardPolyconic},
    transverse_mercator,
    {InitialiseObliqueMercator, ForwardObliqueMercator},
    {InitialiseEquidistantConic, ForwardEquidistantConic},
};
constexpr int highest_code = 8;

// The forward transformation while no projection is set up: the code is
// illegal.
Outcome forward_illegal(const EngineState &, double, double, double &,
                        double &) {
    return Outcome::illegal_projection;
}

// A figure without a shape refuses every point: a semi-major axis of 0 (every
// result 0 or undefined), or axes that give no eccentricity (a semi-minor
// axis above the semi-major one makes e^2 negative, and a test such as "e
// below the sphere tolerance" would quietly take the NaN for a sphere).
bool figure_is_usable(const EngineState &state) {
    return state.a != 0 && std::isfinite(state.a) && std::isfinite(state.e);
}
Outcome forward_refused(const EngineState &, double, double, double &,
                        double &) {
    return Outcome::cannot_be_projected;
}

} // namespace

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

void set_up_ellipsoid(EngineState &state,
                      const ProjectionParameters &proj_params) {
    state.a = proj_params(1);
    const double b = proj_params(2);
    if (state.a == b) {
        state.e = 0;
        state.e_sq = 0;
    } else {
        const double ratio = b / state.a;
        state.e_sq = 1 - ratio * ratio;
        state.e = std::sqrt(state.e_sq);
    }
}

void set_up_meridian_series(EngineState &state,
                            const ProjectionParameters &proj_params) {
    // On the sphere the series is the latitude itself.
    if (state.a == proj_params(2)) {
        state.e0 = 1;
        state.e1 = 0;
        state.e2 = 0;
    } else {
        state.e0 = meridian_coef_a(state.e_sq);
        state.e1 = meridian_coef_b(state.e_sq);
        state.e2 = meridian_coef_c(state.e_sq);
    }
}

Outcome set_up_standard_parallels(EngineState &state,
                                  const ProjectionParameters &proj_params) {
    state.phi1 = proj_params(3) * D;
    state.phi2 = proj_params(4) * D;
    // Parallels equal and opposite (both on the equator included) give no
    // cone: its constant would be 0. NaN fails the test too.
    if (!(std::fabs(state.phi1 + state.phi2) >= coincidence_tolerance)) {
        return Outcome::equal_opposite_parallels;
    }
    state.lam0 = proj_params(5) * D;
    state.phi0 = 0;
    return Outcome::done;
}

ProjectionEngine::ProjectionEngine(Console &console)
    : console_(console), forward_(forward_illegal) {}

void ProjectionEngine::project_point(const GeoPair &geo, MapPair &map,
                                     std::int16_t &last_code,
                                     std::int16_t proj_code,
                                     const ProjectionParameters &proj_params) {
    if (proj_code != last_code || proj_code != ready_code_) {
        // The code counts as set up even if its initialisation fails.
        last_code = proj_code;
        initialise(proj_code, proj_params);
        if (ready_code_ != proj_code) {
            return;
        }
    }
    const double lam = geo[0] * D;
    const double phi = geo[1] * D;
    double x = 0;
    double y = 0;
    Outcome outcome = forward_(state_, lam, phi, x, y);
    // The last guard: whatever a projection's own checks let through, NaN or
    // infinity never reaches the caller.
    if (outcome == Outcome::done && !(std::isfinite(x) && std::isfinite(y))) {
        outcome = Outcome::cannot_be_projected;
    }
    if (outcome != Outcome::done) {
        report(outcome);
        return;
    }
    map[0] = x;
    map[1] = y;
}

void ProjectionEngine::initialise(std::int16_t proj_code,
                                  const ProjectionParameters &proj_params) {
    ready_code_ = 0;
    forward_ = forward_illegal;
    if (proj_code < 1 || proj_code > highest_code) {
        report(Outcome::illegal_projection);
        return;
    }
    const ProjectionEntry &entry = projection_table[proj_code];
    const Outcome outcome = entry.initialise(state_, proj_params);
    if (outcome != Outcome::done) {
        report(outcome);
        return;
    }
    ready_code_ = proj_code;
    forward_ = figure_is_usable(state_) ? entry.forward : forward_refused;
}

void ProjectionEngine::report(Outcome outcome) {
    // A handful of kinds at most: a linear search costs less than a map.
    auto counted = refusals_.begin();
    while (counted != refusals_.end() && counted->outcome != outcome) {
        ++counted;
    }
    if (counted == refusals_.end()) {
        refusals_.push_back({outcome, 1});
    } else {
        ++counted->points;
    }
    const OutcomeMessage message = message_of(outcome);
    console_.write_line(message.first_line);
    if (!message.second_line.empty()) {
        console_.write_line(message.second_line);
    }
}

} // namespace converter
