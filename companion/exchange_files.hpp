#pragma once
// The two exchange files read back and joined on the feature number: the
// location data file (header, vertex, point and END lines) and the attribute
// data file (number, code, two attributes). Reading is strict: every line must
// be exactly what the converters write, a number may widen its field only
// behind a "%", and every feature must stand once in each file. The numbers
// are kept as the text that stands in the file (without the "%"), so that
// whatever is written from them carries the digits unchanged.

#include "conversion/feature_plan.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

// One vertex or point as written: the two-decimal texts and their values.
struct ExchangeVertex {
    std::string_view x_text;
    std::string_view y_text;
    double x;
    double y;
};

struct ExchangeFeature {
    std::int64_t number;
    std::string_view number_text;
    // A point line; otherwise a header line, its vertex lines and END.
    bool is_point;
    std::vector<ExchangeVertex> vertices;
    std::size_t location_line;  // the header or point line, from 1
    std::size_t attribute_line; // from 1
    std::string_view code_text;
    std::string_view attribute1_text;
    std::string_view attribute2_text;
    FeatureClass feature_class; // from the code; never FeatureClass::none
};

class ExchangeFiles {
  public:
    // Parses both texts; throws FatalError("NAME:LINE: what is wrong") on the
    // first fault. The texts are kept: the features point into them.
    ExchangeFiles(std::string location_text, std::string location_name,
                  std::string attribute_text, std::string attribute_name);
    ExchangeFiles(const ExchangeFiles &) = delete;
    ExchangeFiles &operator=(const ExchangeFiles &) = delete;

    // Features in the order of the location data file.
    const std::vector<ExchangeFeature> &features() const { return features_; }
    const std::string &location_name() const { return location_name_; }
    const std::string &attribute_name() const { return attribute_name_; }

  private:
    void parse_location();
    void parse_attributes();

    std::string location_text_;
    std::string location_name_;
    std::string attribute_text_;
    std::string attribute_name_;
    std::vector<ExchangeFeature> features_;
};

// Reads both files whole; throws FatalError naming a file that cannot be read.
std::string read_whole_file(const std::string &path);

} // namespace converter
