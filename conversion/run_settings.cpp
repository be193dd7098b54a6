/*
 * Works out how a run is done from what the caller passes in, the program's environment variables
 * and the machine it runs on. read_run_settings takes the settings one after another through
 * setting_of, which pairs an optional given value with a variable name, a reader and a fallback.
 * The readers turn text into a value or nothing and report no errors themselves; the warnings are
 * worded in setting_of. The processor limits the vector path twice, as the default and as the
 * widest value its reader accepts.
 */
#include "conversion/run_settings.hpp"

#include "platform/processors.hpp"

#include <algorithm>
#include <cstdlib>

namespace converter {

std::optional<unsigned> read_thread_count(std::string_view text) {
    // At most three digits keeps the sum below at 999 or less, so it cannot overflow. Leading
    // zeros count towards the length: "016" reads as 16, "0016" is refused.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    unsigned count = 0;
    for (const char digit : text) {
        count = count * 10 + static_cast<unsigned>(digit - '0');
    }
    if (count < 1 || count > max_threads) {
        return std::nullopt;
    }
    return count;
}

unsigned default_threads() {
    return std::min(usable_processors(), max_default_threads);
}

std::optional<LayoutCheck> read_layout_check(std::string_view text) {
    if (text == "refuse") {
        return LayoutCheck::refuse;
    }
    if (text == "warn") {
        return LayoutCheck::warn;
    }
    return std::nullopt;
}

VectorPath kernel_path(VectorPath ceiling, bool byte_permutes) {
    const VectorExtensions extensions = vector_extensions();
    // The widest path is tried first, so the first match is the answer. With a ceiling of avx512
    // and `byte_permutes` set, a processor that has avx512 but not avx512_bytes falls through to
    // avx2, or to plain without avx2_fma.
    if (allows(ceiling, VectorPath::avx512) &&
        (byte_permutes ? extensions.avx512_bytes : extensions.avx512)) {
        return VectorPath::avx512;
    }
    if (allows(ceiling, VectorPath::avx2) && extensions.avx2_fma) {
        return VectorPath::avx2;
    }
    return VectorPath::plain;
}

VectorPath best_vector_path() { return kernel_path(VectorPath::avx512); }

std::optional<VectorPath> read_vector_path(std::string_view text) {
    std::optional<VectorPath> path;
    if (text == "plain") {
        path = VectorPath::plain;
    } else if (text == "avx2") {
        path = VectorPath::avx2;
    } else if (text == "avx512") {
        path = VectorPath::avx512;
    }
    // A known path wider than this processor's best is refused just like an unknown word, so
    // setting_of warns and falls back.
    if (path && !allows(best_vector_path(), *path)) {
        return std::nullopt;
    }
    return path;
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

// A setting of a run: `given` (its option), else what the program's
// `variable` holds as `read` takes it, else `fallback`. A variable that holds
// no such setting is passed over with a warning: `VARIABLE="VALUE" is not
// WHAT: USED used`.
template <class Value, class Reader>
Value setting_of(std::optional<Value> given, const std::string &variable,
                 Reader read, std::string_view what, Value fallback,
                 std::string_view used, std::vector<std::string> &warnings) {
    // A given value wins before the environment is looked at, so a bad variable then causes no
    // warning.
    if (given) {
        return *given;
    }
    if (const char *value = std::getenv(variable.c_str())) {
        // This tests whether a value is there, not what it is: "0" for the coordinate system file
        // yields an optional holding false, which is returned.
        if (const std::optional<Value> setting = read(value)) {
            return *setting;
        }
        warnings.push_back(variable + "=\"" + value + "\" is not " +
                           std::string(what) + ": " + std::string(used) +
                           " used");
    }
    return fallback;
}

} // namespace

std::string thread_variable(const ProgramIdentity &program) {
    return program_variable(program, "THREADS");
}

std::string layout_check_variable(const ProgramIdentity &program) {
    return program_variable(program, "LAYOUT_CHECK");
}

std::optional<bool> read_coordinate_system_setting(std::string_view text) {
    if (text == "1") {
        return true;
    }
    if (text == "0") {
        return false;
    }
    return std::nullopt;
}

std::string coordinate_system_variable(const ProgramIdentity &program) {
    return program_variable(program, "PRJ");
}

std::string vector_path_variable(const ProgramIdentity &program) {
    return program_variable(program, "VECTOR_PATH");
}

namespace {

const char *path_name(VectorPath path) {
    switch (path) {
    case VectorPath::avx2:
        return "avx2";
    case VectorPath::avx512:
        return "avx512";
    case VectorPath::plain:
        break;
    }
    return "plain";
}

} // namespace

RunSettings read_run_settings(const ProgramIdentity &program,
                              std::optional<unsigned> given,
                              std::optional<LayoutCheck> given_check,
                              std::vector<std::string> &warnings,
                              std::optional<bool> given_prj) {
    RunSettings settings;
    settings.layout_check =
        setting_of(given_check, layout_check_variable(program),
                   read_layout_check, "a layout check (refuse or warn)",
                   LayoutCheck::refuse, "refuse", warnings);
    // Worked out once so that the fallback and the count named in the warning agree.
    const unsigned threads = given ? *given : default_threads();
    settings.threads =
        setting_of(given, thread_variable(program), read_thread_count,
                   "a thread count (a whole number from 1 to " +
                       std::to_string(max_threads) + ")",
                   threads, std::to_string(threads), warnings);
    // For other programs the variable is not even read, `given_prj` has no effect and the member
    // keeps its default.
    if (program.takes_parameter_file) {
        settings.coordinate_system_file = setting_of(
            given_prj, coordinate_system_variable(program),
            read_coordinate_system_setting,
            "a coordinate system file setting (1 or 0)", true, "1", warnings);
    }
    const VectorPath best = best_vector_path();
    settings.vector_path =
        setting_of(std::optional<VectorPath>{}, vector_path_variable(program),
                   read_vector_path,
                   "a code path this processor has (plain, avx2 or avx512)",
                   best, path_name(best), warnings);
    return settings;
}

} // namespace converter
