#pragma once
// The console rendered as a transcript, for standard output that is not a
// terminal: plain text. A positioned write starts on a fresh line; clearing
// writes nothing; writes to row 25 are held back and only the last of them is
// written, on a line of its own, when the next text arrives or the run ends.
// Answers are echoed after their question, so the transcript reads like the
// screen did.

#include "platform/console.hpp"
#include "platform/input_source.hpp"
#include "platform/output_sink.hpp"

#include <memory>

namespace converter {

// `answers_typed`: standard input is a terminal, so a refused answer can be
// asked for again.
std::unique_ptr<Console>
make_transcript_console(std::unique_ptr<InputSource> input, OutputSink sink,
                        bool answers_typed = false);

} // namespace converter
