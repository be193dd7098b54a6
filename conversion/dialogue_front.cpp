/*
 * Carries on the run's dialogue through a console: it shows the title screen, asks for file names
 * and selection codes, and reports progress. Questions that need an answer go through
 * ask_question, which turns the end of input into a FatalError, while the selection question and
 * the key waits let the run go on or end normally. The class keeps only two things between calls:
 * whether the first selection was asked, and the buffer for the record counter.
 */
#include "conversion/dialogue_front.hpp"

#include "platform/fatal_error.hpp"

#include <charconv>

namespace converter {

namespace {

constexpr std::string_view selection_question =
    "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ";

// Each line is placed by its own row and column, so the lines of the disclaimer need no line break
// between them. The wait comes before the clearing, or the screen would be gone before it could be
// read.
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
    // For 42 the result is " 42 ", four characters. A 64-bit number takes at most 20 characters
    // with its sign, so the conversion cannot run out of room and the closing blank stays inside
    // the buffer. The view points into the caller's buffer and holds only until the next call with
    // it.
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
        // With "A.DAT  " the last character kept is at index 4, so the erase starts at 5. An
        // answer of blanks alone finds none; adding 1 to npos wraps to 0 and the whole answer
        // goes, so `problem` judges an empty name.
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
    // Only the first question is placed; later ones follow wherever the cursor stands, so they do
    // not jump back over what was shown since.
    if (!selection_asked_) {
        console_.locate(24, 1); // below the corner report
        selection_asked_ = true;
    }
    const std::optional<double> answer =
        console_.read_number(selection_question, NumberKind::single_precision);
    // The end of input ends the run as an answer of 0 does.
    const float selection = answer ? static_cast<float>(*answer) : 0.0f;
    // Tested after the narrowing to float, so a negative zero, or a value that becomes zero as a
    // float, ends the selection too. Other codes, -1 for all among them, go back to the caller
    // unchanged.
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

// The last argument, the notice as a plain line, has no use on a console. The cursor moves to
// key_column after the text is written, so that it stands there during the wait.
void DialogueFront::show_key_notice(std::string_view text, int key_column,
                                    std::string_view) {
    console_.locate(25, 1);
    console_.write(text);
    console_.locate(25, key_column);
    console_.wait_key(); // the key is discarded; at the end of input go on
}

// Goes back to the start of row 25 each time, so a new number is written over the last one instead
// of below it. No line break follows; pass_ended writes it once the pass is over.
void DialogueFront::record_done(std::int64_t record) {
    console_.locate(25, 1);
    console_.write(counter_text(record, counter_buffer_));
}

} // namespace converter
