#pragma once
// How a run does its work, and every rule for where that comes from: the
// thread count (its maximum, its default, its environment variable and how
// it is read) and the layout check, each from its option, else the
// program's environment variable, else its default.

#include "conversion/program_identity.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

// What a run does with a data base that the layout rule finds, on strong
// evidence, to be of the other program's layout (judge_layout): refuse it
// before any output exists, or convert it with the rule's reason as a
// warning.
enum class LayoutCheck { refuse, warn };

// The code paths of the computing kernels, narrowest first: the plain C++
// path, AVX2 with FMA, AVX-512.
enum class VectorPath { plain, avx2, avx512 };

// How a run does its work; nothing here but the layout check and the
// coordinate system file changes what it writes or shows.
struct RunSettings {
    // Threads in all. 1: the calling thread does every step in order. More:
    // worker threads read, load and render the selected records' features,
    // and the calling thread writes them in record order.
    unsigned threads = 1;
    // What a run on several threads holds at once of rendered lines and the
    // workers' grown vertex buffers; a record that would need more is done
    // on the writing thread.
    std::size_t bytes_in_flight = std::size_t{14} << 20;
    LayoutCheck layout_check = LayoutCheck::refuse;
    // Whether a run whose source gives a coordinate system writes it beside
    // the location file (conversion/coordinate_system_file.hpp), and whether
    // it replaces a file there that holds other bytes (--overwrite; the
    // dialogue never does, the file not being one it was asked for).
    bool coordinate_system_file = true;
    bool replace_coordinate_system_file = false;
    // The widest code path that the kernels of a run may take (a kernel
    // takes the widest one it has at or below it); every path writes the
    // same bytes.
    VectorPath vector_path = VectorPath::plain;
};

// A thread count as --threads and the environment take it: a whole number
// from 1 to max_threads, in decimal digits only.
inline constexpr unsigned max_threads = 16;
std::optional<unsigned> read_thread_count(std::string_view text);
// Threads for a run: the processors this process may use, at most
// max_default_threads.
inline constexpr unsigned max_default_threads = 8;
unsigned default_threads();
// The environment variable that sets a program's threads when --threads
// does not: VENTEX_THREADS, KESTEX_THREADS.
std::string thread_variable(const ProgramIdentity &program);

// A layout check as --layout-check and the environment take it: "refuse" or
// "warn".
std::optional<LayoutCheck> read_layout_check(std::string_view text);
// The one that sets its layout check when --layout-check does not:
// VENTEX_LAYOUT_CHECK, KESTEX_LAYOUT_CHECK.
std::string layout_check_variable(const ProgramIdentity &program);

// A coordinate system file setting as the environment takes it: "1" (write
// it) or "0" (do not).
std::optional<bool> read_coordinate_system_setting(std::string_view text);
// The one that turns it off when --no-prj does not: VENTEX_PRJ. Only a
// program that takes a parameter file reads it.
std::string coordinate_system_variable(const ProgramIdentity &program);

// A code path as the environment takes it: "plain", "avx2" or "avx512",
// only when this processor has it (best_vector_path() or narrower).
std::optional<VectorPath> read_vector_path(std::string_view text);
// The widest path this processor and build have.
VectorPath best_vector_path();
// The path a kernel takes under the run's `ceiling`: the widest at or below
// it that this processor runs, its AVX-512 form needing the byte permutes
// (AVX-512 BW, DQ, CD and VBMI beside F and VL) where `byte_permutes`.
VectorPath kernel_path(VectorPath ceiling, bool byte_permutes = false);
// The variable that narrows it: VENTEX_VECTOR_PATH, KESTEX_VECTOR_PATH.
std::string vector_path_variable(const ProgramIdentity &program);
// Whether `path` allows the kernels of `at_least`.
inline bool allows(VectorPath path, VectorPath at_least) {
    return static_cast<int>(path) >= static_cast<int>(at_least);
}

// The settings of a run: the threads from `threads` (--threads), else the
// program's variable (VENTEX_THREADS), else default_threads(); the layout
// check from `check` (--layout-check), else its variable
// (VENTEX_LAYOUT_CHECK), else refuse; the coordinate system file from `prj`
// (false for --no-prj), else its variable (VENTEX_PRJ), else written; the
// vector path from its variable (VENTEX_VECTOR_PATH), else the best. A
// variable that holds no such setting is passed over with a line in
// `warnings`.
RunSettings read_run_settings(const ProgramIdentity &program,
                              std::optional<unsigned> threads,
                              std::optional<LayoutCheck> check,
                              std::vector<std::string> &warnings,
                              std::optional<bool> prj = std::nullopt);

} // namespace converter
