#pragma once
// The two exchange files read back side by side and joined on the feature
// number: the location data file (header, vertex, point and END lines) and
// the attribute data file (number, code, two attributes). Reading is strict:
// every line must be exactly what the converters write, a number may widen its
// field only behind a "%", and every feature must stand once in each file.
// The converters number their features upwards in both files, so the reader
// streams: it holds one feature at a time, and a number missing from either
// file, repeated or out of order is found where it stands. The numbers are
// kept as the text that stands in the file (without the "%"), so that
// whatever is written from them carries the digits unchanged.

#include "exchange/feature_class.hpp"
#include "platform/file_access.hpp"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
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

// A feature of both files. Its texts point into the reader, and stay valid
// until the reader's next call.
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

// Lines of a stream: a line ends at LF, with or without a CR before it; a
// last line without a line end counts as a line too. Read in large blocks; a
// line is valid until the next call, and at most 1 MiB long.
class LineStream {
  public:
    explicit LineStream(std::istream &in);
    // False at the end of the stream. `has_stray_cr`: a CR stands elsewhere
    // than right before the LF. Throws FatalError naming `name` when the
    // stream cannot be read, and "NAME:LINE: line longer than 1 MiB ..." for
    // a line of more than 1 MiB without its line end (a line is never cut).
    bool next(std::string_view &line, bool &has_stray_cr,
              const std::string &name);
    // Lines read so far.
    std::size_t number() const { return number_; }

  private:
    bool fill(); // false when nothing more can be read
    std::istream &in_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0; // the unread part of buffer_
    std::size_t end_ = 0;
    bool ended_ = false;
    std::size_t number_ = 0;
};

// Whether a line (without its line end) has one of the shapes of the
// location data file: a feature header, a vertex, a point or END.
bool is_location_line(std::string_view line);

class ExchangeReader {
  public:
    // Opens both files through `files`, the location file first, so that
    // its failure is the one reported when both fail; throws
    // FatalError("cannot open NAME: ..."). `files` must outlive the reader.
    ExchangeReader(const std::string &location_path,
                   const std::string &attribute_path,
                   const FileAccess &files = system_files());
    // Reads two streams under these names (a test's texts, say); restart()
    // is then refused.
    ExchangeReader(std::unique_ptr<std::istream> location,
                   std::string location_name,
                   std::unique_ptr<std::istream> attribute,
                   std::string attribute_name);
    ExchangeReader(const ExchangeReader &) = delete;
    ExchangeReader &operator=(const ExchangeReader &) = delete;
    ~ExchangeReader();

    // The next feature, in the order of both files: false once the location
    // file has given its final END line and both files have ended with
    // nothing left over. Throws FatalError("NAME:LINE: what is wrong") at the
    // first fault; the reader is then spent.
    bool next(ExchangeFeature &feature);

    // Opens both files again and starts from the first feature (for a
    // writer that needs more than one pass); throws FatalError as the
    // constructor does.
    void restart();

    const std::string &location_name() const { return location_name_; }
    const std::string &attribute_name() const { return attribute_name_; }

  private:
    struct AttributeLine;
    struct Files;
    void open_files();
    bool read_location(ExchangeFeature &feature);
    bool read_attribute();
    void finish();

    const FileAccess *access_ = nullptr; // none for a reader of two streams
    std::string location_path_, attribute_path_;
    std::string location_name_, attribute_name_;
    std::unique_ptr<Files> files_;
    bool done_ = false;
};

} // namespace converter
