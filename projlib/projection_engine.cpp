/*
 * Replaces the projection in use by way of the registry entry for its code: the engine first falls
 * back to refusing every point, and takes the new code, entry and forward function only after the
 * entry's set-up returns done.
 */
#include "projlib/projection_engine.hpp"

namespace converter {

Outcome ProjectionEngine::set_up(std::int16_t code,
                                 const ProjectionParameters &proj_params) {
    code_ = 0;
    entry_ = nullptr;
    forward_ = forward_illegal;
    const ProjectionEntry *entry = find_projection(code);
    if (entry == nullptr) {
        constants_ = std::monostate{};
        return Outcome::illegal_projection;
    }
    ForwardFunction chosen = nullptr;
    const Outcome outcome = entry->set_up(proj_params, constants_, chosen);
    if (outcome != Outcome::done) {
        // The entry worked on constants_ directly, so anything it wrote before refusing is
        // dropped.
        constants_ = std::monostate{};
        return outcome;
    }
    code_ = code;
    entry_ = entry;
    forward_ = chosen;
    proj_params_ = proj_params;
    return Outcome::done;
}

ProjForm ProjectionEngine::proj_form() const {
    if (entry_ == nullptr) {
        return {};
    }
    return entry_->proj_form(constants_, proj_params_);
}

} // namespace converter
