#include "conversion/conversion_run.hpp"

#include "conversion/command_line.hpp"
#include "conversion/coordinate_system_file.hpp"
#include "conversion/feature_output.hpp"
#include "conversion/feature_plan.hpp"
#include "conversion/record_pass.hpp"
#include "mapdb/layout_rule.hpp"
#include "platform/fatal_error.hpp"
#include "platform/process_signals.hpp"
#include "platform/shown_text.hpp"
#include "platform/standard_console.hpp"
#include "platform/standard_output_state.hpp"
#include "platform/text_output.hpp"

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
constexpr std::string_view standard_output_refusal =
    "the outputs are written to files, not to standard output (./- names a "
    "file called -)";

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
    // After a failure while the outputs were put in place: an output whose
    // new file went in its earlier one's place keeps nothing.
    void note_replaced(const TextOutput &file) {
        if (file.replaced_earlier()) {
            const std::string name = escape_controls(file.path());
            std::erase(kept_, name);
            replaced_.push_back(name);
        }
    }
    // "the earlier L and A are kept as they were", or empty; after a partial
    // replacement "the earlier A is kept as it was, beside the new L".
    std::string kept_line() const {
        if (kept_.empty()) {
            return {};
        }
        return "the earlier " + listed(kept_) +
               (kept_.size() == 1 ? " is kept as it was"
                                  : " are kept as they were") +
               (replaced_.empty() ? "" : ", beside the new " + replaced_[0]);
    }

  private:
    static std::string listed(const std::vector<std::string> &names) {
        return names.size() == 1 ? names[0] : names[0] + " and " + names[1];
    }
    std::string program_;
    std::vector<std::string> incomplete_, kept_, replaced_;
};

} // namespace

void run_conversion(const ProgramIdentity &program, VertexSource &source,
                    Console &console) {
    DialogueFront front(console);
    run_conversion(program, source, front);
}

namespace {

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
    const std::vector<GuardedFile> inputs = guarded;
    const auto output_problem = [&](std::string_view role) {
        return [&guarded, &data_base_names,
                role](const std::string &name) -> std::optional<std::string> {
            if (auto problem = output_name_problem(name, role, guarded)) {
                return problem;
            }
            if (auto why = data_base_names.taken_by(name)) {
                return refused_as(name, role, *why);
            }
            // GDAL's tools and exchange-tool take "-" for standard output;
            // a run that made a file of that name would surprise whoever
            // meant that.
            if (name == "-") {
                return refused_as(name, role, standard_output_refusal);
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
        source.use_vector_path(settings.vector_path);
        source.start();

        const LineFormat corner_format(source.corner_picture());
        for (const CoordinatePair &corner : header.corners) {
            const std::array<double, 2> values = source.corner_values(corner);
            front.show_line(corner_format.to_string(values));
        }

        FeatureOutput output(location, attribute, settings.vector_path);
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
        try {
            TextOutput::close_together(location, attribute, [&program] {
                set_interrupt_message(std::string(program.name) +
                                      ": interrupted");
            });
        } catch (...) {
            left.note_replaced(location);
            left.note_replaced(attribute);
            throw;
        }
    } catch (...) {
        if (notes != nullptr) {
            notes->kept_outputs = left.kept_line();
        }
        throw;
    }
    // An addition beside the two outputs once they are in place: nothing
    // about it fails the run, and a failed run never comes here.
    std::vector<std::string> unheard;
    settle_coordinate_system_file(
        {location_name, attribute_name, inputs, data_base_names},
        settings.coordinate_system_file ? source.coordinate_system()
                                        : std::nullopt,
        settings.replace_coordinate_system_file,
        notes != nullptr ? notes->warnings : unheard);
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

// Makes the source, runs the conversion on `front` and ends as every run
// ends; returns the exit status. `options` are the command line's (for the
// dialogue none is given: CommandLineRun's defaults); -q keeps the warnings
// and the refused-point summary back, not the status they go with.
int run_and_tell(const ProgramIdentity &program, RunFront &front,
                 const VertexSourceMaker &make_source,
                 const CommandLineRun &options) {
    std::vector<std::string> run_warnings;
    RunSettings settings = read_run_settings(
        program, options.threads, options.layout_check, run_warnings,
        options.no_prj ? std::optional<bool>(false) : std::nullopt);
    settings.replace_coordinate_system_file = options.overwrite;
    const bool quiet = options.quiet;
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
    const auto warn = [&tell, quiet](std::string_view line) {
        if (!quiet) {
            tell(line);
        }
    };
    for (const std::string &line : run_warnings) {
        warn(line);
    }
    for (const std::string &line : notes.warnings) {
        warn(line);
    }
    for (const std::string &line : source->warnings()) {
        warn(line);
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
        warn(line);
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
        return run_and_tell(program, front, make_source, command.run);
    }
    std::unique_ptr<Console> console = make_standard_console();
    DialogueFront front(*console);
    return run_and_tell(program, front, make_source, CommandLineRun{});
}

} // namespace converter
