/*
 * Turns JSON text into a tree of values that a test can walk by key or index. One reader moves a
 * single offset forward through the text: its value routine looks at one character, picks the
 * matching branch and calls itself for array items and object members. A failed check throws
 * std::runtime_error with the offset reached, so a caller gets a whole tree or none. The tree owns
 * copies of its strings and can outlive the parsed text.
 */
#pragma once
// A strict RFC 8259 JSON reader for the tests: anything the grammar does not
// allow (trailing commas, leading zeros, bare words, control characters in
// strings, text after the value) is an error. Numbers keep their text, so a
// test can check the digits as written.

#include <cctype>
#include <charconv>
#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace converter::testing {

// Which fields carry data depends on kind; the rest keep their defaults, so looking up a key in an
// array finds nothing instead of failing on a type check.
struct JsonValue {
    enum class Kind {
        null,
        boolean,
        number,
        string,
        array,
        object
    } kind = Kind::null;
    bool boolean = false;
    std::string text; // the number's text, or the string's value
    std::vector<JsonValue> items;
    // Kept in file order, duplicates included; lookups scan from the front, so the first of two
    // equal keys wins.
    std::vector<std::pair<std::string, JsonValue>> members;

    // Does not check kind. from_chars ignores the locale and leaves value at 0 when it cannot
    // convert the text, as with the empty text of an array.
    double number() const {
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    // True also for a member whose value is null, which tells it apart from an absent one.
    bool has(std::string_view key) const {
        for (const auto &member : members) {
            if (member.first == key) {
                return true;
            }
        }
        return false;
    }
    const JsonValue &operator[](std::string_view key) const {
        for (const auto &member : members) {
            if (member.first == key) {
                return member.second;
            }
        }
        throw std::runtime_error("no member " + std::string(key));
    }
    // at() throws std::out_of_range past the end, and for a value that is not an array, whose
    // items are empty.
    const JsonValue &operator[](std::size_t i) const { return items.at(i); }
};

class JsonReader {
  public:
    static JsonValue parse(std::string_view text) {
        JsonReader reader(text);
        reader.skip_space();
        JsonValue value = reader.value();
        reader.skip_space();
        // value() stops right after the first complete value, so "1 2" is caught here, at offset
        // 2.
        if (reader.at_ < text.size()) {
            reader.fail("text after the value");
        }
        return value;
    }

  private:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // Reports at_ as it stands, a byte offset from 0: "[1,]" fails at offset 3, on the bracket.
    [[noreturn]] void fail(const std::string &what) const {
        throw std::runtime_error("JSON offset " + std::to_string(at_) + ": " +
                                 what);
    }
    // Gives '\0' at the end, which matches no token, so callers can test the next character
    // without a bounds check.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void expect(char c) {
        if (peek() != c) {
            fail(std::string("expected '") + c + "'");
        }
        ++at_;
    }
    void skip_space() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' ||
                text_[at_] == '\r')) {
            ++at_;
        }
    }
    void word(std::string_view w) {
        // substr clips at the end of the text, so a cut-off "tru" compares unequal.
        if (text_.substr(at_, w.size()) != w) {
            fail("unknown word");
        }
        at_ += w.size();
    }

    // Expects at_ on the value's first character, with space already skipped, and leaves it just
    // past the last one.
    JsonValue value() {
        JsonValue v;
        const char c = peek();
        if (c == '{') {
            v.kind = JsonValue::Kind::object;
            ++at_;
            skip_space();
            // The empty object is settled before the loop, so after a comma string() must find a
            // quote and "{"a":1,}" fails.
            if (peek() == '}') {
                ++at_;
                return v;
            }
            for (;;) {
                skip_space();
                std::string key = string();
                skip_space();
                expect(':');
                skip_space();
                // std::move only casts; key is emptied inside emplace_back, after the nested
                // value() has returned.
                v.members.emplace_back(std::move(key), value());
                skip_space();
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.kind = JsonValue::Kind::array;
            ++at_;
            skip_space();
            // As with objects, a closing bracket is accepted here or after an item; after a comma
            // it reaches number() and fails.
            if (peek() == ']') {
                ++at_;
                return v;
            }
            for (;;) {
                skip_space();
                v.items.push_back(value());
                skip_space();
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.kind = JsonValue::Kind::string;
            v.text = string();
            return v;
        }
        if (c == 't' || c == 'f') {
            v.kind = JsonValue::Kind::boolean;
            v.boolean = c == 't';
            word(c == 't' ? "true" : "false");
            return v;
        }
        if (c == 'n') {
            // kind is already null by default.
            word("null");
            return v;
        }
        // Anything else, the end of the text included, goes to number(), which rejects it as "not
        // a value".
        v.kind = JsonValue::Kind::number;
        v.text = number();
        return v;
    }

    std::string string() {
        expect('"');
        std::string out;
        for (;;) {
            // Tests the bound itself because peek() could not tell the end from a zero byte in the
            // text.
            if (at_ >= text_.size()) {
                fail("unterminated string");
            }
            const char c = text_[at_++];
            if (c == '"') {
                return out;
            }
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // UTF-8 text would be refused.
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("control character in a string");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash at the very end gives '\0' here and falls to the default case.
            const char e = peek();
            ++at_;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                for (int i = 0; i < 4; ++i) {
                    if (!std::isxdigit(static_cast<unsigned char>(peek()))) {
                        fail("bad \\u escape");
                    }
                    ++at_;
                }
                out += '?';
                break;
            default:
                fail("bad escape");
            }
        }
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    std::string number() {
        const std::size_t start = at_;
        // Returns how many digits it passed, so callers can insist on at least one.
        auto digits = [this] {
            const std::size_t from = at_;
            while (std::isdigit(static_cast<unsigned char>(peek()))) {
                ++at_;
            }
            return at_ - from;
        };
        if (peek() == '-') {
            ++at_;
        }
        if (peek() == '0') {
            ++at_;
            // After a 0 the integer part is over: "0.5" goes on to the point, while "01" and "-01"
            // fail.
            if (std::isdigit(static_cast<unsigned char>(peek()))) {
                fail("leading zero");
            }
        } else if (digits() == 0) {
            fail("not a value");
        }
        if (peek() == '.') {
            ++at_;
            if (digits() == 0) {
                fail("no digits after the point");
            }
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') {
                ++at_;
            }
            if (digits() == 0) {
                fail("no exponent digits");
            }
        }
        // Copies the characters unchanged, so "1.50e+3" stays distinct from "1500".
        return std::string(text_.substr(start, at_ - start));
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace converter::testing
