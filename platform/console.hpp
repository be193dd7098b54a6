#pragma once
// The text console of 80 columns by 25 rows. Rows 1 to 24 are the text area in
// which questions and messages follow one another and scroll; row 25 is written
// only by text that is positioned there (the progress counter, the invalid
// projection message). Three renderings share this interface: the terminal
// (ANSI escapes, raw keystrokes), the transcript (plain text for pipes and
// logs) and the screen model (an 80x25 grid for tests).

#include "numbers/number_answer.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace converter {

inline constexpr int console_rows = 25;
inline constexpr int console_columns = 80;
inline constexpr int colour_blue = 1;
inline constexpr int colour_bright_white = 15;

class Console {
  public:
    virtual ~Console() = default;

    // Frees row 25 for the program (the function-key legend of old consoles).
    virtual void key_legend_off() = 0;
    virtual void set_colours(int foreground, int background) = 0;
    virtual void clear() = 0;
    // Moves the cursor to row and column, both counted from 1 at the top left.
    virtual void locate(int row, int column) = 0;
    // Writes text at the cursor, without a line break.
    virtual void write(std::string_view text) = 0;
    // Writes text at the cursor, then a line break.
    virtual void write_line(std::string_view text) = 0;
    // Shows the prompt at the cursor and reads one answer line (without its
    // line end). Empty optional: the input has ended.
    virtual std::optional<std::string> read_line(std::string_view prompt) = 0;
    // Waits for one keystroke, not echoed. False: the input has ended.
    virtual bool wait_key() = 0;
    // Puts the terminal back as it was found (modes, colours, scroll region)
    // and writes whatever is held back. Safe to call more than once.
    virtual void finish() = 0;
    // True when a person types the answers at a terminal: a refused answer can
    // then be asked for again. Piped answers cannot be asked for again, since
    // the next line would be taken as the answer and shift every answer after
    // it.
    virtual bool answers_are_typed() const { return false; }

    // Asks until the answer is a number (parse_number_answer): a non-number
    // gives the line "Redo from start" and the question again; an empty answer
    // reads as 0. Empty optional: the input has ended.
    std::optional<double>
    read_number(std::string_view prompt,
                NumberKind kind = NumberKind::double_precision);
};

} // namespace converter
