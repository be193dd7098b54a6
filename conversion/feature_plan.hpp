#pragma once
// The feature plan: what a conversion does with one selected index record, and
// why. The run follows it record by record, and `exchange-tool info` reports
// it without converting anything, so both always tell the same story.
//
// The tests come in the order the run makes them:
//   1. first or last record number not above 0: the record is passed over;
//   2. a vertex range whose first record rounds below 1, or that reaches
//      beyond the coordinate file: the run stops with an error;
//   3. vertices in range are loaded (read, and by VENTEX projected) whatever
//      the class, before the class is looked at;
//   4. a code in no class: nothing is written;
//   5. no vertices: a line or polygon is written as an empty feature (its
//      header, END and its attribute line), a point feature not at all.

#include "exchange/feature_class.hpp"
#include "mapdb/data_base.hpp"

#include <cstdint>

namespace converter {

enum class FeatureOutcome {
    // Written as its class. A class may still write no line for it (alternate
    // points whose odd vertices repeat each other).
    written,
    record_not_positive,
    bad_record_number,      // stops the run
    beyond_coordinate_file, // stops the run
    code_in_no_class,
    no_vertices_written_empty,
    no_vertices_nothing_written,
};

struct FeaturePlan {
    FeatureClass feature_class;
    FeatureOutcome outcome;
    // The vertices are loaded before the outcome is acted on: every record
    // with vertices in range, a code in no class included.
    bool loads_vertices;

    bool stops_run() const {
        return outcome == FeatureOutcome::bad_record_number ||
               outcome == FeatureOutcome::beyond_coordinate_file;
    }
};

// Whether a pass with `selection` (-1: every code) does the index record:
// the records it does not are only counted.
inline bool is_selected(float selection, const IndexRecord &record) {
    return selection == -1.0f || selection == record.code;
}

// The plan for a selected index record when the coordinate file holds
// `coordinate_records` whole records.
FeaturePlan plan_feature(const IndexRecord &record,
                         std::int64_t coordinate_records);

// The index records a run walks for a stored feature count: r = 1, 2, ...
// while r <= the count (0 for a count below 1; a count beyond any file gives
// a number past every index file, where reading stops the run).
std::int64_t records_walked(float feature_count);

} // namespace converter
