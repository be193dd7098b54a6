#pragma once
// The conversion run shared by both programs: title screen, questions, output
// files, data base, corner report and the selection loop. What varies between
// the programs is how a coordinate record becomes a vertex (projected from
// latitude and longitude into metres, or plane x and y as stored), together
// with the questions that this needs; a VertexSource supplies it
// (conversion/vertex_source.hpp). Where the answers come from and how the run
// shows what it reports is a RunFront's business (conversion/run_front.hpp):
// the dialogue on the console (conversion/dialogue_front.hpp), or a command
// line (conversion/command_line.hpp). How it does its work, the threads
// among it, is its RunSettings (conversion/run_settings.hpp).

#include "conversion/dialogue_front.hpp"
#include "conversion/program_identity.hpp"
#include "conversion/run_front.hpp"
#include "conversion/run_settings.hpp"
#include "conversion/vertex_source.hpp"
#include "platform/console.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace converter {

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
// before any output file is created (as is "-", which names no standard
// output here), and the data base is opened and its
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
// (status 3) or the error (status 1); -q leaves out the warnings and the
// summary, not its status. Status 0 only when every point was taken as it
// came.
int program_main(int argc, char **argv, const ProgramIdentity &program,
                 const VertexSourceMaker &make_source);

} // namespace converter
