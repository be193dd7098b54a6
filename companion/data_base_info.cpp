/*
 * Summarises a map data base without converting it, then prints the summary as text or JSON.
 * inspect_data_base finds the two files, settles the coordinate layout and walks the index
 * records, asking plan_feature for each what a conversion would do with it. The walk takes nothing
 * but a record count from the coordinate file. Both the table of codes and the list of skipped
 * features are bounded, and whatever lies beyond a bound is still counted. The two writers work
 * from the finished DataBaseInfo alone, so they need no open file.
 */
#include "companion/data_base_info.hpp"

#include "companion/json_text.hpp"
#include "mapdb/layout_rule.hpp"
#include "platform/shown_text.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

namespace converter {

namespace {

// One outcome in two wordings: `text` for the terminal listing, `key` for the JSON output. Both
// view string literals, so they may be returned and kept freely.
struct ReasonWords {
    std::string_view text, key;
};

// There is no default case, so a compiler can warn when a new outcome has no words here. `written`
// is not a reason for skipping; it leaves the switch and gets the two empty strings at the end.
ReasonWords reason_words(FeatureOutcome reason) {
    switch (reason) {
    case FeatureOutcome::written:
        break;
    case FeatureOutcome::record_not_positive:
        return {"skipped: a record number not above 0", "record_not_positive"};
    case FeatureOutcome::bad_record_number:
        return {"stops conversion: Bad record number", "bad_record_number"};
    case FeatureOutcome::beyond_coordinate_file:
        return {"stops conversion: records beyond .LSF",
                "beyond_coordinate_file"};
    case FeatureOutcome::code_in_no_class:
        return {"skipped: code in no class", "code_in_no_class"};
    case FeatureOutcome::no_vertices_written_empty:
        return {"written empty: no vertices", "no_vertices_written_empty"};
    case FeatureOutcome::no_vertices_nothing_written:
        return {"not written: no vertices", "no_vertices_nothing_written"};
    }
    return {"", ""};
}

// A table whose columns are right-aligned to their widest cell, except the
// ones marked as left-aligned.
class TextTable {
  public:
    // The number of flags fixes the number of columns. A row may have fewer cells but not more,
    // because write uses the cell's position as an index into both `left_` and the widths.
    explicit TextTable(std::vector<bool> left_aligned)
        : left_(std::move(left_aligned)) {}
    void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    // The rows are walked twice, since a column's width is known only after its last cell. With
    // cells "7" and "120" in a right-aligned column the width is 3, and "7" goes out behind two
    // blanks.
    void write(std::ostream &out, std::string_view indent) const {
        std::vector<std::size_t> widths(left_.size(), 0);
        for (const auto &row : rows_) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                // The heading row is an ordinary row, so a long heading widens its column as well.
                // Widths are counted in bytes.
                widths[c] = std::max(widths[c], row[c].size());
            }
        }
        for (const auto &row : rows_) {
            std::string line(indent);
            for (std::size_t c = 0; c < row.size(); ++c) {
                const std::size_t pad = widths[c] - row[c].size();
                if (c > 0) {
                    line += "  ";
                }
                if (left_[c]) {
                    line += row[c];
                    // The last cell of a row gets no padding when left-aligned, so that lines do
                    // not end in blanks.
                    if (c + 1 < row.size()) {
                        line.append(pad, ' ');
                    }
                } else {
                    line.append(pad, ' ');
                    line += row[c];
                }
            }
            out << line << '\n';
        }
    }

  private:
    std::vector<bool> left_;
    std::vector<std::vector<std::string>> rows_;
};

// The lowest codes seen, at most `kept` of them, and the numbers of all the
// others summed. With the table full, a code above every kept one is summed;
// a lower one takes the place of the highest kept code, whose numbers are
// summed. So the codes kept are always the lowest seen, every code summed lies
// above them, and the memory is that of `kept` codes however many there are.
class LowestCodes {
  public:
    // With `kept` at 0 no code is ever listed, and all records count into the rest.
    explicit LowestCodes(std::size_t kept) : kept_(kept) {}

    // The numbers that a record of `code` counts into.
    CodeSummary &counts_of(float code, FeatureClass feature_class) {
        // While there is room, a new code gets its own entry. try_emplace leaves an existing entry
        // alone, so its counts go on, and the class stays the one given with the code's first
        // record.
        if (codes_.size() < kept_) {
            auto [it, inserted] = codes_.try_emplace(code);
            if (inserted) {
                it->second = {code, feature_class, 0, 0, 0};
            }
            return it->second;
        }
        // A full table still goes on counting the codes that it already holds.
        const auto found = codes_.find(code);
        if (found != codes_.end()) {
            return found->second;
        }
        // The test for emptiness must come first: with `kept_` at 0 the map has no last element to
        // compare with.
        if (codes_.empty() || !(code < codes_.rbegin()->first)) {
            return rest_;
        }
        // The node of the highest code is taken over, so that a data base
        // of ever lower codes allocates nothing per record.
        auto node = codes_.extract(std::prev(codes_.end()));
        // The counts move to the rest before the node is overwritten. With two codes kept, 5 and
        // 9, a record of code 3 adds the numbers of 9 to the rest and leaves 3 and 5; a later 9
        // lies above 5 and goes to the rest directly.
        rest_.features += node.mapped().features;
        rest_.vertices += node.mapped().vertices;
        rest_.skipped += node.mapped().skipped;
        // A key can be changed only while its node is outside the map, hence the extraction above
        // and the insertion below.
        node.key() = code;
        node.mapped() = {code, feature_class, 0, 0, 0};
        // The lookup above did not find this code, so the insertion succeeds and the position
        // returned is that of the new entry.
        return codes_.insert(std::move(node)).position->second;
    }

    // The map's order gives the codes ascending, which DataBaseInfo::codes promises to its
    // readers.
    const std::map<float, CodeSummary> &kept() const { return codes_; }
    CodesNotListed rest() const {
        return {rest_.features, rest_.vertices, rest_.skipped};
    }

  private:
    std::size_t kept_;
    std::map<float, CodeSummary> codes_;
    // Has the type of a listed entry so that counts_of can return a reference to either. Its code
    // and class are mere fillers; rest() hands out the three counts only.
    CodeSummary rest_{0, FeatureClass::none, 0, 0, 0};
};

} // namespace

std::string_view skip_reason_text(FeatureOutcome reason) {
    return reason_words(reason).text;
}

std::string_view skip_reason_key(FeatureOutcome reason) {
    return reason_words(reason).key;
}

// Fills the summary in one pass over the index. Nothing read here ends the walk early: a feature
// that would stop a conversion is noted and the records after it are still counted.
DataBaseInfo inspect_data_base(const std::string &name,
                               std::optional<CoordinateLayout> layout,
                               std::size_t skipped_held,
                               std::size_t codes_kept) {
    // The empty braces set the counters to zero, which the loop below relies on when it increments
    // them.
    DataBaseInfo info{};
    info.name = name;
    const DataBaseFiles files = find_data_base_files(name);
    info.index_path = files.index_name;
    info.coordinate_path = files.coordinate_name;
    // A layout from the caller bypasses the rule and leaves `layout_reason` empty; write_info_text
    // then prints no line about the rule.
    if (layout) {
        info.layout = *layout;
    } else {
        LayoutEvidence evidence =
            read_layout_evidence(info.index_path, info.coordinate_path);
        info.layout = evidence.layout;
        info.layout_reason = std::move(evidence.reason);
    }
    // The layout has to be settled before this, because the data base is opened with it and the
    // length of a coordinate record depends on it.
    const DataBase data_base(files, info.layout);
    const DataBaseHeader header = data_base.read_data_base_header();
    info.feature_count = header.feature_count;
    info.corners = header.corners;
    // The header stores the count as a float; this is the whole number of records that a
    // conversion walks for it.
    info.features_to_read = records_walked(header.feature_count);
    // The first index record is the header, so an index of 11 records holds 10 features.
    info.feature_records_held = data_base.index_file().record_count() - 1;
    info.coordinate_records_held = data_base.coordinate_file().record_count();

    LowestCodes codes(codes_kept);
    // The header may promise more features than the index holds. With 12 promised and 10 held,
    // features 1 to 10 are read here, and both writers report the shortage from the two stored
    // numbers.
    const std::int64_t readable =
        std::min(info.features_to_read, info.feature_records_held);
    for (std::int64_t n = 1; n <= readable; ++n) {
        const IndexRecord record = data_base.read_index_record(n);
        const FeaturePlan plan =
            plan_feature(record, info.coordinate_records_held);
        // Called once per record, and the reference is used up before the next call: a full table
        // may hand the same entry to another code then.
        CodeSummary &summary = codes.counts_of(record.code, plan.feature_class);
        ++summary.features;
        // Vertices count only for features that are written, while every other outcome counts as
        // skipped. For each code, the features less the skipped ones are therefore those
        // converted.
        if (plan.outcome == FeatureOutcome::written) {
            summary.vertices += record.vertex_count;
            ++info.converted_features;
            info.converted_vertices += record.vertex_count;
        } else {
            ++summary.skipped;
            ++info.skipped_count;
            // Only the list is bounded; the count goes on. With a bound of 1000 and 1200 skipped
            // features, the list holds the first 1000 and `skipped_count` is 1200.
            if (info.skipped.size() < skipped_held) {
                info.skipped.push_back({n, record, plan.outcome});
            }
            // Tested apart from the bound above, so that the first stopping feature is found even
            // when the list is already full.
            if (!info.first_stopping_feature && plan.stops_run()) {
                info.first_stopping_feature = n;
            }
        }
    }
    info.codes.reserve(codes.kept().size());
    for (const auto &entry : codes.kept()) {
        info.codes.push_back(entry.second);
    }
    info.codes_not_listed = codes.rest();
    return info;
}

// Prints the files, the header data, the table of codes and the skipped features, in that order.
// Sections with nothing to say are left out.
void write_info_text(const DataBaseInfo &info, std::ostream &out,
                     std::size_t skipped_limit) {
    const bool plane = info.layout == CoordinateLayout::plane_x_y;
    out << "Data base    " << escape_controls(info.name) << '\n';
    out << "Index        " << escape_controls(info.index_path) << ", "
        << info.feature_records_held << " feature records\n";
    out << "Coordinates  " << escape_controls(info.coordinate_path) << ", "
        << info.coordinate_records_held << " records of "
        << coordinate_record_length(info.layout) << " bytes ("
        << (plane ? "plane x and y" : "latitude and longitude, degrees")
        << ")\n";
    if (!info.layout_reason.empty()) {
        out << "             " << layout_kind(info.layout)
            << " by the layout rule: " << escape_controls(info.layout_reason)
            << '\n';
    }
    out << "Features     " << shortest_number(info.feature_count) << '\n';
    // With 12 features promised and 10 held, the line names feature 11 as the place where the
    // converters stop.
    if (info.features_to_read > info.feature_records_held) {
        out << "             the index holds only " << info.feature_records_held
            << " of them: the converters stop at feature "
            << info.feature_records_held + 1 << '\n';
    }
    out << '\n';

    TextTable corners({true, false, false});
    corners.add(
        {"Corner", plane ? "x" : "latitude", plane ? "y" : "longitude"});
    for (std::size_t k = 0; k < info.corners.size(); ++k) {
        corners.add({std::to_string(k + 1),
                     shortest_number(info.corners[k].first),
                     shortest_number(info.corners[k].second)});
    }
    corners.write(out, "  ");
    out << '\n';

    const CodesNotListed &rest = info.codes_not_listed;
    // Both must be empty: with no codes kept the list is empty although the rest may count
    // features.
    if (info.codes.empty() && rest.features == 0) {
        out << "No features.\n";
        return;
    }
    TextTable codes({false, true, false, false, false});
    codes.add({"Code", "Class", "Features", "Vertices", "Skipped"});
    std::int64_t features = 0, skipped = 0;
    for (const CodeSummary &code : info.codes) {
        codes.add({shortest_number(code.code),
                   std::string(class_name(code.feature_class)),
                   std::to_string(code.features), std::to_string(code.vertices),
                   std::to_string(code.skipped)});
        features += code.features;
        skipped += code.skipped;
    }
    // The rest belongs in the total row, or the row would cover the listed codes only. The vertex
    // total needs no such sum, since `converted_vertices` already includes the unlisted codes.
    features += rest.features;
    skipped += rest.skipped;
    codes.add({"all", "", std::to_string(features),
               std::to_string(info.converted_vertices),
               std::to_string(skipped)});
    codes.write(out, "  ");
    if (rest.features > 0) {
        // The codes are ascending, so the last one listed is the bound above which all unlisted
        // codes lie.
        out << "  ... and "
            << (info.codes.empty()
                    ? std::string("every code")
                    : "the codes above " +
                          shortest_number(info.codes.back().code))
            << ", not listed: " << rest.features << " features, "
            << rest.vertices << " vertices, " << rest.skipped << " skipped\n";
    }
    out << "  (vertices of the features converted; skipped ones are not "
           "counted)\n";

    // Returning here cannot hide a stopping feature, since one that stops a conversion is counted
    // as skipped too.
    if (info.skipped_count == 0) {
        return;
    }
    out << "\nSkipped, empty or stopping features:\n";
    TextTable list({false, false, false, false, false, true});
    list.add({"Feature", "Code", "First", "Last", "Vertices", "Reason"});
    std::size_t listed = 0;
    for (const SkippedFeature &s : info.skipped) {
        // Compares the count before raising it: a limit of 100 lets 100 rows in and leaves at the
        // next feature.
        if (listed++ == skipped_limit) {
            break;
        }
        list.add({std::to_string(s.feature), shortest_number(s.record.code),
                  shortest_number(s.record.first_record),
                  shortest_number(s.record.last_record),
                  std::to_string(s.record.vertex_count),
                  std::string(skip_reason_text(s.reason))});
    }
    list.write(out, "  ");
    // Three numbers can differ here: all skipped features, those held and those shown. With 1200,
    // 1000 and 100 the line reads 1100 more, of which --json lists the first 1000; with 500
    // skipped it reads 400 more and --json lists them all.
    const auto held = static_cast<std::int64_t>(info.skipped.size());
    const auto shown =
        static_cast<std::int64_t>(std::min(info.skipped.size(), skipped_limit));
    if (info.skipped_count > shown) {
        out << "  ... and " << info.skipped_count - shown << " more";
        if (held > shown) {
            out << " (--json lists "
                << (info.skipped_count == held
                        ? std::string("them all")
                        : "the first " + std::to_string(held))
                << ")";
        }
        out << '\n';
    }
    if (info.first_stopping_feature) {
        out << "A conversion that selects feature "
            << *info.first_stopping_feature << " ends there with an error.\n";
    }
}

// Writes one JSON object by hand. The keys inside the corners follow the layout, and `complete` is
// false when the index holds fewer records than the header promises.
void write_info_json(const DataBaseInfo &info, std::ostream &out) {
    const bool plane = info.layout == CoordinateLayout::plane_x_y;
    out << "{\n  \"data_base\": " << json_string(info.name)
        << ",\n  \"index_file\": " << json_string(info.index_path)
        << ",\n  \"coordinate_file\": " << json_string(info.coordinate_path)
        << ",\n  \"coordinates\": "
        << (plane ? "\"plane_x_y\"" : "\"latitude_longitude\"")
        << ",\n  \"feature_count\": " << shortest_number(info.feature_count)
        << ",\n  \"feature_records\": " << info.feature_records_held
        << ",\n  \"coordinate_records\": " << info.coordinate_records_held
        << ",\n  \"complete\": "
        << (info.features_to_read > info.feature_records_held ? "false"
                                                              : "true")
        << ",\n  \"corners\": [";
    for (std::size_t k = 0; k < info.corners.size(); ++k) {
        out << (k > 0 ? ", " : "") << '{'
            << (plane ? "\"x\": " : "\"latitude\": ")
            << shortest_number(info.corners[k].first)
            << (plane ? ", \"y\": " : ", \"longitude\": ")
            << shortest_number(info.corners[k].second) << '}';
    }
    out << "],\n  \"codes\": [";
    for (std::size_t i = 0; i < info.codes.size(); ++i) {
        const CodeSummary &code = info.codes[i];
        // The comma goes before each item but the first, so none trails after the last, which JSON
        // forbids.
        out << (i > 0 ? "," : "")
            << "\n    {\"code\": " << shortest_number(code.code)
            << ", \"class\": \"" << class_key(code.feature_class)
            << "\", \"features\": " << code.features
            << ", \"vertices\": " << code.vertices
            << ", \"skipped\": " << code.skipped << '}';
    }
    // The line break before the bracket appears only after items; an empty list closes as [] on
    // one line.
    out << (info.codes.empty() ? "" : "\n  ") << ']';
    const CodesNotListed &rest = info.codes_not_listed;
    // This member is present only when some codes went unlisted, so a reader must treat its
    // absence as zero.
    if (rest.features > 0) {
        out << ",\n  \"codes_not_listed\": {\"features\": " << rest.features
            << ", \"vertices\": " << rest.vertices
            << ", \"skipped\": " << rest.skipped << '}';
    }
    out << ",\n  \"converted_features\": " << info.converted_features
        << ",\n  \"converted_vertices\": " << info.converted_vertices
        << ",\n  \"skipped\": [";
    for (std::size_t i = 0; i < info.skipped.size(); ++i) {
        const SkippedFeature &s = info.skipped[i];
        out << (i > 0 ? "," : "") << "\n    {\"feature\": " << s.feature
            << ", \"code\": " << shortest_number(s.record.code)
            << ", \"first_record\": " << shortest_number(s.record.first_record)
            << ", \"last_record\": " << shortest_number(s.record.last_record)
            << ", \"vertex_count\": " << s.record.vertex_count
            << ", \"reason\": \"" << skip_reason_key(s.reason) << "\"}";
    }
    out << (info.skipped.empty() ? "" : "\n  ") << ']';
    const auto held = static_cast<std::int64_t>(info.skipped.size());
    // Unlike the text output, no display limit applies: what is missing is only what was never
    // held, 200 for 1200 skipped features and 1000 held.
    if (info.skipped_count > held) {
        out << ",\n  \"skipped_not_listed\": " << info.skipped_count - held;
    }
    out << "\n}\n";
}

} // namespace converter
