#pragma once
// A directory of its own for one test, removed with everything in it when the
// test ends.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace converter::testing {

class ScratchDirectory {
  public:
    ScratchDirectory() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("converter_test_" + std::to_string(::getpid()) + "_" +
                 std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;

    std::string operator/(const std::string &name) const {
        return (path_ / name).string();
    }
    // Writes a file of the directory; returns its path.
    std::string write(const std::string &name, const std::string &text) const {
        std::ofstream out(*this / name, std::ios::binary);
        out << text;
        return *this / name;
    }
    std::string read(const std::string &name) const {
        std::ifstream in(*this / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The names in the directory that start with a dot: the temporaries that
    // an output is written to before it replaces its file.
    std::vector<std::string> hidden_files() const {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(path_)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".")) {
                names.push_back(name);
            }
        }
        return names;
    }

  private:
    std::filesystem::path path_;
};

} // namespace converter::testing
