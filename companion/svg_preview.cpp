/*
 * Draws the features as an SVG map with a caption, a scale bar and a legend of codes. A first pass
 * over the reader collects the extent and the table of codes; colours, labels and the whole layout
 * follow from these. The reader is then restarted for each of three drawing passes, which look up
 * their colours in the same table. Nothing can be written before the first pass ends, because the
 * picture's size and every colour depend on all the drawn features.
 */
#include "companion/svg_preview.hpp"

#include "companion/json_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

namespace converter {

namespace {

constexpr double margin = 24;         // around everything, pixels
constexpr double caption_height = 28; // the caption line above the map
constexpr double inner_pad = 10; // between the frame and the outermost vertex
constexpr double scale_bar_room = 48; // below the frame
constexpr double legend_gap = 28;     // between the frame and the legend
constexpr double legend_swatch = 26;  // the swatch and the gap before the text
// About the mean advance of a sans-serif letter at 13 pixels, so that the
// picture is wide enough for the longest legend text.
constexpr double letter_width = 7.5;
// The distance from one legend baseline to the next, in pixels.
constexpr double legend_row = 20;
// A legend of hundreds of codes would dwarf the map: beyond this many codes
// it shows the most frequent and a row that counts the rest. One code more
// is shown rather than counted, since its row takes the count's place.
constexpr std::size_t legend_codes = 12;
constexpr double point_radius = 3;
// A map of no extent (one point, or all points on one line) is given this
// share of its other side, or this many metres when it has none at all.
constexpr double flat_share = 0.1;
constexpr double no_extent_metres = 100;

// Ten colours that stay apart from each other on white; codes beyond them
// take hues a golden angle apart.
constexpr const char *palette[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2",
                                   "#59a14f", "#edc948", "#b07aa1", "#ff9da7",
                                   "#9c755f", "#6b6b6b"};
constexpr double golden_angle = 137.50776405003785;

// Makes text fit for element content and for attributes in double quotes. Control characters other
// than tab are dropped, line breaks included, because XML 1.0 forbids most of them even as
// escapes. Bytes from 0x80 on pass through.
std::string xml_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
                out += c;
            }
        }
    }
    return out;
}

// One decimal, so positions are rounded to a tenth of a pixel: 12.34 gives "12.3".
std::string pixels(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The bounding box of the drawn vertices, in metres. It starts inside out, so that the first
// vertex added sets all four sides; until then min_x is above max_x and the box counts as empty.
struct Extent {
    double min_x = std::numeric_limits<double>::infinity();
    double min_y = std::numeric_limits<double>::infinity();
    double max_x = -std::numeric_limits<double>::infinity();
    double max_y = -std::numeric_limits<double>::infinity();
    void add(const ExchangeVertex &v) {
        min_x = std::min(min_x, v.x);
        min_y = std::min(min_y, v.y);
        max_x = std::max(max_x, v.x);
        max_y = std::max(max_y, v.y);
    }
    bool empty() const { return !(min_x <= max_x); }
    // Gives a side of no length a length, centred on where it lies.
    void widen_flat_sides() {
        // Any side shorter than the least length is widened, not just one of length zero: a box of
        // 200 by 0 or 200 by 5 metres becomes 200 by 20 about the same middle. The box must not be
        // empty, since the middle of two opposite infinities is not a number.
        const double span = std::max(max_x - min_x, max_y - min_y);
        const double least = span > 0 ? span * flat_share : no_extent_metres;
        auto widen = [least](double &low, double &high) {
            if (high - low < least) {
                const double middle = (low + high) / 2;
                low = middle - least / 2;
                high = middle + least / 2;
            }
        };
        widen(min_x, max_x);
        widen(min_y, max_y);
    }
};

// Maps metres to pixels with one scale for both axes, so shapes keep their proportions. SVG's y
// grows downwards, so py measures from max_y: with top 62, max_y 100 and scale 0.5, y = 100 lands
// at 62 and y = 80 at 72.
struct Transform {
    double scale; // pixels per metre
    double left, top;
    double min_x, max_y;
    double px(double x) const { return left + (x - min_x) * scale; }
    double py(double y) const { return top + (max_y - y) * scale; }
};

enum class Drawing { area, stroke, dot };

// Chooses both the SVG element and the pass in which a feature is drawn. A line or polygon with a
// single vertex becomes a dot, so that it still shows.
Drawing drawing_of(const ExchangeFeature &feature) {
    if (feature.is_point || feature.vertices.size() == 1) {
        return Drawing::dot;
    }
    return feature.feature_class == FeatureClass::polygon ? Drawing::area
                                                          : Drawing::stroke;
}

// What the legend and the drawing know of one code. The class and the count are gathered in the
// first pass; the colour and the label are set once all codes are known.
struct CodeEntry {
    std::string colour;
    FeatureClass feature_class;
    std::size_t features = 0;
    std::string label;
};

// Writes one feature as a circle, polygon or polyline. The feature must have a vertex, as the dot
// branch takes the first; the caller skips features without any.
void write_feature(std::ostream &out, const ExchangeFeature &feature,
                   const Transform &t, const std::string &colour) {
    const std::string identity =
        "data-feature=\"" + std::string(feature.number_text) +
        "\" data-code=\"" + std::string(feature.code_text) + "\"";
    const Drawing drawing = drawing_of(feature);
    if (drawing == Drawing::dot) {
        const ExchangeVertex &v = feature.vertices.front();
        out << "<circle " << identity << " cx=\"" << pixels(t.px(v.x))
            << "\" cy=\"" << pixels(t.py(v.y)) << "\" r=\"" << point_radius
            << "\" fill=\"" << colour
            << "\" stroke=\"#ffffff\" stroke-width=\"0.75\"/>\n";
        return;
    }
    // An SVG polygon closes itself, so a ring left open in the file needs no repeated vertex. The
    // points attribute stays open here, and either branch after the loop begins with its closing
    // quote.
    out << (drawing == Drawing::area ? "<polygon " : "<polyline ") << identity
        << " points=\"";
    for (std::size_t i = 0; i < feature.vertices.size(); ++i) {
        const ExchangeVertex &v = feature.vertices[i];
        out << (i > 0 ? " " : "") << pixels(t.px(v.x)) << ','
            << pixels(t.py(v.y));
    }
    if (drawing == Drawing::area) {
        out << "\" fill=\"" << colour << "\" fill-opacity=\"0.3\" stroke=\""
            << colour << "\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n";
    } else {
        out << "\" fill=\"none\" stroke=\"" << colour
            << "\" stroke-width=\"1.5\" stroke-linejoin=\"round\" "
               "stroke-linecap=\"round\"/>\n";
    }
}

// Shows how features of the code's class look on the map. Each symbol fits in 18 pixels from x,
// which leaves 8 before the text at legend_swatch.
void write_swatch(std::ostream &out, double x, double y,
                  const CodeEntry &entry) {
    // y is the middle of the row.
    switch (entry.feature_class) {
    case FeatureClass::polygon:
        out << "<rect x=\"" << pixels(x) << "\" y=\"" << pixels(y - 6)
            << "\" width=\"18\" height=\"12\" fill=\"" << entry.colour
            << "\" fill-opacity=\"0.3\" stroke=\"" << entry.colour << "\"/>\n";
        break;
    case FeatureClass::point:
    case FeatureClass::alternate_point:
        out << "<circle cx=\"" << pixels(x + 9) << "\" cy=\"" << pixels(y)
            << "\" r=\"" << point_radius << "\" fill=\"" << entry.colour
            << "\"/>\n";
        break;
    default:
        out << "<path d=\"M" << pixels(x) << ' ' << pixels(y + 3) << " L"
            << pixels(x + 9) << ' ' << pixels(y - 3) << " L" << pixels(x + 18)
            << ' ' << pixels(y + 1) << "\" fill=\"none\" stroke=\""
            << entry.colour << "\" stroke-width=\"1.5\"/>\n";
        break;
    }
}

} // namespace

// The largest of 1, 2 or 5 times a power of ten that is not above at_most, which must be positive
// and finite. For 730 the power is 100 and 5 * 100 fits, giving 500; for 130 neither 500 nor 200
// fits, so the power itself is returned.
double round_scale_length(double at_most) {
    double power = std::pow(10.0, std::floor(std::log10(at_most)));
    // log10 may land a hair off for exact powers of ten.
    if (power * 10 <= at_most) {
        power *= 10;
    }
    if (power > at_most) {
        power /= 10;
    }
    // Largest multiple first, so that the first one that fits is the answer.
    for (const double m : {5.0, 2.0}) {
        if (m * power <= at_most) {
            return m * power;
        }
    }
    return power;
}

// Switches unit at 1000 metres: 500 gives "500 m" and 2000 gives "2 km".
std::string scale_label(double metres) {
    if (metres >= 1000) {
        return shortest_number(metres / 1000) + " km";
    }
    return shortest_number(metres) + " m";
}

// The colour for the code at index i, as #rrggbb. Any index gives a colour: the palette serves the
// first ten and computed hues the rest.
std::string code_colour(std::size_t i) {
    constexpr std::size_t palette_size = sizeof palette / sizeof palette[0];
    if (i < palette_size) {
        return palette[i];
    }
    // HSL with saturation 0.6 and lightness 0.45.
    const double h =
        std::fmod(static_cast<double>(i - palette_size) * golden_angle, 360.0) /
        60;
    // c is the spread between the strongest and weakest channel, x the middle channel and m the
    // amount added to all three. Index 10 has hue 0, so c = 0.54, x = 0 and m = 0.18; the channels
    // 0.72, 0.18 and 0.18 give #b82e2e.
    const double c = (1 - std::fabs(2 * 0.45 - 1)) * 0.6;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    const double m = 0.45 - c / 2;
    double r = 0, g = 0, b = 0;
    // h is the hue in sixths of the circle, from 0 up to but not including 6; its whole part tells
    // which channels take c and x.
    switch (static_cast<int>(h)) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    char text[8];
    auto channel = [m](double v) {
        return static_cast<unsigned>(std::lround((v + m) * 255));
    };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(r), channel(g),
                  channel(b));
    return text;
}

// Reads the features four times: once to measure and count, then once for each kind of drawing.
// The first read does not restart the reader, so it must come in at its beginning for the counts
// and the extent to cover everything.
void write_svg_preview(ExchangeReader &reader, std::ostream &out,
                       std::ostream &notes, const SvgLayout &layout) {
    Extent extent;
    std::map<double, CodeEntry> codes; // by code value, ascending
    std::size_t drawn = 0;
    ExchangeFeature feature{};
    while (reader.next(feature)) {
        if (feature.vertices.empty()) {
            notes << reader.location_name() << ':' << feature.location_line
                  << ": feature " << feature.number_text << " (code "
                  << feature.code_text << "): no vertices, not drawn\n";
            continue;
        }
        for (const ExchangeVertex &v : feature.vertices) {
            extent.add(v);
        }
        // Codes are grouped by value, not by spelling, so "5" and "5.0" share an entry. Text that
        // does not parse leaves the code at 0. The drawing passes must parse in the same way to
        // find the entry again.
        double code = 0;
        std::from_chars(feature.code_text.data(),
                        feature.code_text.data() + feature.code_text.size(),
                        code);
        CodeEntry &entry = codes[code];
        // The last feature read decides the class shown for its code.
        entry.feature_class = feature.feature_class;
        ++entry.features;
        ++drawn;
    }
    std::size_t index = 0;
    std::vector<const CodeEntry *> legend; // its rows, in order
    // Colours go by rank among the ascending codes, before the legend is sorted or cut, so codes
    // left out of it still have one. The legend may hold pointers because a map's entries do not
    // move.
    for (auto &[code, entry] : codes) {
        entry.colour = code_colour(index++);
        entry.label = shortest_number(code) + "  " +
                      std::string(class_name(entry.feature_class)) + ", " +
                      std::to_string(entry.features) +
                      (entry.features == 1 ? " feature" : " features");
        legend.push_back(&entry);
    }
    std::string more_label; // "248 more", when codes are left out
    // With 13 codes every one gets a row; with 14 there are 12 rows and "2 more". The count is
    // taken before the resize, which would otherwise make it 0.
    if (legend.size() > legend_codes + 1) {
        // Most features first; ties in the order of the codes, which the
        // sort keeps.
        std::stable_sort(legend.begin(), legend.end(),
                         [](const CodeEntry *a, const CodeEntry *b) {
                             return a->features > b->features;
                         });
        more_label = std::to_string(legend.size() - legend_codes) + " more";
        legend.resize(legend_codes);
    }
    // The heading and the count row set a floor for the legend's width. Text is estimated, not
    // measured: a longest label of 20 characters gives 26 + 20 * 7.5 = 176 pixels.
    std::size_t longest_label =
        std::max(std::string_view("Codes").size(), more_label.size());
    for (const CodeEntry *entry : legend) {
        longest_label = std::max(longest_label, entry->label.size());
    }
    const double legend_width =
        legend_swatch + static_cast<double>(longest_label) * letter_width;

    // Half the layout's size holds when there is nothing to draw; otherwise the extent replaces it
    // below.
    double map_width = layout.map_width / 2;
    double map_height = layout.map_height / 2;
    Transform transform{1, margin + inner_pad,
                        margin + caption_height + inner_pad, 0, 0};
    if (!extent.empty()) {
        // Widening comes first, so that neither dx nor dy is zero when the scale divides by them.
        extent.widen_flat_sides();
        const double dx = extent.max_x - extent.min_x;
        const double dy = extent.max_y - extent.min_y;
        transform.scale =
            std::min(layout.map_width / dx, layout.map_height / dy);
        // The smaller scale lets both sides fit, and the map shrinks to what it uses. A box of 800
        // by 600 pixels and an extent of 4000 by 2000 metres give min(0.2, 0.3) = 0.2 and a map of
        // 800 by 400.
        transform.min_x = extent.min_x;
        transform.max_y = extent.max_y;
        map_width = dx * transform.scale;
        map_height = dy * transform.scale;
    }
    const double frame_x = margin;
    const double frame_y = margin + caption_height;
    const double frame_width = map_width + 2 * inner_pad;
    const double frame_height = map_height + 2 * inner_pad;
    const double legend_x = frame_x + frame_width + legend_gap;
    const double width = legend_x + legend_width + margin;
    const std::size_t legend_rows =
        legend.size() + (more_label.empty() ? 0 : 1);
    // The extra row and a half covers the heading and the space below. The last of n rows has its
    // baseline at frame_y + 14 + 20n and the bottom is frame_y + 20n + 30, 16 pixels lower.
    const double legend_bottom =
        frame_y + legend_row * (static_cast<double>(legend_rows) + 1.5);
    // The taller of the map with its scale bar and the legend decides, so neither is cut off.
    const double height =
        std::max(frame_y + frame_height + scale_bar_room, legend_bottom) +
        margin;

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
        << pixels(width) << "\" height=\"" << pixels(height)
        << "\" viewBox=\"0 0 " << pixels(width) << ' ' << pixels(height)
        << "\" font-family=\"sans-serif\" font-size=\"13\">\n";
    // Everything but the features goes in this group, with the white background first because
    // later elements paint over earlier ones.
    out << "<g id=\"decoration\">\n"
        << "<rect x=\"0\" y=\"0\" width=\"" << pixels(width) << "\" height=\""
        << pixels(height) << "\" fill=\"#ffffff\"/>\n"
        << "<text x=\"" << pixels(margin) << "\" y=\"" << pixels(margin + 14)
        << "\">" << xml_text(reader.location_name()) << " + "
        << xml_text(reader.attribute_name()) << ": " << drawn
        << (drawn == 1 ? " feature" : " features") << "</text>\n"
        << "<rect x=\"" << pixels(frame_x) << "\" y=\"" << pixels(frame_y)
        << "\" width=\"" << pixels(frame_width) << "\" height=\""
        << pixels(frame_height)
        << "\" fill=\"none\" stroke=\"#bbbbbb\" stroke-width=\"1\"/>\n";

    if (!extent.empty()) {
        // A bar of a round length, at most a quarter of the map's width.
        const double metres =
            round_scale_length(map_width / 4 / transform.scale);
        // Back from metres to pixels, after rounding: a map 800 pixels wide at 0.2 pixels per
        // metre allows 1000 metres, so the bar is 200 pixels long and reads "1 km".
        const double bar = metres * transform.scale;
        const double bar_y = frame_y + frame_height + 28;
        // Down 6 pixels, along the bar and up again: a bracket with a tick at each end.
        out << "<path d=\"M" << pixels(frame_x) << ' ' << pixels(bar_y - 6)
            << " V" << pixels(bar_y) << " H" << pixels(frame_x + bar) << " V"
            << pixels(bar_y - 6)
            << "\" fill=\"none\" stroke=\"#222222\" stroke-width=\"1.5\"/>\n"
            << "<text x=\"" << pixels(frame_x + bar + 8) << "\" y=\""
            << pixels(bar_y + 4) << "\">" << scale_label(metres) << "</text>\n";
    }

    // Stands in for the map and the scale bar, centred in the frame. The legend heading is still
    // written, with no rows under it.
    if (extent.empty()) {
        out << "<text x=\"" << pixels(frame_x + frame_width / 2) << "\" y=\""
            << pixels(frame_y + frame_height / 2)
            << "\" text-anchor=\"middle\" fill=\"#888888\">"
            << "nothing to draw</text>\n";
    }
    out << "<text x=\"" << pixels(legend_x) << "\" y=\"" << pixels(frame_y + 14)
        << "\" font-weight=\"bold\">Codes</text>\n";
    double row_y = frame_y + 14 + legend_row;
    for (const CodeEntry *entry : legend) {
        // row_y is the text's baseline, while write_swatch wants the middle of the row, 4 pixels
        // higher.
        write_swatch(out, legend_x, row_y - 4, *entry);
        out << "<text x=\"" << pixels(legend_x + legend_swatch) << "\" y=\""
            << pixels(row_y) << "\">" << entry->label << "</text>\n";
        row_y += legend_row;
    }
    if (!more_label.empty()) {
        out << "<text x=\"" << pixels(legend_x + legend_swatch) << "\" y=\""
            << pixels(row_y) << "\" fill=\"#555555\">" << more_label
            << "</text>\n";
    }
    out << "</g>\n";

    // Areas first, then lines, then dots, so that nothing hides a smaller
    // thing.
    out << "<g id=\"features\">\n";
    // Reading again for each pass avoids holding the features in memory. drawing_of gives a
    // feature one kind, so it is written in just one pass. The restart is needed before the first
    // pass too, since measuring ran the reader to its end.
    for (const Drawing pass : {Drawing::area, Drawing::stroke, Drawing::dot}) {
        reader.restart();
        while (reader.next(feature)) {
            // Leaves out the same features as the first pass did, which also keeps write_feature
            // from being handed one without vertices.
            if (feature.vertices.empty() || drawing_of(feature) != pass) {
                continue;
            }
            double code = 0;
            std::from_chars(feature.code_text.data(),
                            feature.code_text.data() + feature.code_text.size(),
                            code);
            // The entry exists from the first pass. A code missing from the table would be
            // inserted by this lookup with an empty colour, so both passes must skip and parse
            // alike.
            write_feature(out, feature, transform, codes[code].colour);
        }
    }
    out << "</g>\n</svg>\n";
}

} // namespace converter
