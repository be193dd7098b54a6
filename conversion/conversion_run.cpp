#include "conversion/conversion_run.hpp"

#include "conversion/command_line.hpp"
#include "conversion/feature_output.hpp"
#include "conversion/feature_plan.hpp"
#include "conversion/record_pass.hpp"
#include "mapdb/layout_rule.hpp"
#include "platform/fatal_error.hpp"
#include "platform/processors.hpp"
#include "platform/shown_text.hpp"
#include "platform/standard_console.hpp"
#include "platform/text_output.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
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

// The outputs opened so far, for the interrupt line and the line after a
// failure: a new output is incomplete (no END), an earlier file of an
// output's name is kept as it was (the new bytes go to a temporary file).
class OutputsLeft {
  public:
    explicit OutputsLeft(std::string_view program) : program_(program) {}

    void add(const TextOutput &file) {
        (file.keeps_earlier_file() ? kept_ : incomplete_)
            .push_back(escape_controls(file.path()));
        std::string line = program_ + ": interrupted: ";
        if (!incomplete_.empty()) {
            line += listed(incomplete_) +
                    (incomplete_.size() == 1 ? " is" : " are") +
                    " incomplete (no END)";
        }
        if (!kept_.empty()) {
            line += (incomplete_.empty() ? "" : "; ") + kept_line();
        }
        set_interrupt_message(line);
    }
    // "the earlier L and A are kept as they were", or empty.
    std::string kept_line() const {
        if (kept_.empty()) {
            return {};
        }
        return "the earlier " + listed(kept_) +
               (kept_.size() == 1 ? " is kept as it was"
                                  : " are kept as they were");
    }

  private:
    static std::string listed(const std::vector<std::string> &names) {
        return names.size() == 1 ? names[0] : names[0] + " and " + names[1];
    }
    std::string program_;
    std::vector<std::string> incomplete_, kept_;
};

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
        // Trailing blanks are no part of a file name.
        answer.erase(answer.find_last_not_of(" \t") + 1);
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

void DialogueFront::open(const ProgramIdentity &program) {
    console_.key_legend_off();
    console_.set_colours(colour_bright_white, colour_blue);
    console_.clear();
    show_title_screen(program, console_);
}

std::string DialogueFront::file_name(Answer, std::string_view question,
                                     const NameProblem &problem) {
    return ask_file_name(console_, question, problem);
}

void DialogueFront::input_did_not_open(
    std::initializer_list<std::string_view> lines, const std::string &) {
    for (const std::string_view line : lines) {
        console_.write_line(line);
    }
}

std::optional<float> DialogueFront::next_selection() {
    if (!selection_asked_) {
        console_.locate(24, 1); // below the corner report
        selection_asked_ = true;
    }
    const std::optional<double> answer =
        console_.read_number(selection_question, NumberKind::single_precision);
    // The end of input ends the run as an answer of 0 does.
    const float selection = answer ? static_cast<float>(*answer) : 0.0f;
    if (selection == 0.0f) {
        return std::nullopt;
    }
    return selection;
}

void DialogueFront::show_message(std::string_view first_line,
                                 std::string_view second_line) {
    console_.write_line(first_line);
    if (!second_line.empty()) {
        console_.write_line(second_line);
    }
}

void DialogueFront::show_key_notice(std::string_view text, int key_column,
                                    std::string_view) {
    console_.locate(25, 1);
    console_.write(text);
    console_.locate(25, key_column);
    console_.wait_key(); // the key is discarded; at the end of input go on
}

void DialogueFront::record_done(std::int64_t record) {
    console_.locate(25, 1);
    console_.write(counter_text(record, counter_buffer_));
}

void run_conversion(const ProgramIdentity &program, VertexSource &source,
                    Console &console) {
    DialogueFront front(console);
    run_conversion(program, source, front);
}

unsigned default_threads() {
    return std::min(usable_processors(), max_default_threads);
}

namespace {

// A variable of the program's environment: its name in capitals, then
// `setting`.
std::string program_variable(const ProgramIdentity &program,
                             std::string_view setting) {
    std::string name(program.name);
    for (char &c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name + "_" + std::string(setting);
}

// The converter of a layout, named where a data base is refused.
std::string_view converter_of(CoordinateLayout layout) {
    return layout == CoordinateLayout::latitude_longitude ? "ventex" : "kestex";
}

// The layout rule on the run's own open data base (a data base in a pipe is
// read once), before any output exists: what a run on the wrong program
// would write is worthless (vertices such as 0.00 -104.00), or it stops at a
// record beyond the file after writing lines. Refused only on strong
// evidence (judge_layout), so that a data base of the program's own layout
// is not refused for a damage or an unused half of its file; where the rule
// says the other layout on weaker evidence, the run goes on as it always
// did and the reason is told once.
void check_layout(const ProgramIdentity &program, const DataBase &data_base,
                  LayoutCheck check, std::vector<std::string> *warnings) {
    const LayoutEvidence evidence = read_layout_evidence(data_base);
    const LayoutVerdict verdict = judge_layout(evidence, program.layout);
    if (verdict == LayoutVerdict::own) {
        return;
    }
    const std::string own(layout_kind(program.layout));
    const std::string other(layout_kind(evidence.layout));
    const std::string index = escape_controls(data_base.index_file().path());
    const std::string_view converter = converter_of(evidence.layout);
    if (verdict == LayoutVerdict::other && check == LayoutCheck::refuse) {
        throw FatalError(index + ": a " + other + " data base, not a " + own +
                         " one: " + evidence.reason + "; " +
                         std::string(converter) +
                         " converts it (--layout-check warn or " +
                         layout_check_variable(program) +
                         "=warn converts it as " + own + ")");
    }
    if (warnings != nullptr) {
        warnings->push_back(index + ": the layout rule reads a " + other +
                            " data base, which " + std::string(converter) +
                            " converts: " + evidence.reason +
                            "; converted as " + own + " all the same");
    }
}

} // namespace

std::string thread_variable(const ProgramIdentity &program) {
    return program_variable(program, "THREADS");
}

std::string layout_check_variable(const ProgramIdentity &program) {
    return program_variable(program, "LAYOUT_CHECK");
}

void run_conversion(const ProgramIdentity &program, VertexSource &source,
                    RunFront &front, const RunSettings &settings,
                    RunNotes *notes) {
    set_interrupt_message(std::string(program.name) +
                          ": interrupted: no file was created");
    front.open(program);
    VertexBuffers buffers;

    const std::string data_base_name = front.file_name(
        Answer::data_base, program.data_base_question,
        [](const std::string &name) {
            return file_name_problem(name, "the data base name");
        });
    // Opened and read before any output exists: a name that does not open
    // must not cost the files of an earlier run. Nothing is shown, so the
    // console of a good run is as it always was.
    const DataBaseFiles files = find_data_base_files(data_base_name);
    DataBase data_base(files, program.layout);
    const DataBaseHeader header = data_base.read_data_base_header();
    check_layout(program, data_base, settings.layout_check,
                 notes != nullptr ? &notes->warnings : nullptr);
    source.ask_own_questions(front);

    std::vector<GuardedFile> guarded = {
        {"the data base's index file", data_base.index_file().identity()},
        {"the data base's coordinate file",
         data_base.coordinate_file().identity()},
    };
    for (GuardedFile &file : source.guarded_inputs()) {
        guarded.push_back(std::move(file));
    }
    // Nor may an output take a name under which the data base is found.
    const DataBaseNames data_base_names(data_base_name, files);
    const auto output_problem = [&](std::string_view role) {
        return [&guarded, &data_base_names,
                role](const std::string &name) -> std::optional<std::string> {
            if (auto problem = output_name_problem(name, role, guarded)) {
                return problem;
            }
            if (auto why = data_base_names.taken_by(name)) {
                return refused_as(name, role, *why);
            }
            return std::nullopt;
        };
    };
    const std::string location_name =
        front.file_name(Answer::location_file, location_question,
                        output_problem("the location data file"));
    guarded.push_back({"the location data file", identify_path(location_name)});
    const std::string attribute_name =
        front.file_name(Answer::attribute_file, attribute_question,
                        output_problem("the attribute data file"));

    // What a failure or an interrupt leaves: a new output as far as it was
    // written, an earlier file of an output's name as it was.
    OutputsLeft left(program.name);
    // A name that another run has created since it was given is refused as
    // the command line refuses a name that exists, or replaced.
    const std::optional<std::string> location_refusal =
        front.refusal_of_existing(Answer::location_file, location_name);
    const std::optional<std::string> attribute_refusal =
        front.refusal_of_existing(Answer::attribute_file, attribute_name);
    const auto opening = [](const std::optional<std::string> &refusal) {
        return refusal ? OutputOpening::create_only
                       : OutputOpening::create_or_replace;
    };
    try {
        TextOutput location(location_name, opening(location_refusal),
                            location_refusal.value_or(""));
        left.add(location);
        TextOutput attribute(attribute_name, opening(attribute_refusal),
                             attribute_refusal.value_or(""));
        left.add(attribute);
        source.start();

        const LineFormat corner_format(source.corner_picture());
        for (const CoordinatePair &corner : header.corners) {
            const std::array<double, 2> values = source.corner_values(corner);
            front.show_line(corner_format.to_string(values));
        }

        FeatureOutput output(location, attribute);
        output.set_feature_number(1);

        const std::int64_t walked = records_walked(header.feature_count);
        const PassContext context{data_base, source,    front,  output,
                                  location,  attribute, buffers};
        RecordPass pass(context, settings);
        while (const std::optional<float> selection = front.next_selection()) {
            pass.run_pass(*selection, walked);
        }

        output.write_end();
        // Both files whole before either replaces an earlier one; an
        // interrupt after the renames leaves nothing to say about them.
        TextOutput::close_together(location, attribute, [&program] {
            set_interrupt_message(std::string(program.name) + ": interrupted");
        });
    } catch (...) {
        if (notes != nullptr) {
            notes->kept_outputs = left.kept_line();
        }
        throw;
    }
}

// The end of every usage text: both programs end alike.
constexpr std::string_view exit_status_usage =
    "\n"
    "Exit status: 0 after the answer 0 (or the end of input at the code "
    "question,\n"
    "or the last code of -s) with every point taken as it came; 3 when the "
    "run\n"
    "ended so but points were refused (a summary per message on standard "
    "error);\n"
    "1 after any failure (the message names the file and what failed); 2 for "
    "a\n"
    "command line that is not understood.\n";

namespace {

// A setting of a run: `given` (its option), else what the program's
// `variable` holds as `read` takes it, else `fallback`. A variable that holds
// no such setting is passed over with a warning: `VARIABLE="VALUE" is not
// WHAT: USED used`.
template <class Value, class Reader>
Value setting_of(std::optional<Value> given, const std::string &variable,
                 Reader read, std::string_view what, Value fallback,
                 std::string_view used, std::vector<std::string> &warnings) {
    if (given) {
        return *given;
    }
    if (const char *value = std::getenv(variable.c_str())) {
        if (const std::optional<Value> setting = read(value)) {
            return *setting;
        }
        warnings.push_back(variable + "=\"" + value + "\" is not " +
                           std::string(what) + ": " + std::string(used) +
                           " used");
    }
    return fallback;
}

// The settings of a run: the threads from --threads, else the program's
// variable (VENTEX_THREADS), else default_threads(); the layout check from
// --layout-check, else its variable (VENTEX_LAYOUT_CHECK), else refuse.
RunSettings run_settings(const ProgramIdentity &program,
                         std::optional<unsigned> given,
                         std::optional<LayoutCheck> given_check,
                         std::vector<std::string> &warnings) {
    RunSettings settings;
    settings.layout_check =
        setting_of(given_check, layout_check_variable(program),
                   read_layout_check, "a layout check (refuse or warn)",
                   LayoutCheck::refuse, "refuse", warnings);
    const unsigned threads = given ? *given : default_threads();
    settings.threads =
        setting_of(given, thread_variable(program), read_thread_count,
                   "a thread count (a whole number from 1 to " +
                       std::to_string(max_threads) + ")",
                   threads, std::to_string(threads), warnings);
    return settings;
}

// Makes the source, runs the conversion on `front` and ends as every run
// ends; returns the exit status.
int run_and_tell(const ProgramIdentity &program, RunFront &front,
                 const VertexSourceMaker &make_source,
                 std::optional<unsigned> threads,
                 std::optional<LayoutCheck> check) {
    std::vector<std::string> run_warnings;
    const RunSettings settings =
        run_settings(program, threads, check, run_warnings);
    std::unique_ptr<VertexSource> source = make_source(front);
    std::string failure;
    RunNotes notes;
    try {
        run_conversion(program, *source, front, settings, &notes);
    } catch (const FatalError &error) {
        failure = error.what();
    } catch (const std::bad_alloc &) {
        failure = "out of memory";
    }
    // Everything for standard error waits until the terminal is put back, so
    // that none of it lands on the dialogue's screen.
    front.finish();
    const auto tell = [&program](std::string_view line) {
        std::cerr << program.name << ": " << escape_controls(line) << '\n';
    };
    for (const std::string &line : run_warnings) {
        tell(line);
    }
    for (const std::string &line : notes.warnings) {
        tell(line);
    }
    for (const std::string &line : source->warnings()) {
        tell(line);
    }
    if (const std::optional<std::string> gone = standard_output_problem()) {
        tell(*gone);
    }
    if (!failure.empty()) {
        tell(failure);
        if (!notes.kept_outputs.empty()) {
            tell(notes.kept_outputs);
        }
        return 1;
    }
    const std::vector<std::string> refused = source->refused_points();
    for (const std::string &line : refused) {
        tell(line);
    }
    return refused.empty() ? 0 : 3;
}

} // namespace

int program_main(int argc, char **argv, const ProgramIdentity &program,
                 const VertexSourceMaker &make_source) {
    if (argc > 1) {
        const CommandLine command = read_command_line(
            program, std::span<const char *const>(argv + 1, argv + argc));
        switch (command.action) {
        case CommandLine::Action::help:
            std::cout << program.usage << exit_status_usage;
            return 0;
        case CommandLine::Action::version:
            std::cout << program.name << " 1.00\n";
            return 0;
        case CommandLine::Action::not_understood:
            std::cerr << program.name << ": "
                      << escape_controls(command.problem) << "\n\n"
                      << program.usage << exit_status_usage;
            return 2;
        case CommandLine::Action::run:
            break;
        }
        install_interrupt_handlers();
        CommandLineFront front(
            command.run, write_standard_output, [](std::string_view text) {
                // One write per call: stderr is unbuffered.
                std::fwrite(text.data(), 1, text.size(), stderr);
            });
        return run_and_tell(program, front, make_source, command.run.threads,
                            command.run.layout_check);
    }
    std::unique_ptr<Console> console = make_standard_console();
    DialogueFront front(*console);
    return run_and_tell(program, front, make_source, std::nullopt,
                        std::nullopt);
}

} // namespace converter
