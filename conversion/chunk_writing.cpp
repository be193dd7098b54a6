/*
 * Turns formed and rendered chunks into the two output files, strictly in record order. Rendered
 * entries first hand their messages and carried values to the vertex source, then have their
 * recorded lines written; entries left in order are loaded and written here. The parts of a long
 * record share an open-feature flag, the first vertex of the current ring and the file positions
 * where the record began, so they must arrive consecutively, starting with the part at vertex 0.
 * The feature number lives in the output and is carried on from entry to entry.
 */
#include "conversion/chunk_writing.hpp"

#include "exchange/feature_lines.hpp"
#include "exchange/rings.hpp"

#include <algorithm>
#include <span>

namespace converter {

// The capacity must be ensured before the data pointers are taken, and only when the plan loads
// vertices: otherwise the record's count may be any number and must not size a buffer.
void write_record_in_order(const PassContext &context,
                           const IndexRecord &record, const FeaturePlan &plan) {
    VertexBuffers &buffers = context.buffers;
    if (plan.loads_vertices) {
        buffers.ensure_capacity(static_cast<std::size_t>(record.vertex_count));
        context.source.load_vertices(context.data_base, record, 0,
                                     record.vertex_count, buffers.x.data(),
                                     buffers.y.data());
    }
    context.output.write_feature(plan, record, buffers);
}

void ChunkWriting::write(Chunk &chunk, std::size_t kept) {
    write_entries(chunk);
    chunk.lines.clear(kept);
    chunk.messages.clear();
    // Clearing a vector keeps its capacity, so one that grew beyond `kept` is replaced to give the
    // memory back.
    if (chunk.messages.capacity() > kept) {
        chunk.messages = std::vector<std::uint8_t>();
    }
}

void ChunkWriting::write_entries(Chunk &chunk) {
    for (const Entry &entry : chunk.entries) {
        switch (entry.work) {
        case Work::skipped:
            // One entry stands for a run of records: number 5 with skipped 3 reports 5, 6 and 7.
            // The `continue` then bypasses the report after the switch, which would count record 5
            // twice.
            for (std::int64_t r = entry.number;
                 r < entry.number + entry.skipped; ++r) {
                context_.front.record_done(r);
            }
            continue;
        case Work::stops_run:
            context_.data_base.check_vertex_range(entry.record); // raises it
            break;
        case Work::in_order:
            if (entry.part) {
                write_part(chunk, entry);
            } else {
                write_record_in_order(context_, entry.record, entry.plan);
            }
            break;
        case Work::rendered:
        case Work::failed:
            // Done for a failed entry too, so that the messages it gathered before its error come
            // out before the error is raised.
            if (entry.plan.loads_vertices) {
                context_.source.take_over(
                    std::span(chunk.messages)
                        .subspan(entry.first_message,
                                 entry.end_message - entry.first_message),
                    entry.carried);
            }
            if (entry.work == Work::failed) {
                // At vertex 0 nothing of this record is written yet and the stored positions still
                // belong to an earlier long record, so cutting back then would remove finished
                // records.
                if (entry.part && entry.from > 0) {
                    cut_back_record();
                }
                std::rethrow_exception(chunk.entry_failure);
            }
            if (entry.part) {
                write_part(chunk, entry);
                break;
            }
            context_.output.set_feature_number(
                writer_.write(chunk.lines, entry.first_step, entry.end_step,
                              context_.output.feature_number()));
            break;
        }
        // A record in parts is reported once, after its last part.
        if (!entry.part || entry.last_part) {
            context_.front.record_done(entry.number);
        }
    }
    // Raised only now, because the entries before the unreadable index record are valid and must
    // be written first.
    if (chunk.end_failure) {
        std::rethrow_exception(chunk.end_failure);
    }
}

// A part in record order. The one-thread pass loads the whole record before
// it writes a line of it; so that a failure leaves what that pass leaves, an
// error in loading a later part cuts the record's lines off both files, and
// an error in writing loads the rest of the record first, which shows its
// messages (or meets the loading error that the one-thread pass meets
// first).
void ChunkWriting::write_part(const Chunk &chunk, const Entry &entry) {
    if (entry.from == 0) {
        feature_open_ = false;
        record_location_ = context_.location.position();
        record_attribute_ = context_.attribute.position();
    }
    float *x = context_.buffers.x.data();
    float *y = context_.buffers.y.data();
    if (entry.work == Work::in_order) {
        try {
            context_.source.load_vertices(context_.data_base, entry.record,
                                          entry.from, entry.count, x, y);
        } catch (...) {
            if (entry.from > 0) {
                cut_back_record();
            }
            throw;
        }
    } else if (entry.plan.feature_class == FeatureClass::polygon) {
        // The recorded lines are enough for a line feature; a polygon's values are needed as well,
        // to find where its rings close.
        chunk.lines.copy_values(entry.values,
                                static_cast<std::size_t>(entry.count), x, y);
    }
    try {
        if (entry.work == Work::in_order) {
            write_part_lines(entry, x, y,
                             [this, x, y](std::int64_t j, std::int64_t n) {
                                 context_.output.write_vertices(
                                     x + j, y + j, static_cast<std::size_t>(n));
                             });
            return;
        }
        // The cursor moves on through the recorded steps with each call, so the runs must be asked
        // for in order and without gaps.
        RecordedLinesWriter::VertexCursor cursor{entry.first_step, 0};
        write_part_lines(entry, x, y,
                         [this, &chunk, &cursor](std::int64_t, std::int64_t n) {
                             writer_.write_vertex_lines(chunk.lines, cursor, n);
                         });
    } catch (...) {
        load_rest_after(entry);
        throw;
    }
}

// The lines of a part: `write_lines(j, n)` writes its vertex lines j to
// j + n - 1, whose values are x[j] and y[j] (read for a polygon only).
template <class WriteLines>
void ChunkWriting::write_part_lines(const Entry &entry, const float *x,
                                    const float *y, WriteLines write_lines) {
    const bool rings = entry.plan.feature_class == FeatureClass::polygon;
    FeatureOutput &output = context_.output;
    std::int64_t j = 0;
    while (j < entry.count) {
        // Opened only when a vertex is at hand, so a ring that closes on the record's last vertex
        // leaves no empty feature behind it. A feature still open from the part before is simply
        // continued.
        if (!feature_open_) {
            open_vertex_feature(output, output.feature_number());
            feature_open_ = true;
            if (rings) {
                // A ring runs from its first vertex to the first later one
                // equal to it.
                ring_x_ = x[j];
                ring_y_ = y[j];
                // Written by itself so that the search for the closing vertex starts after it;
                // otherwise the ring's first vertex would match itself.
                write_lines(j, 1);
                ++j;
                continue;
            }
        }
        if (!rings) {
            write_lines(j, entry.count - j);
            break;
        }
        const std::int64_t k =
            ring_close(x, y, j, entry.count, ring_x_, ring_y_);
        // No closing vertex in this part: the ring stays open, and its first vertex is kept in the
        // members for the next part to compare with.
        if (k == entry.count) {
            write_lines(j, k - j);
            break;
        }
        // The closing vertex belongs to the ring. With a ring opened at 0 and closed at 4, j is 1
        // and k is 4: four lines are written, and the next ring opens at 5.
        write_lines(j, k - j + 1);
        close_part_feature(entry.record);
        j = k + 1;
    }
    // Ends a line, or a last ring that never met its first vertex again.
    if (entry.last_part && feature_open_) {
        close_part_feature(entry.record);
    }
}

void ChunkWriting::close_part_feature(const IndexRecord &record) {
    FeatureOutput &output = context_.output;
    const std::int64_t number = output.feature_number();
    close_vertex_feature(output, number, record);
    output.set_feature_number(number + 1);
    feature_open_ = false;
}

void ChunkWriting::load_rest_after(const Entry &entry) {
    float *x = context_.buffers.x.data();
    float *y = context_.buffers.y.data();
    const std::int64_t total = entry.record.vertex_count;
    try {
        // The values loaded are discarded and overwrite the shared buffers. With 10 vertices in
        // parts of 4, a write error in the part from 4 loads the 2 vertices from 8. A loading
        // error here replaces the write error.
        for (std::int64_t from = entry.from + entry.count; from < total;
             from += part_vertices_) {
            context_.source.load_vertices(
                context_.data_base, entry.record, from,
                std::min(part_vertices_, total - from), x, y);
        }
    } catch (...) {
        cut_back_record();
        throw;
    }
}

void ChunkWriting::cut_back_record() {
    context_.location.cut_back(record_location_);
    context_.attribute.cut_back(record_attribute_);
}

} // namespace converter
