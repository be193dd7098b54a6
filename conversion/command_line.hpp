#pragma once
// The command-line form of both programs, for batch work:
//   ventex -p PARAMS [-s CODES] [--overwrite] [--progress] [-v] [-q]
//          [--threads N] [--layout-check refuse|warn] [--no-prj]
//          DATABASE LOCATION ATTRIBUTE
//   kestex [-s CODES] [--overwrite] [--progress] [-v] [-q] [--threads N]
//          [--layout-check refuse|warn] DATABASE LOCATION ATTRIBUTE
// The run is the dialogue's with these answers: one pass per code of -s, in
// order, then the end as after the answer 0. Nothing is asked, nothing waits
// for a key, an output file that exists is refused unless --overwrite, and a
// parameter file that does not open ends the run. Standard output holds the
// report (the corner lines and every message, one line each) only with -v;
// --progress draws GDAL's progress line on standard error. -q keeps standard
// error for the errors alone: no warnings, no refused-point summary (the
// status says that points were refused); it goes with neither -v nor
// --progress.

#include "conversion/program_identity.hpp"
#include "conversion/progress_line.hpp"
#include "conversion/run_front.hpp"
#include "conversion/run_settings.hpp"
#include "platform/output_sink.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace converter {

// The answers and settings of a command-line run.
struct CommandLineRun {
    std::string data_base;
    std::string parameter_file; // -p, for a program that takes it
    std::string location_file;
    std::string attribute_file;
    std::vector<float> selections{-1.0f}; // -s: one pass per code, in order
    bool overwrite = false;               // an output that exists is replaced
    bool progress = false;                // the progress line
    bool verbose = false;                 // the report on standard output
    bool quiet = false;                   // -q: errors alone on standard error
    // --no-prj: no coordinate system file beside the location file.
    bool no_prj = false;
    std::optional<unsigned> threads;         // --threads: threads in all
    std::optional<LayoutCheck> layout_check; // --layout-check
};

struct CommandLine {
    enum class Action { run, help, version, not_understood };
    Action action = Action::run;
    CommandLineRun run;
    std::string problem; // what was not understood, for the usage error
};

// Reads the arguments after the program's name. -p (--params) exists only
// for a program that takes a parameter file; an option's value follows it as
// the next argument, or joined (-s5,150, --select=5,150, --threads=4); "--"
// ends the options. The codes of -s are read as the code question reads its
// answer; a code of 0 (or an empty one) would end the run and is not
// understood, nor is -q beside -v or --progress.
CommandLine read_command_line(const ProgramIdentity &program,
                              std::span<const char *const> arguments);

// The command line's answers for the run; `report` takes standard output's
// text, `progress` standard error's.
class CommandLineFront final : public RunFront {
  public:
    CommandLineFront(CommandLineRun run, OutputSink report,
                     OutputSink progress);

    void open(const ProgramIdentity &) override {}
    // The operand or -p for `answer`, refused (FatalError) when `problem`
    // finds fault with it, and an output file that exists without
    // --overwrite.
    std::string file_name(Answer answer, std::string_view question,
                          const NameProblem &problem) override;
    [[noreturn]] void
    input_did_not_open(std::initializer_list<std::string_view> lines,
                       const std::string &failure) override;
    std::optional<float> next_selection() override;
    // Without --overwrite, the refusal of an output that exists.
    std::optional<std::string>
    refusal_of_existing(Answer answer, const std::string &name) const override;
    void show_line(std::string_view line) override;
    void show_message(std::string_view first_line,
                      std::string_view second_line) override;
    void show_key_notice(std::string_view text, int key_column,
                         std::string_view line) override;
    void pass_started(std::int64_t records) override;
    // A comparison per record: the line is drawn only when a mark is due.
    void record_done(std::int64_t record) override {
        if (record >= next_mark_at_) {
            mark(record);
        }
    }
    void pass_ended() override;
    void finish() override;

  private:
    static constexpr std::int64_t never =
        std::numeric_limits<std::int64_t>::max();
    void mark(std::int64_t record);
    // The record of the pass from which on the next mark is due, after
    // `record`.
    std::int64_t next_mark_record(std::int64_t record) const;
    void flush_report();

    CommandLineRun run_;
    OutputSink report_sink_;
    ProgressLine progress_;
    std::string report_;
    std::size_t passes_given_ = 0;
    std::size_t passes_ended_ = 0;
    // Records, counted as doubles: all passes together may exceed 2^63.
    double records_per_pass_ = 0;
    double records_in_all_ = 0;
    double records_before_ = 0; // in the passes that have ended
    std::int64_t next_mark_at_ = never;
};

} // namespace converter
