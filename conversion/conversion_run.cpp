#include "conversion/conversion_run.hpp"

#include "conversion/feature_output.hpp"
#include "conversion/feature_plan.hpp"
#include "platform/fatal_error.hpp"
#include "platform/shown_text.hpp"
#include "platform/standard_console.hpp"
#include "platform/text_output.hpp"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>

namespace converter {

namespace {

constexpr std::string_view location_question =
    "ENTER OUTPUT FILENAME FOR LOCATION DATA FILE: ";
constexpr std::string_view attribute_question =
    "ENTER OUTPUT FILENAME FOR ATTRIBUTE DATA FILE: ";
constexpr std::string_view selection_question =
    "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ";

void show_title_screen(const ProgramIdentity &program, Console &console) {
    struct TitleLine {
        int row, column;
        std::string_view text;
        bool line_break;
    };
    const TitleLine lines[] = {
        {4, 29, program.title, true},
        {6, 29, "    Version 1.00      ", true},
        {7, 29, "Map data base exchange converter", true},
        {10, 23, "Written for the holders of old map data bases", true},
        {11, 29, "Open exchange file tools", true},
        {14, 29, "     DISCLAIMER          ", true},
        {16, 10,
         "Although program tests have been made, no guarantee (expressed",
         false},
        {17, 10,
         "or implied) is made by the author regarding program correctness,",
         false},
        {18, 10, "accuracy, or proper execution on all computer systems.",
         false},
        {24, 1, "Hit any key to continue", true},
    };
    for (const TitleLine &line : lines) {
        console.locate(line.row, line.column);
        if (line.line_break) {
            console.write_line(line.text);
        } else {
            console.write(line.text);
        }
    }
    console.wait_key(); // at the end of input the run simply goes on
    console.clear();
}

// The record counter as the console shows a number: a blank for the sign, the
// digits, a blank.
std::string_view counter_text(std::int64_t counter, char (&buffer)[32]) {
    buffer[0] = ' ';
    const auto result = std::to_chars(buffer + 1, buffer + 30, counter);
    *result.ptr = ' ';
    return {buffer, static_cast<std::size_t>(result.ptr + 1 - buffer)};
}

} // namespace

std::string ask_question(Console &console, std::string_view question) {
    std::optional<std::string> answer = console.read_line(question);
    if (!answer) {
        throw FatalError("no more input");
    }
    return *answer;
}

std::string ask_file_name(
    Console &console, std::string_view question,
    const std::function<std::optional<std::string>(const std::string &)>
        &problem) {
    for (;;) {
        std::string answer = ask_question(console, question);
        const std::optional<std::string> refused = problem(answer);
        if (!refused) {
            return answer;
        }
        if (!console.answers_are_typed()) {
            throw FatalError(*refused);
        }
        console.write_line(*refused);
    }
}

void run_conversion(const ProgramIdentity &program, VertexSource &source,
                    Console &console) {
    set_interrupt_message(std::string(program.name) +
                          ": interrupted: no file was created");
    console.key_legend_off();
    VertexBuffers buffers;
    console.set_colours(colour_bright_white, colour_blue);
    console.clear();
    show_title_screen(program, console);

    const std::string data_base_name = ask_file_name(
        console, program.data_base_question, [](const std::string &name) {
            return file_name_problem(name, "the data base name");
        });
    // Opened and read before any output exists: a name that does not open
    // must not cost the files of an earlier run. Nothing is shown, so the
    // console of a good run is as it always was.
    DataBase data_base(data_base_name + ".NDX", data_base_name + ".LSF",
                       program.layout);
    const DataBaseHeader header = data_base.read_data_base_header();
    source.ask_own_questions(console);

    std::vector<GuardedFile> guarded = {
        {"the data base's index file", data_base.index_file().identity()},
        {"the data base's coordinate file",
         data_base.coordinate_file().identity()},
    };
    for (GuardedFile &file : source.guarded_inputs()) {
        guarded.push_back(std::move(file));
    }
    const std::string location_name = ask_file_name(
        console, location_question, [&guarded](const std::string &name) {
            return output_name_problem(name, "the location data file", guarded);
        });
    guarded.push_back({"the location data file", identify_path(location_name)});
    const std::string attribute_name = ask_file_name(
        console, attribute_question, [&guarded](const std::string &name) {
            return output_name_problem(name, "the attribute data file",
                                       guarded);
        });

    const std::string interrupted =
        std::string(program.name) + ": interrupted: ";
    TextOutput location(location_name);
    set_interrupt_message(interrupted + escape_controls(location_name) +
                          " is incomplete (no END)");
    TextOutput attribute(attribute_name);
    set_interrupt_message(interrupted + escape_controls(location_name) +
                          " and " + escape_controls(attribute_name) +
                          " are incomplete (no END)");
    source.start();

    const LineFormat corner_format(source.corner_picture());
    for (const CoordinatePair &corner : header.corners) {
        const std::array<double, 2> values = source.corner_values(corner);
        console.write_line(corner_format.to_string(values));
    }

    FeatureOutput output(location, attribute);
    output.set_feature_number(1);
    console.locate(24, 1);

    const std::int64_t walked = records_walked(header.feature_count);
    char counter_buffer[32];
    for (;;) {
        const std::optional<double> answer = console.read_number(
            selection_question, NumberKind::single_precision);
        // The end of input ends the run as an answer of 0 does.
        const float selection = answer ? static_cast<float>(*answer) : 0.0f;
        if (selection == 0.0f) {
            break;
        }
        data_base.start_pass();
        // An integer counter: a single-precision one would stop growing at
        // 2^24.
        for (std::int64_t r = 1; r <= walked; ++r) {
            const IndexRecord record = data_base.read_index_record(r);
            if (selection == -1.0f || selection == record.code) {
                const FeaturePlan plan = plan_feature(
                    record, data_base.coordinate_file().record_count());
                if (plan.stops_run()) {
                    data_base.check_vertex_range(record); // raises the error
                }
                if (plan.loads_vertices) {
                    buffers.ensure_capacity(
                        static_cast<std::size_t>(record.vertex_count));
                    source.load_vertices(data_base, record, record.vertex_count,
                                         buffers.x.data(), buffers.y.data());
                }
                output.write_feature(plan, record, buffers);
            }
            console.locate(25, 1);
            console.write(counter_text(r, counter_buffer));
        }
        console.write_line("");
    }

    output.write_end();
    location.close();
    attribute.close();
    set_interrupt_message(std::string(program.name) + ": interrupted");
}

// The end of every usage text: both programs end alike.
constexpr std::string_view exit_status_usage =
    "\n"
    "Exit status: 0 after the answer 0 (or the end of input at the code "
    "question)\n"
    "with every point taken as it came; 3 when the run ended so but points "
    "were\n"
    "refused (a summary per message on standard error); 1 after any failure "
    "(the\n"
    "message names the file and what failed); 2 for a bad argument.\n";

int program_main(int argc, char **argv, const ProgramIdentity &program,
                 const std::function<std::unique_ptr<VertexSource>(Console &)>
                     &make_source) {
    if (argc > 1) {
        const std::string_view argument = argv[1];
        if (argc == 2 && (argument == "--help" || argument == "-h")) {
            std::cout << program.usage << exit_status_usage;
            return 0;
        }
        if (argc == 2 && argument == "--version") {
            std::cout << program.name << " 1.00\n";
            return 0;
        }
        std::cerr << program.name << ": unknown argument '" << argument
                  << "'\n\n"
                  << program.usage << exit_status_usage;
        return 2;
    }
    std::unique_ptr<Console> console = make_standard_console();
    std::unique_ptr<VertexSource> source = make_source(*console);
    std::string failure;
    try {
        run_conversion(program, *source, *console);
    } catch (const FatalError &error) {
        failure = error.what();
    } catch (const std::bad_alloc &) {
        failure = "out of memory";
    }
    // Everything for standard error waits until the terminal is put back, so
    // that none of it lands on the dialogue's screen.
    console->finish();
    const auto tell = [&program](std::string_view line) {
        std::cerr << program.name << ": " << escape_controls(line) << '\n';
    };
    for (const std::string &line : source->warnings()) {
        tell(line);
    }
    if (const std::optional<std::string> gone = standard_output_problem()) {
        tell(*gone);
    }
    if (!failure.empty()) {
        tell(failure);
        return 1;
    }
    const std::vector<std::string> refused = source->refused_points();
    for (const std::string &line : refused) {
        tell(line);
    }
    return refused.empty() ? 0 : 3;
}

} // namespace converter
