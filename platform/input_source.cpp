/*
 * Serves a text already complete in memory: buffer_ is filled once at construction, and a refill
 * that returns false makes the end of that text the end of input.
 */
#include "platform/input_source.hpp"

#include "platform/buffered_input.hpp"

namespace converter {

namespace {

class TextInput final : public BufferedInput {
  public:
    explicit TextInput(std::string text) { buffer_ = std::move(text); }

  private:
    bool refill() override { return false; }
    bool arrives_within(int) override { return false; }
};

} // namespace

std::unique_ptr<InputSource> make_text_input(std::string text) {
    return std::make_unique<TextInput>(std::move(text));
}

} // namespace converter
