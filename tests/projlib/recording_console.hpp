#pragma once
// A console for the projection library's tests: it records the lines written,
// the cursor positions and the key waits, and answers each wait with a key
// until its supply runs out.

#include "platform/console.hpp"

#include <string>
#include <utility>
#include <vector>

namespace converter::testing {

class RecordingConsole final : public Console {
  public:
    explicit RecordingConsole(int keys = 1) : keys_(keys) {}

    std::vector<std::string> lines;             // write_line texts
    std::vector<std::string> texts;             // write texts
    std::vector<std::pair<int, int>> locations; // locate calls (row, column)
    int key_waits = 0;

    void key_legend_off() override {}
    void set_colours(int, int) override {}
    void clear() override {}
    void locate(int row, int column) override {
        locations.emplace_back(row, column);
    }
    void write(std::string_view text) override { texts.emplace_back(text); }
    void write_line(std::string_view text) override {
        lines.emplace_back(text);
    }
    std::optional<std::string> read_line(std::string_view) override {
        return std::nullopt;
    }
    bool wait_key() override {
        ++key_waits;
        if (keys_ == 0) {
            return false;
        }
        --keys_;
        return true;
    }
    void finish() override {}

  private:
    int keys_;
};

} // namespace converter::testing
