// The command line read into a run's answers (every form of every option, and
// every way of not being understood), and the command-line front's progress
// line: GDAL's marks, each drawn as soon as it is due and written only when
// the line grows.

#include "conversion/command_line.hpp"
#include "kestex/plane_coordinates.hpp"
#include "mapdb/data_base_writer.hpp"
#include "platform/fatal_error.hpp"
#include "support/exchange_lines.hpp"
#include "support/scratch_directory.hpp"
#include "ventex/projected_coordinates.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace converter {
namespace {

// The arguments start after the program's own name, so element 0 is already an option or a file
// name. Taking a vector lets each test spell its command line as a braced list.
CommandLine read(const ProgramIdentity &program,
                 const std::vector<const char *> &arguments) {
    return read_command_line(program, arguments);
}

// The quotes make empty and blank arguments visible in a failure trace: {"-s", ""} becomes '-s'
// ''. They also keep the separator right, since text is no longer empty after the first argument,
// even when that argument is "".
std::string shown(const std::vector<const char *> &arguments) {
    std::string text;
    for (const char *argument : arguments) {
        text += std::string(text.empty() ? "" : " ") + "'" + argument + "'";
    }
    return text;
}

// The cases run as ventex, whose command line requires -p. The three names may stand before,
// between or after the options, and their order alone decides which is the data base, the location
// file and the attribute file.
TEST(CommandLineOptions, EveryFormGivesTheSameAnswers) {
    struct Case {
        // Holds just what differs between the cases. The four names are P, D, L and A throughout
        // and are checked directly in the loop.
        std::vector<const char *> arguments;
        std::vector<float> selections;
        bool overwrite, progress, verbose;
    };
    // A short option's value may be joined to it or follow it, and a long option's value may
    // follow it or come after "=". The -1 in "-s-1" and "--select -1" is a value despite its
    // leading dash. Without a selection the run gets the single code -1.
    const Case cases[] = {
        {{"-p", "P", "D", "L", "A"}, {-1.0f}, false, false, false},
        {{"-pP", "D", "L", "A"}, {-1.0f}, false, false, false},
        {{"--params", "P", "D", "L", "A"}, {-1.0f}, false, false, false},
        {{"D", "--params=P", "L", "A"}, {-1.0f}, false, false, false},
        {{"-p", "P", "-s", "5,150,-1", "D", "L", "A"},
         {5.0f, 150.0f, -1.0f},
         false,
         false,
         false},
        {{"-s-1", "-p", "P", "D", "L", "A"}, {-1.0f}, false, false, false},
        {{"--select", "-1", "-p", "P", "D", "L", "A"},
         {-1.0f},
         false,
         false,
         false},
        // As the code question reads its answer: blanks, a decimal point,
        // exponents with E or D, and a code given twice makes two passes.
        {{"--select= 5 ,150.0,1E2,1d2,5", "-p", "P", "D", "L", "A"},
         {5.0f, 150.0f, 100.0f, 100.0f, 5.0f},
         false,
         false,
         false},
        {{"-p", "P", "--overwrite", "--progress", "-v", "D", "L", "A"},
         {-1.0f},
         true,
         true,
         true},
        {{"-p", "P", "--verbose", "D", "L", "A"}, {-1.0f}, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(shown(c.arguments));
        const CommandLine command = read(ventex_program(), c.arguments);
        // The answers in run mean something only once the line was understood, so a failure here
        // leaves the test, with the problem text shown, before they are compared.
        ASSERT_EQ(command.action, CommandLine::Action::run) << command.problem;
        EXPECT_EQ(command.run.parameter_file, "P");
        EXPECT_EQ(command.run.data_base, "D");
        EXPECT_EQ(command.run.location_file, "L");
        EXPECT_EQ(command.run.attribute_file, "A");
        // Exact comparison of floats is sound here: -1, 5, 100 and 150 are whole numbers that
        // single precision holds exactly. Order and repeats count too, as each element is one
        // pass.
        EXPECT_EQ(command.run.selections, c.selections);
        EXPECT_EQ(command.run.overwrite, c.overwrite);
        EXPECT_EQ(command.run.progress, c.progress);
        EXPECT_EQ(command.run.verbose, c.verbose);
    }
}

// Run as kestex, which needs no -p, so the three operands and the selection are enough for a
// complete line.
TEST(CommandLineOptions, OperandsThatLookLikeOptions) {
    // "--" ends the options; a lone "-" and an empty argument are names.
    const CommandLine command =
        read(kestex_program(), {"-s", "5", "--", "-D", "-", "--overwrite"});
    ASSERT_EQ(command.action, CommandLine::Action::run) << command.problem;
    EXPECT_EQ(command.run.data_base, "-D");
    EXPECT_EQ(command.run.location_file, "-");
    EXPECT_EQ(command.run.attribute_file, "--overwrite");
    // The word --overwrite came after "--", so it filled the third name and must not also have set
    // the flag.
    EXPECT_FALSE(command.run.overwrite);
    EXPECT_EQ(command.run.selections, std::vector<float>{5.0f});

    // An empty argument still counts as one of the three names. Reading the line keeps it as it is
    // and does not refuse it.
    const CommandLine empty = read(kestex_program(), {"", "L", "A"});
    ASSERT_EQ(empty.action, CommandLine::Action::run);
    EXPECT_EQ(empty.run.data_base, "");
}

// Arguments are taken from left to right, and the first one that settles the outcome ends the
// reading. So help is given after a single operand although two names are missing, yet it cannot
// rescue a line that already failed.
TEST(CommandLineOptions, HelpAndVersionWinOverEverythingBefore) {
    EXPECT_EQ(read(ventex_program(), {"-h"}).action, CommandLine::Action::help);
    EXPECT_EQ(read(ventex_program(), {"D", "--help"}).action,
              CommandLine::Action::help);
    // The unknown option is met first, so the reading has ended before --help is reached.
    EXPECT_EQ(read(kestex_program(), {"--frobnicate", "--help"}).action,
              CommandLine::Action::not_understood);
    EXPECT_EQ(read(kestex_program(), {"--version"}).action,
              CommandLine::Action::version);
    // A value is taken as it stands, even one that looks like an option.
    const CommandLine command =
        read(ventex_program(), {"-p", "--help", "D", "L", "A"});
    // Had --help been taken as an option here, the action would be help. Instead -p consumed it,
    // leaving exactly the three names D, L and A.
    ASSERT_EQ(command.action, CommandLine::Action::run);
    EXPECT_EQ(command.run.parameter_file, "--help");
}

// The problem is compared as a whole text, so a changed wording, quote or position in a message
// has to be changed here as well.
TEST(CommandLineOptions, WhatIsNotUnderstoodIsNamed) {
    struct Case {
        // True reads the line as ventex, false as kestex. The choice matters for -p, which ventex
        // requires and kestex rejects with a message of its own.
        bool projected;
        std::vector<const char *> arguments;
        const char *problem;
    };
    // Some rows fix which of two faults is told: "-s 5" for ventex lacks both the names and -p,
    // and the count of names is reported. A repeated option is named in the form of its second
    // appearance, so "-s 5 --select=6" names --select. Codes are counted from 1, so the x in "5,x"
    // is code 2. 1e40 is refused because it exceeds the largest single-precision number, about
    // 3.4e38.
    const Case cases[] = {
        {false,
         {"--frobnicate", "D", "L", "A"},
         "unknown option '--frobnicate'"},
        {false, {"-x", "D", "L", "A"}, "unknown option '-x'"},
        {false, {"-vx", "D", "L", "A"}, "unknown option '-vx'"},
        {false,
         {"D", "L"},
         "3 names expected (DATABASE LOCATION ATTRIBUTE), 2 given"},
        {false,
         {"D", "L", "A", "B"},
         "3 names expected (DATABASE LOCATION ATTRIBUTE), 4 given"},
        {true,
         {"-s", "5"},
         "3 names expected (DATABASE LOCATION ATTRIBUTE), 0 given"},
        {true,
         {"D", "L", "A"},
         "-p PARAMS is missing: the projection parameter file"},
        {false,
         {"-p", "P", "D", "L", "A"},
         "unknown option '-p': kestex reads no projection parameter file"},
        {false,
         {"--params=P", "D", "L", "A"},
         "unknown option '--params': kestex reads no projection parameter "
         "file"},
        {true, {"D", "L", "A", "-p"}, "option '-p' needs a value"},
        {false, {"D", "L", "A", "--select"}, "option '--select' needs a value"},
        {true, {"-p", "P", "-pQ", "D", "L", "A"}, "option '-p' is given twice"},
        {false,
         {"-s", "5", "--select=6", "D", "L", "A"},
         "option '--select' is given twice"},
        {false,
         {"-s", "5,x", "D", "L", "A"},
         "-s \"5,x\": code 2 (\"x\") is not a number the code question takes"},
        {false,
         {"-s", "1e40", "D", "L", "A"},
         "-s \"1e40\": code 1 (\"1e40\") is not a number the code question "
         "takes"},
        {false,
         {"-s", "5,,150", "D", "L", "A"},
         "-s \"5,,150\": code 2 is empty"},
        {false, {"-s", "5,", "D", "L", "A"}, "-s \"5,\": code 2 is empty"},
        {false, {"-s", "", "D", "L", "A"}, "-s \"\": code 1 is empty"},
        {false, {"-s", " ", "D", "L", "A"}, "-s \" \": code 1 is empty"},
        {false,
         {"-s", "5,0,150", "D", "L", "A"},
         "-s \"5,0,150\": code 2 is 0, which would end the run: list only the "
         "codes of the passes"},
        // So small that it is 0 as a single-precision code.
        {false,
         {"-s", "1e-50", "D", "L", "A"},
         "-s \"1e-50\": code 1 is 0, which would end the run: list only the "
         "codes of the passes"},
        {false,
         {"D", "L", "A", "--threads"},
         "option '--threads' needs a value"},
        {false,
         {"--threads", "2", "--threads=3", "D", "L", "A"},
         "option '--threads' is given twice"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(shown(c.arguments));
        const CommandLine command = read(
            c.projected ? ventex_program() : kestex_program(), c.arguments);
        EXPECT_EQ(command.action, CommandLine::Action::not_understood);
        EXPECT_EQ(command.problem, c.problem);
    }
}

// --threads takes a whole number from 1 to 16 in plain digits, as the
// environment variable does; without it the run has no count of its own.
TEST(CommandLineOptions, ThreadCounts) {
    // An empty count marks a text that must be refused. The same table serves the bare reader and
    // the option, so the two cannot drift apart.
    struct Case {
        const char *text;
        std::optional<unsigned> count;
    };
    // Leading zeros are accepted, so "007" is 7, while signs, blanks and trailing letters are not.
    // 0 and 17 stand just outside the range. The last text has twenty digits and exceeds even a
    // 64-bit integer, so it must be refused and not wrap round to some small count.
    const Case cases[] = {
        {"1", 1},     {"4", 4},     {"16", 16},
        {"007", 7},   {"0", {}},    {"17", {}},
        {"1000", {}}, {"", {}},     {"-2", {}},
        {"+2", {}},   {" 4", {}},   {"4 ", {}},
        {"4x", {}},   {"four", {}}, {"99999999999999999999", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_thread_count(c.text), c.count);
        // The argument list holds bare pointers, so the joined text needs a named string that
        // outlives the call. With an empty text this gives "--threads=", whose value is empty but
        // present: the answer is a bad count, not a missing value, and D is not swallowed.
        const std::string joined = std::string("--threads=") + c.text;
        const CommandLine command =
            read(kestex_program(), {joined.c_str(), "D", "L", "A"});
        if (c.count) {
            ASSERT_EQ(command.action, CommandLine::Action::run);
            EXPECT_EQ(command.run.threads, c.count);
        } else {
            EXPECT_EQ(command.action, CommandLine::Action::not_understood);
            EXPECT_EQ(command.problem,
                      "--threads \"" + std::string(c.text) +
                          "\": not a thread count (a whole number from 1 to "
                          "16)");
        }
    }
    // The loop above used the joined form; this is the form where the value is the next argument,
    // read by the other program.
    EXPECT_EQ(
        read(ventex_program(), {"--threads", "3", "-p", "P", "D", "L", "A"})
            .run.threads,
        3u);
    // No value at all, as opposed to some default number, lets the caller tell that the option was
    // not given.
    EXPECT_EQ(read(kestex_program(), {"D", "L", "A"}).run.threads,
              std::nullopt);
}

// --layout-check takes refuse or warn, as the environment variable does,
// in either form of a value; without it the run has no check of its own,
// and it may be given once.
TEST(CommandLineOptions, LayoutChecks) {
    struct Case {
        std::vector<const char *> arguments;
        std::optional<LayoutCheck> check;
        const char *problem; // for one that is not understood
    };
    // The words must match in lower case. An empty argument after the option is a value, and a bad
    // one, whereas the option at the very end has no value at all. Giving it twice is refused even
    // when both values agree.
    const Case cases[] = {
        {{"D", "L", "A"}, {}, nullptr},
        {{"--layout-check", "warn", "D", "L", "A"}, LayoutCheck::warn, nullptr},
        {{"D", "--layout-check=refuse", "L", "A"},
         LayoutCheck::refuse,
         nullptr},
        {{"--layout-check=WARN", "D", "L", "A"},
         {},
         "--layout-check \"WARN\": not a layout check (refuse or warn)"},
        {{"--layout-check", "", "D", "L", "A"},
         {},
         "--layout-check \"\": not a layout check (refuse or warn)"},
        {{"D", "L", "A", "--layout-check"},
         {},
         "option '--layout-check' needs a value"},
        {{"--layout-check=warn", "--layout-check", "warn", "D", "L", "A"},
         {},
         "option '--layout-check' is given twice"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(shown(c.arguments));
        const CommandLine command = read(kestex_program(), c.arguments);
        // A null problem marks a line that must be understood. The first row has neither a check
        // nor a problem, so it expects a run whose layout_check is empty.
        if (c.problem == nullptr) {
            ASSERT_EQ(command.action, CommandLine::Action::run)
                << command.problem;
            EXPECT_EQ(command.run.layout_check, c.check);
        } else {
            EXPECT_EQ(command.action, CommandLine::Action::not_understood);
            EXPECT_EQ(command.problem, c.problem);
        }
    }
    for (const char *text : {"refuse", "warn"}) {
        EXPECT_TRUE(read_layout_check(text));
    }
    // The match is on the whole text: no folding of case, no trimming of blanks, no accepting a
    // longer word that begins with a valid one.
    for (const char *text : {"Refuse", " warn", "warn ", "refused", "1"}) {
        EXPECT_FALSE(read_layout_check(text)) << text;
    }
}

// A code path is taken by its name, and only when this processor has it.
TEST(RunSettings, VectorPathsByNameAndOnlyThoseThisProcessorHas) {
    // The plain path needs no special instructions, so this name is expected to be accepted on
    // whatever machine runs the test.
    EXPECT_EQ(read_vector_path("plain"), VectorPath::plain);
    // These are refused whatever the processor offers. "avx" is only the beginning of a valid
    // name, and "avx512 " has a trailing blank.
    for (const char *text : {"", "Plain", "avx", "avx512 ", "sse2"}) {
        EXPECT_FALSE(read_vector_path(text)) << text;
    }
    // Whether avx2 and avx512 are accepted depends on the machine, so the expected answer is
    // worked out from the best path found here and not written down. The test therefore holds on
    // processors with and without them.
    const VectorPath best = best_vector_path();
    EXPECT_EQ(read_vector_path("avx2").has_value(),
              allows(best, VectorPath::avx2));
    EXPECT_EQ(read_vector_path("avx512").has_value(),
              allows(best, VectorPath::avx512));
    EXPECT_EQ(vector_path_variable(ventex_program()), "VENTEX_VECTOR_PATH");
}

// A command-line front whose standard error is recorded write by write.
struct ProgressRun {
    // One element for each call, not one running text, so that tests can check how often the front
    // writes as well as what it writes.
    std::vector<std::string> writes;
    CommandLineFront front;

    // The first function takes standard output and drops it; the second records standard error.
    // That lambda keeps the address of this object, so a ProgressRun must stay where it was built
    // and not be copied or moved. The vector is declared before the front and is therefore ready
    // before the front can write.
    explicit ProgressRun(std::size_t passes)
        : front(
              make_run(passes), [](std::string_view) {},
              [this](std::string_view text) { writes.emplace_back(text); }) {}
    // Static because it runs while front is still being initialised. One code is entered for each
    // pass, since the number of selections tells the front how many passes share the line.
    static CommandLineRun make_run(std::size_t passes) {
        CommandLineRun run;
        run.selections.assign(passes, -1.0f);
        run.progress = true;
        return run;
    }
    std::string line() const {
        std::string text;
        for (const std::string &write : writes) {
            text += write;
        }
        return text;
    }
};

// The line has 41 marks, numbered 0 to 40: eleven numbers with three dots in each of the ten gaps.
// The closing " - done." and the newline belong to mark 40.
const std::string gdal_line =
    "0...10...20...30...40...50...60...70...80...90...100 - done.\n";

// GDAL's line as far as mark `mark` (0 to 40).
std::string line_to(int mark) {
    std::string text;
    for (int m = 0; m <= mark; ++m) {
        // Each mark stands for 2.5 %, so each fourth one is a number: mark 4 gives 10 and mark 40
        // gives 100. For mark 6 the whole text is "0...10..".
        text += m % 4 == 0 ? std::to_string(m / 4 * 10) : ".";
    }
    return mark == 40 ? text + " - done.\n" : text;
}

TEST(ProgressLine, EachMarkIsDrawnAsTheRecordThatMakesItDueIsDone) {
    // Pass and record counts where 2.5 % falls on a record, between two, and
    // where a pass holds fewer records than there are marks.
    struct Case {
        std::size_t passes;
        std::int64_t records;
    };
    // With 1 x 40 each record brings one mark, and with 3 x 1000 each 75th does. With 2 x 7 the
    // first record already makes two marks due, as 40 / 14 is 2, and with 1 x 1 the only record
    // takes the line from 0 to its end. 123457 records put the marks between whole records.
    for (const Case c : {Case{1, 40}, Case{3, 1000}, Case{2, 7}, Case{1, 1},
                         Case{4, 3}, Case{1, 123457}}) {
        SCOPED_TRACE(std::to_string(c.passes) + " passes of " +
                     std::to_string(c.records) + " records");
        ProgressRun run(c.passes);
        // The line covers the whole run and not each pass, so progress is measured against the
        // records of all passes together.
        const std::int64_t all =
            c.records * static_cast<std::int64_t>(c.passes);
        std::int64_t done = 0;
        for (std::size_t pass = 0; pass < c.passes; ++pass) {
            EXPECT_NE(run.front.next_selection(), std::nullopt);
            run.front.pass_started(c.records);
            // The front is told the record's number within its pass, beginning again at 1, while
            // done goes on counting across passes. For 2 x 7 the last record of pass one gives 7 *
            // 40 / 14 = 20, half the line.
            for (std::int64_t r = 1; r <= c.records; ++r) {
                run.front.record_done(r);
                ++done;
                // floor(40 * done / all), as GDAL counts marks.
                const int due = static_cast<int>(done * 40 / all);
                // Checked after each single record, so a mark drawn one record early or late is
                // caught. Stopping at the first difference avoids a flood of repeated failures.
                ASSERT_EQ(run.line(), line_to(due)) << "record " << done;
            }
            run.front.pass_ended();
        }
        EXPECT_EQ(run.front.next_selection(), std::nullopt);
        run.front.finish();
        // The last record already made mark 40 due, so the line was complete before finish, which
        // must add nothing to it.
        EXPECT_EQ(run.line(), gdal_line);
        // An upper bound and not an equality, because one record can make several marks due: with
        // 4 x 3 records the first brings 40 / 12 = 3 of them.
        EXPECT_LE(run.writes.size(), 41u);
    }
}

// Two passes of a million records put 50000 records between marks. Marks never fall due together,
// so the number of writes can be checked exactly.
TEST(ProgressLine, WritesOnlyWhenTheLineGrows) {
    ProgressRun run(2);
    for (int pass = 0; pass < 2; ++pass) {
        run.front.next_selection();
        run.front.pass_started(1000000);
        for (std::int64_t r = 1; r <= 1000000; ++r) {
            run.front.record_done(r);
        }
        run.front.pass_ended();
    }
    run.front.finish();
    // One write per mark: "0", then "." or the tens.
    ASSERT_EQ(run.writes.size(), 41u);
    EXPECT_EQ(run.writes.front(), "0");
    EXPECT_EQ(run.writes[1], ".");
    EXPECT_EQ(run.writes[4], "10");
    EXPECT_EQ(run.writes.back(), "100 - done.\n");
}

TEST(ProgressLine, EmptyPassesAndARunThatFails) {
    {
        // A data base without features: the passes alone carry the line.
        ProgressRun run(2);
        run.front.pass_started(0);
        run.front.pass_ended();
        // One of two passes has ended, so the line stands at mark 20 of 40, which is "50",
        // although no record was reported.
        EXPECT_EQ(run.line(), line_to(20));
        run.front.pass_started(0);
        run.front.pass_ended();
        run.front.finish();
        EXPECT_EQ(run.line(), gdal_line);
    }
    {
        // A failure in the first pass: the line is ended, so that the
        // message starts on a line of its own, and never drawn on.
        ProgressRun run(1);
        run.front.pass_started(10);
        run.front.record_done(1);
        run.front.record_done(2);
        run.front.finish();
        // Two of ten records make 2 * 40 / 10 = 8 marks due, which reads "0...10...20". finish
        // then adds the newline but not " - done.", because the run did not reach its end.
        EXPECT_EQ(run.line(), line_to(8) + "\n");
        // Record 10 would make mark 40 due. After finish it must have no effect, or marks would
        // land in or behind the failure message.
        run.front.record_done(10);
        EXPECT_EQ(run.line(), line_to(8) + "\n");
    }
    {
        // A failure before the passes: nothing was drawn, nothing is ended.
        ProgressRun run(1);
        run.front.finish();
        EXPECT_TRUE(run.writes.empty());
    }
}

// The calls are those of a normal run, notices included, so the test shows that silence comes from
// the settings and not from having nothing to tell. The selections must still be handed out in
// their order.
TEST(CommandLineFront, WithoutProgressOrVerboseNothingIsWritten) {
    std::string out, err;
    CommandLineRun settings;
    settings.selections = {5.0f, -1.0f};
    CommandLineFront front(
        settings, [&out](std::string_view text) { out += text; },
        [&err](std::string_view text) { err += text; });
    front.show_line("CORNERS =        1.00          2.00");
    front.show_message("POINT CANNOT BE PROJECTED", "");
    front.show_key_notice("INVALID PROJECTION - HIT ANY KEY TO CONTINUE", 78,
                          "INVALID PROJECTION");
    EXPECT_EQ(front.next_selection(), 5.0f);
    front.pass_started(100);
    for (std::int64_t r = 1; r <= 100; ++r) {
        front.record_done(r);
    }
    front.pass_ended();
    EXPECT_EQ(front.next_selection(), -1.0f);
    // Running out of listed codes is what ends the run here. The list itself never contains a 0.
    EXPECT_EQ(front.next_selection(), std::nullopt);
    front.finish();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

TEST(CommandLineFront, VerboseShowsEveryMessageOnOneLine) {
    std::string out;
    CommandLineRun settings;
    settings.verbose = true;
    CommandLineFront front(
        settings, [&out](std::string_view text) { out += text; },
        [](std::string_view) {});
    // The shorter third text is the one expected in the output, since nobody is asked for a key
    // here. The column 78 leaves no trace either.
    front.show_key_notice("INVALID PROJECTION - HIT ANY KEY TO CONTINUE", 78,
                          "INVALID PROJECTION");
    // The first part ends in a blank and the second begins with one, yet the expected line has a
    // single blank between OPPOSITE and SIDES. The blank in front of the first part is dropped
    // too.
    front.show_message(" EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE ",
                       " SIDES OF EQUATOR");
    front.show_message(" IMPROPER PARAMETER", "");
    // A report line keeps its inner blanks, since they align the columns of numbers.
    front.show_line("CORNERS(METERS) =        0.00          0.00");
    front.finish();
    EXPECT_EQ(out, "INVALID PROJECTION\n"
                   "EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE SIDES OF "
                   "EQUATOR\n"
                   "IMPROPER PARAMETER\n"
                   "CORNERS(METERS) =        0.00          0.00\n");
}

TEST(CommandLineFront, AnInputThatDoesNotOpenEndsTheRun) {
    CommandLineFront front(
        CommandLineRun{}, [](std::string_view) {}, [](std::string_view) {});
    // Caught by hand so that the text can be checked: it must be the failure alone, without the
    // two screen lines passed beside it. Returning normally would mean the run goes on without its
    // input, so that counts as a failure.
    try {
        front.input_did_not_open({"AN ERROR HAS OCCURRED", "RETURNING"},
                                 "P: cannot open: No such file or directory");
        ADD_FAILURE() << "the run went on";
    } catch (const FatalError &error) {
        EXPECT_STREQ(error.what(), "P: cannot open: No such file or directory");
    }
}

} // namespace
} // namespace converter

namespace converter {
namespace {

// The command line's front, but another run creates the location file right
// after its name has been checked: the check found it free, the open finds it
// there.
class RacedFront final : public RunFront {
  public:
    // Both outputs of the inner front are dropped, as the test looks at files and at the error,
    // not at messages. appearing is the path of the file that the other run creates.
    RacedFront(CommandLineRun run, std::string appearing)
        : inner_(
              std::move(run), [](std::string_view) {}, [](std::string_view) {}),
          appearing_(std::move(appearing)) {}
    void open(const ProgramIdentity &program) override { inner_.open(program); }
    std::string file_name(Answer answer, std::string_view question,
                          const NameProblem &problem) override {
        std::string name = inner_.file_name(answer, question, problem);
        // The attribute name is the last file name asked for. By then the location name has been
        // answered and checked, and the outputs are not yet open, which is exactly the gap the
        // test needs.
        if (answer == Answer::attribute_file) {
            // The unnamed stream is closed at the end of this statement, so the bytes are in the
            // file before the run goes on. Binary mode keeps the newline a single byte for the
            // later comparison.
            std::ofstream(appearing_, std::ios::binary) << "the other run's\n";
        }
        return name;
    }
    void input_did_not_open(std::initializer_list<std::string_view> lines,
                            const std::string &failure) override {
        inner_.input_did_not_open(lines, failure);
    }
    std::optional<float> next_selection() override {
        return inner_.next_selection();
    }
    std::optional<std::string>
    refusal_of_existing(Answer answer, const std::string &name) const override {
        // Passed through so that the refusal carries the command line's own wording, which
        // mentions --overwrite.
        return inner_.refusal_of_existing(answer, name);
    }
    void show_line(std::string_view line) override { inner_.show_line(line); }
    void show_message(std::string_view first,
                      std::string_view second) override {
        inner_.show_message(first, second);
    }
    void show_key_notice(std::string_view text, int column,
                         std::string_view line) override {
        inner_.show_key_notice(text, column, line);
    }
    void pass_started(std::int64_t records) override {
        inner_.pass_started(records);
    }
    void record_done(std::int64_t record) override {
        inner_.record_done(record);
    }
    void pass_ended() override { inner_.pass_ended(); }
    void finish() override { inner_.finish(); }

  private:
    CommandLineFront inner_;
    std::string appearing_;
};

TEST(CommandLineFront, ANameCreatedAfterItsCheckIsRefusedOrReplacedWhole) {
    testing::ScratchDirectory dir;
    {
        // The writer lives in a block of its own, so it is finished and destroyed before a run
        // opens the data base.
        DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
        writer.begin_feature(5, 1, 0);
        writer.add_vertex(1, 2);
        writer.end_feature();
        writer.finish();
    }
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "--overwrite" : "without --overwrite");
        // Each round must start with both output names free, or the early check would refuse them
        // and the race would not be reached. Removing a file that does not exist is no error.
        std::filesystem::remove(dir / "L");
        std::filesystem::remove(dir / "A");
        CommandLineRun run;
        run.data_base = dir / "DB";
        run.location_file = dir / "L";
        run.attribute_file = dir / "A";
        run.overwrite = overwrite;
        // The front makes its file at the very name the run was given for the location data.
        RacedFront front(run, dir / "L");
        PlaneCoordinates source;
        RunNotes notes;
        try {
            run_conversion(kestex_program(), source, front, {}, &notes);
            // Reached only when the run did not throw, which is right just for the round with
            // overwrite. The handler below makes the opposite check.
            EXPECT_TRUE(overwrite) << "the run should have been refused";
            // The whole content is compared, so no byte of the other run's file may remain, before
            // or after the new data. The first end line closes the feature and the second the
            // file.
            EXPECT_EQ(dir.read("L"), testing::header_line(1) +
                                         testing::vertex_line(1, 2) +
                                         testing::end_line + testing::end_line);
        } catch (const FatalError &error) {
            EXPECT_FALSE(overwrite) << error.what();
            EXPECT_EQ(std::string(error.what()),
                      dir / "L" +
                          ": refused as the location data file: it exists "
                          "(--overwrite replaces it)");
            // The refused file keeps the other run's bytes, and the failed run must not leave an
            // attribute file of its own behind or list outputs as kept.
            EXPECT_EQ(dir.read("L"), "the other run's\n");
            EXPECT_FALSE(std::filesystem::exists(dir / "A"));
            EXPECT_EQ(notes.kept_outputs, "");
        }
    }
}

} // namespace
} // namespace converter
