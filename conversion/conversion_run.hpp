#pragma once
// The conversion run shared by both programs: title screen, questions, output
// files, data base, corner report and the selection loop. What varies between
// the programs is how a coordinate record becomes a vertex (projected from
// latitude and longitude into metres, or plane x and y as stored), together
// with the questions that this needs; a VertexSource supplies it. Where the
// answers come from and how the run shows what it reports is a RunFront's
// business: the dialogue on the console, or a command line.

#include "mapdb/data_base.hpp"
#include "platform/console.hpp"
#include "platform/file_identity.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

struct ProgramIdentity {
    std::string_view name;  // "ventex": for usage and version texts
    std::string_view title; // row 4 of the title screen
    std::string_view data_base_question;
    CoordinateLayout layout;
    std::string_view usage; // the text of --help, before the exit status
    // The command line takes the projection parameter file (-p).
    bool takes_parameter_file = false;
};

// What a run asks for, in the order it asks.
enum class Answer { data_base, parameter_file, location_file, attribute_file };

// What is wrong with a name given for a file; empty when nothing is.
using NameProblem =
    std::function<std::optional<std::string>(const std::string &)>;

// Where a run takes its answers and how it shows what it reports, from one
// place: the dialogue on a console (DialogueFront), or a command line
// (CommandLineFront, conversion/command_line.hpp). The run and the vertex
// sources ask and show through nothing else.
class RunFront {
  public:
    virtual ~RunFront() = default;

    // Before the first question: the title screen, which waits for a key.
    virtual void open(const ProgramIdentity &program) = 0;
    // The name given for `answer` (asked with `question`) that `problem` finds
    // nothing wrong with. Throws FatalError with the problem when no other
    // name can be given.
    virtual std::string file_name(Answer answer, std::string_view question,
                                  const NameProblem &problem) = 0;
    // An input named by an answer did not open. The dialogue shows
    // `console_lines` and returns, so that the caller asks again; the command
    // line throws FatalError with `failure`.
    virtual void
    input_did_not_open(std::initializer_list<std::string_view> console_lines,
                       const std::string &failure) = 0;
    // The code of the next pass; empty: the run ends as after the answer 0.
    virtual std::optional<float> next_selection() = 0;
    // Whether an output name that exists when the file is created (another
    // run may have created it since the name was given) is replaced, or
    // refused (FatalError with this message). The dialogue replaces.
    virtual std::optional<std::string>
    refusal_of_existing(Answer, const std::string &) const {
        return std::nullopt;
    }

    // A line of the report: a corner line.
    virtual void show_line(std::string_view line) = 0;
    // A message of one or two console lines (the second empty for one), e.g.
    // a refused point's; blanks at either end belong to the console's text.
    // The command line shows it as one line, without those blanks.
    virtual void show_message(std::string_view first_line,
                              std::string_view second_line) = 0;
    // A message on row 25 that waits for a key with the cursor at
    // `key_column`; the command line shows `line` instead and waits for
    // nothing.
    virtual void show_key_notice(std::string_view text, int key_column,
                                 std::string_view line) = 0;

    // A pass over `records` index records starts; record `record` (from 1)
    // has been done; the pass has ended.
    virtual void pass_started(std::int64_t records) = 0;
    virtual void record_done(std::int64_t record) = 0;
    virtual void pass_ended() = 0;

    // After the run, whether it ended or failed: the console put back and
    // whatever was held back written.
    virtual void finish() = 0;
};

// The dialogue on a console: the title screen, the questions and the report
// in the text area, the record counter and notices on row 25.
class DialogueFront final : public RunFront {
  public:
    explicit DialogueFront(Console &console) : console_(console) {}

    void open(const ProgramIdentity &program) override;
    std::string file_name(Answer answer, std::string_view question,
                          const NameProblem &problem) override;
    void input_did_not_open(std::initializer_list<std::string_view> lines,
                            const std::string &failure) override;
    std::optional<float> next_selection() override;
    void show_line(std::string_view line) override {
        console_.write_line(line);
    }
    void show_message(std::string_view first_line,
                      std::string_view second_line) override;
    void show_key_notice(std::string_view text, int key_column,
                         std::string_view line) override;
    void pass_started(std::int64_t) override {}
    void record_done(std::int64_t record) override;
    void pass_ended() override { console_.write_line(""); }
    void finish() override { console_.finish(); }

  private:
    Console &console_;
    bool selection_asked_ = false;
    char counter_buffer_[32] = {};
};

// The values a vertex source carries from one record's vertices to the next
// record's (VENTEX: the last point's projected values, which a refused point
// takes).
using CarriedValues = std::array<double, 2>;

// A vertex source's loading on a worker thread of a run on several threads,
// from the worker's own reader of the data base
// (DataBase(const DataBase &, RecordFile::ThreadReader)).
class VertexWorker {
  public:
    virtual ~VertexWorker() = default;
    // Loads `count` (> 0) vertices of `record` from its vertex `from` (0:
    // the first) into x and y as the source's load_vertices would, whatever
    // records and vertices came before, and appends to
    // `messages` the messages that the load would show, as the source's own
    // codes, and sets `carried` to what the next record starts from. Returns
    // false when the vertices depend on the ones before (a refused first
    // point): then the source loads them itself, in record order, and the
    // worker's result is dropped.
    virtual bool load_vertices(const DataBase &data_base,
                               const IndexRecord &record, std::int64_t from,
                               std::int64_t count, float *x, float *y,
                               std::vector<std::uint8_t> &messages,
                               CarriedValues &carried) = 0;
};

class VertexSource {
  public:
    virtual ~VertexSource() = default;
    // The program's own questions, asked after the data base name and before
    // the output file names.
    virtual void ask_own_questions(RunFront &front) { (void)front; }
    // Called once both output files exist, before the corner report.
    virtual void start() {}
    // The picture of one corner line of the corner report.
    virtual std::string_view corner_picture() const = 0;
    // The two values that the corner report shows for a corner as stored.
    virtual std::array<double, 2>
    corner_values(const CoordinatePair &corner) = 0;
    // Loads `count` (> 0) vertices of `record` from its vertex `from` (0:
    // the first) into x and y. A record may be loaded in parts, in order:
    // the parts give what one load of the whole record gives.
    virtual void load_vertices(const DataBase &data_base,
                               const IndexRecord &record, std::int64_t from,
                               std::int64_t count, float *x, float *y) = 0;

    // A loader for a worker thread, made once the corner report is done; none
    // when the vertices can only be loaded in order (the run then stays on
    // one thread).
    virtual std::unique_ptr<VertexWorker> make_worker() const {
        return nullptr;
    }
    // Takes over, in record order, a record that a worker loaded: shows and
    // counts its messages as load_vertices would have, and keeps `carried`
    // for the records after it.
    virtual void take_over(std::span<const std::uint8_t> messages,
                           const CarriedValues &carried) {
        (void)messages;
        (void)carried;
    }

    // The files of the program's own questions that no output may overwrite.
    virtual std::vector<GuardedFile> guarded_inputs() const { return {}; }
    // Lines for standard error that came up on the way (without the program
    // name), shown once the console is put back.
    virtual std::vector<std::string> warnings() const { return {}; }
    // One line per kind of refused point with its count (without the program
    // name); any line makes a normal end exit with status 3.
    virtual std::vector<std::string> refused_points() const { return {}; }
};

// Asks a question and returns the answer; the end of input ends the run with
// "no more input".
std::string ask_question(Console &console, std::string_view question);

// Asks for a file name until `problem` finds nothing wrong with the answer.
// A person at a terminal sees the message and the question again; piped
// answers end the run with the message (asking again would take the next
// line as the answer and shift every answer after it).
std::string ask_file_name(Console &console, std::string_view question,
                          const NameProblem &problem);

// What a run does with a data base that the layout rule finds, on strong
// evidence, to be of the other program's layout (judge_layout): refuse it
// before any output exists, or convert it with the rule's reason as a
// warning.
enum class LayoutCheck { refuse, warn };

// How a run does its work; nothing here but the layout check changes what it
// writes or shows.
struct RunSettings {
    // Threads in all. 1: the calling thread does every step in order. More:
    // worker threads read, load and decide the selected records' features,
    // and the calling thread writes them in record order.
    unsigned threads = 1;
    // What a run on several threads holds at once of decided lines and the
    // workers' grown vertex buffers; a record that would need more is done
    // on the writing thread.
    std::size_t bytes_in_flight = std::size_t{14} << 20;
    LayoutCheck layout_check = LayoutCheck::refuse;
};

// Threads for a run: the processors this process may use, at most
// max_default_threads.
inline constexpr unsigned max_default_threads = 8;
unsigned default_threads();
// The environment variable that sets a program's threads when --threads
// does not: VENTEX_THREADS, KESTEX_THREADS.
std::string thread_variable(const ProgramIdentity &program);
// The one that sets its layout check when --layout-check does not:
// VENTEX_LAYOUT_CHECK, KESTEX_LAYOUT_CHECK.
std::string layout_check_variable(const ProgramIdentity &program);

// What a run has to say on standard error once the console is put back,
// beside its failure: warnings (a data base that the layout rule reads as the
// other layout) and, after a failure, the line that names the earlier files
// kept as they were (empty when there were none).
struct RunNotes {
    std::vector<std::string> warnings;
    std::string kept_outputs;
};

// Runs the whole conversion with the answers of `front`, showing what it
// reports there. Returns normally after the answer 0 (or the end of input at
// the selection question, or the last code of a command line); throws
// FatalError on every failure. Neither the data base nor any file the source
// guards is ever written: an output name that is one of them is refused
// before any output file is created, and the data base is opened and its
// header read before any output file is created, so a name that does not
// open leaves earlier results alone. Right after the header the layout rule
// is applied to the open data base: a data base of the other layout on
// strong evidence is refused (FatalError) unless settings.layout_check is
// warn, and where the rule says the other layout on weaker evidence (or the
// check only warns) the rule's reason goes to `notes`. An output name that
// exists is written beside it and takes the earlier file's place only when
// the run ends; on a failure `notes` receives the line that names the
// earlier files kept as they were.
void run_conversion(const ProgramIdentity &program, VertexSource &source,
                    RunFront &front, const RunSettings &settings = {},
                    RunNotes *notes = nullptr);
// The dialogue on `console`.
void run_conversion(const ProgramIdentity &program, VertexSource &source,
                    Console &console);

// Makes a program's vertex source, which shows its messages on `front`.
using VertexSourceMaker =
    std::function<std::unique_ptr<VertexSource>(RunFront &front)>;

// A program's main. No arguments: the dialogue on the standard console.
// Otherwise the command line (conversion/command_line.hpp): --help, --version,
// or a run with its answers, status 2 for one that is not understood. Every
// run ends alike: the console restored, then on standard error the source's
// warnings, a standard output that went away, and the refused-point summary
// (status 3) or the error (status 1). Status 0 only when every point was
// taken as it came.
int program_main(int argc, char **argv, const ProgramIdentity &program,
                 const VertexSourceMaker &make_source);

} // namespace converter
