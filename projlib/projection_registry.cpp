/*
 * Turns a projection code into the item list, set-up, forward transformation and PROJ form that
 * belong to it. The constants of all projections travel in one variant, so small templates adapt
 * each projection's typed functions to the common signatures of the table. A set-up must run
 * first: it puts the projection's struct into the variant and picks the matching forward function.
 * The forward and PROJ form adapters then take that same struct back out without checking the
 * type.
 */
#include "projlib/projection_registry.hpp"

namespace converter {

namespace {

constexpr ParameterItem transverse_mercator_items[] = {
    {ItemKind::longitude, 3, "the central meridian"},
    {ItemKind::number, 4, "the scale factor on the central meridian", true},
};
constexpr ParameterItem conic_items[] = {
    {ItemKind::latitude, 3, "the first standard parallel"},
    {ItemKind::latitude, 4, "the second standard parallel"},
    {ItemKind::longitude, 5, "the central meridian"},
};
constexpr ParameterItem central_meridian_items[] = {
    {ItemKind::longitude, 3, "the central meridian"},
};
// The scale factor comes first here, so the angles start at element 4. This is the one list that
// reaches element 9, which the parameter reader does not clear beforehand.
constexpr ParameterItem oblique_mercator_items[] = {
    {ItemKind::number, 3, "the scale factor at the centre", true},
    {ItemKind::latitude, 4, "the latitude of the centre"},
    {ItemKind::longitude, 5, "the longitude of the centre"},
    {ItemKind::latitude, 6, "the latitude of the first point"},
    {ItemKind::longitude, 7, "the longitude of the first point"},
    {ItemKind::latitude, 8, "the latitude of the second point"},
    {ItemKind::longitude, 9, "the longitude of the second point"},
};

// Spelling out P in the pointer type lets the compiler pick the right overload when the table
// passes the shared name `forward`.
template <class P>
using TypedForward = Outcome (*)(const P &, double, double, double &, double &);

// The forward transformation of projection P as the engine calls it: the
// variant holds a P whenever the set-up of P chose this function.
template <class P, TypedForward<P> forward_of_p>
Outcome forward_as(const ProjectionConstants &constants, double lam, double phi,
                   double &x, double &y) {
    // get_if gives a null pointer when the variant holds another type, so constants and function
    // must come from the same set-up.
    return forward_of_p(*std::get_if<P>(&constants), lam, phi, x, y);
}

Outcome forward_refused(const ProjectionConstants &, double, double, double &,
                        double &) {
    return Outcome::cannot_be_projected;
}

template <class P, TypedForward<P> forward_of_p>
Outcome set_up_as(const ProjectionParameters &proj_params,
                  ProjectionConstants &constants, ForwardFunction &forward) {
    // The former constants are destroyed here, before the outcome is known. On a refusal `forward`
    // keeps its old value, which may expect another type, so it must not be called then.
    P &k = constants.emplace<P>();
    const Outcome outcome = set_up(k, proj_params);
    if (outcome == Outcome::done) {
        forward =
            has_shape(k.figure) ? forward_as<P, forward_of_p> : forward_refused;
    }
    return outcome;
}

// The sphere's closed formulas or the ellipsoid's series, chosen once here.
Outcome set_up_transverse_mercator(const ProjectionParameters &proj_params,
                                   ProjectionConstants &constants,
                                   ForwardFunction &forward) {
    TransverseMercator &k = constants.emplace<TransverseMercator>();
    const Outcome outcome = set_up(k, proj_params);
    if (outcome == Outcome::done) {
        // The shape is tested first, so a figure without one is refused whether or not k.sphere is
        // set.
        forward = !has_shape(k.figure) ? forward_refused
                  : k.sphere
                      ? forward_as<TransverseMercator, forward_sphere>
                      : forward_as<TransverseMercator, forward_ellipsoid>;
    }
    return outcome;
}

template <class P>
ProjForm proj_form_as(const ProjectionConstants &constants,
                      const ProjectionParameters &proj_params) {
    return proj_form(*std::get_if<P>(&constants), proj_params);
}

constexpr ProjectionEntry transverse_mercator_entry(std::int16_t code) {
    return {code, "Transverse Mercator", transverse_mercator_items,
            set_up_transverse_mercator, proj_form_as<TransverseMercator>};
}

// Order matters: find_projection takes code c from index c - 1, so code 7 must stay at index 6.
constexpr ProjectionEntry registry[] = {
    transverse_mercator_entry(1),
    {2, "Albers Equal-Area Conic", conic_items,
     set_up_as<AlbersEqualArea, forward>, proj_form_as<AlbersEqualArea>},
    {3, "Lambert Conformal Conic", conic_items,
     set_up_as<LambertConformalConic, forward>,
     proj_form_as<LambertConformalConic>},
    {4, "Mercator", central_meridian_items, set_up_as<Mercator, forward>,
     proj_form_as<Mercator>},
    {5, "Polyconic", central_meridian_items, set_up_as<Polyconic, forward>,
     proj_form_as<Polyconic>},
    transverse_mercator_entry(6),
    {7, "Oblique Mercator", oblique_mercator_items,
     set_up_as<ObliqueMercator, forward>, proj_form_as<ObliqueMercator>},
    {8, "Equidistant Conic", conic_items, set_up_as<EquidistantConic, forward>,
     proj_form_as<EquidistantConic>},
};

} // namespace

std::span<const ProjectionEntry> projection_registry() { return registry; }

const ProjectionEntry *find_projection(std::int16_t code) {
    // With eight entries, 0 and 9 give nullptr, while 8 gives registry[7].
    if (code < 1 || code > static_cast<std::int16_t>(std::size(registry))) {
        return nullptr;
    }
    return &registry[code - 1];
}

} // namespace converter
