#pragma once
// What the projection engine and its projections share: the one common set of
// constants that the initialisations derive from proj_params, the status a
// projection operation ends with, and the two operations that every
// projection supplies to the engine's table.

#include "projlib/projection_parameters.hpp"

#include <cstdint>
#include <string_view>

namespace converter {

// The constants of the current projection, all 0 when the engine is made. One
// set serves every projection: an initialisation writes only the constants its
// own projection uses and leaves the others as they were. Lengths are in the
// unit of the axes, angles in radians.
struct EngineState {
    // The figure, shared by every projection.
    double a = 0;    // semi-major axis
    double e = 0;    // first eccentricity
    double e_sq = 0; // e^2, the eccentricity squared
    // Transverse Mercator: the figure counts as a sphere (e below the sphere
    // tolerance); e'^2 = e^2 / (1 - e^2), the second eccentricity squared, set
    // only when it does not.
    bool sphere = false;
    double ep_sq = 0;
    // The meridian series coefficients (Transverse Mercator, Polyconic,
    // Equidistant Conic).
    double e0 = 0;
    double e1 = 0;
    double e2 = 0;
    double lam0 =
        0; // central meridian, or the Oblique Mercator's origin longitude
    double phi0 = 0; // latitude of the origin (always the equator)
    double phi1 = 0; // first standard parallel (conics)
    double phi2 = 0; // second standard parallel (conics)
    double k0 = 0;   // Transverse Mercator scale factor on the central meridian
    // Meridian distance of the origin: in axis units for the Transverse
    // Mercator, in units of a for the Polyconic and the Equidistant Conic.
    double M0 = 0;
    double n = 0;    // cone constant
    double C = 0;    // Albers: m1^2 + n q1
    double F = 0;    // Lambert: m1 / (n t1^n)
    double G = 0;    // Equidistant Conic: m1 / n + M1, in units of a
    double rho0 = 0; // radius of the parallel of the origin
    double m1 = 0;   // Mercator: scale constant of the latitude of true scale
    // Oblique Mercator: exponent B and radius A (axis units, scaled by k0) of
    // the conformal sphere-like surface, the centre constant E, and the angle
    // gamma of the centre line at the origin and its azimuth alpha at the
    // centre.
    double B = 0;
    double A = 0;
    double E = 0;
    double sin_gamma = 0;
    double cos_gamma = 0;
    double sin_alpha = 0;
    double cos_alpha = 0;
};

// How an initialisation or a forward transformation ended. Every value but
// `done` is a failure and is reported by the engine with its message.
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

// Reads proj_params and sets the projection's constants; may fail.
using InitialiseFunction = Outcome (*)(EngineState &state,
                                       const ProjectionParameters &proj_params);
// From lam, phi (radians) to x, y (axis units); writes x and y only on `done`.
using ForwardFunction = Outcome (*)(const EngineState &state, double lam,
                                    double phi, double &x, double &y);

// The ellipsoid set-up that begins every initialisation: a and b from
// elements 1 and 2; a sphere exactly when a equals b, otherwise
// e^2 = 1 - (b / a)^2.
void set_up_ellipsoid(EngineState &state,
                      const ProjectionParameters &proj_params);
// The three-term meridian series coefficients e0, e1, e2 of the figure set up
// by set_up_ellipsoid (1, 0, 0 on the sphere).
void set_up_meridian_series(EngineState &state,
                            const ProjectionParameters &proj_params);
// The two standard parallels (elements 3 and 4), refused when equal and
// opposite, then the central meridian (element 5) and the origin on the
// equator: the start of the three conic projections.
Outcome set_up_standard_parallels(EngineState &state,
                                  const ProjectionParameters &proj_params);

// The projections, one source each.
Outcome InitialiseTransverseMercator(EngineState &state,
                                     const ProjectionParameters &proj_params);
Outcome ForwardTransverseMercator(const EngineState &state, double lam,
                                  double phi, double &x, double &y);
Outcome InitialiseAlbersEqualArea(EngineState &state,
                                  const ProjectionParameters &proj_params);
Outcome ForwardAlbersEqualArea(const EngineState &state, double lam, double phi,
                               double &x, double &y);
Outcome
InitialiseLambertConformalConic(EngineState &state,
                                const ProjectionParameters &proj_params);
Outcome ForwardLambertConformalConic(const EngineState &state, double lam,
                                     double phi, double &x, double &y);
Outcome InitialiseMercator(EngineState &state,
                           const ProjectionParameters &proj_params);
Outcome ForwardMercator(const EngineState &state, double lam, double phi,
                        double &x, double &y);
Outcome InitialisePolyconic(EngineState &state,
                            const ProjectionParameters &proj_params);
Outcome ForwardPolyconic(const EngineState &state, double lam, double phi,
                         double &x, double &y);
Outcome InitialiseObliqueMercator(EngineState &state,
                                  const ProjectionParameters &proj_params);
Outcome ForwardObliqueMercator(const EngineState &state, double lam, double phi,
                               double &x, double &y);
Outcome InitialiseEquidistantConic(EngineState &state,
                                   const ProjectionParameters &proj_params);
Outcome ForwardEquidistantConic(const EngineState &state, double lam,
                                double phi, double &x, double &y);

} // namespace converter
