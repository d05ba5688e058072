#include "tarnwick/base/json_parse.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace tarnwick {
namespace {

// How far nlohmann's lexer has read, and whether it has looked for a byte past the end.
struct ReadProgress {
  const char* reached = nullptr;
  bool hit_end = false;
};

// Reads the text for nlohmann's lexer and records how far it has read, so that every parse event
// knows where in the text it happened (the SAX interface itself reports no positions).
class TrackedIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedIterator() = default;
  TrackedIterator(const char* at, ReadProgress* progress) : at_(at), progress_(progress) {}

  reference operator*() const { return *at_; }
  TrackedIterator& operator++() {
    progress_->reached = ++at_;
    return *this;
  }
  TrackedIterator operator++(int) {
    TrackedIterator before = *this;
    ++*this;
    return before;
  }
  // The lexer compares with the end iterator only when it wants the next byte.
  friend bool operator==(const TrackedIterator& a, const TrackedIterator& b) {
    const bool same = a.at_ == b.at_;
    if (same && a.progress_) a.progress_->hit_end = true;
    return same;
  }

 private:
  const char* at_ = nullptr;
  ReadProgress* progress_ = nullptr;
};

bool is_json_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// nlohmann's messages follow a fixed pattern ("syntax error while parsing <context> - <lexer
// problem or unexpected token>; expected ..."); they are translated to the usual short forms.
std::string syntax_problem(std::string_view what) {
  const auto has = [what](std::string_view part) { return what.find(part) != what.npos; };
  if (has("number overflow")) return "number out of range";
  if (has("missing closing quote")) return "EOF while parsing a string";
  if (has("control character"))
    return "control character (\\u0000-\\u001F) found while parsing a string";
  if (has("ill-formed UTF-8") || has("must follow U+D800")) return "invalid unicode code point";
  if (has("must be followed by U+DC00")) return "lone leading surrogate in hex escape";
  if (has("'\\u' must be followed") || has("forbidden character after backslash")) {
    return "invalid escape";
  }
  const bool eof = has("unexpected end of input");
  if (has("while parsing object")) {
    if (eof) return "EOF while parsing an object";
    if (has("object key")) return "key must be a string";
    if (has("object separator")) return "expected `:`";
    return "expected `,` or `}`";
  }
  if (has("while parsing array")) return eof ? "EOF while parsing a list" : "expected `,` or `]`";
  if (eof) return "EOF while parsing a value";
  if (has("invalid number")) return "invalid number";
  return "expected value";
}

// What a member name given twice in one object does.
enum class RepeatedName {
  refused,     // the parse fails
  kept_aside,  // the first value stays; the repeat is parsed aside and has a span of its own
  last_wins,   // the last value replaces the first, where the first stood (as JSON.parse does)
};

template <class Json>
class StrictJsonBuilder {
 public:
  StrictJsonBuilder(std::string_view text, const ReadProgress* progress, RepeatedName repeats)
      : text_(text),
        progress_(progress),
        repeats_(repeats),
        keep_spans_(repeats == RepeatedName::kept_aside) {}

  bool null() { return add_value(nullptr, consumed()); }
  bool boolean(bool value) { return add_value(value, consumed()); }
  bool number_integer(typename Json::number_integer_t value) {
    // Signed integers come only from a leading minus; "-0" is kept as the float -0.0, so that
    // it is refused where an unsigned integer is wanted and keeps its sign in a float field.
    if (value == 0) return add_value(-0.0, number_end());
    return add_value(value, number_end());
  }
  bool number_unsigned(typename Json::number_unsigned_t value) {
    return add_value(value, number_end());
  }
  bool number_float(typename Json::number_float_t value, const std::string&) {
    return add_value(value, number_end());
  }
  bool string(std::string& value) { return add_value(std::move(value), consumed()); }
  bool binary(typename Json::binary_t&) { return fail("expected value", consumed()); }

  bool start_object(std::size_t) { return open(nlohmann::json::value_t::object); }
  bool start_array(std::size_t) { return open(nlohmann::json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    auto [slot, inserted] = find_or_add_member(name);
    if (!inserted && repeats_ == RepeatedName::refused) {
      return fail(fmt::format("duplicate field `{}`", name), consumed());
    }
    // Whether a repeated name matters is the record reader's call: it refuses a repeat of its
    // own fields and skips the rest. The span keeps the repeat; its value is parsed aside.
    if (!inserted && repeats_ == RepeatedName::kept_aside) slot = &repeated_values_.emplace_back();
    member_slot_ = slot;
    if (keep_spans_) {
      JsonSpan& span = span_stack_.back()->items.emplace_back();
      span.key = std::move(name);
      span.key_end = consumed();
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    return fail(syntax_problem(e.what()), position);
  }

  std::optional<Error> take_error() { return std::move(error_); }
  std::size_t value_end() const { return value_end_; }
  Json take_value() { return std::move(root_); }
  JsonSpan take_span() { return std::move(root_span_); }

 private:
  static constexpr bool kOrdered = std::is_same_v<Json, nlohmann::ordered_json>;

  std::size_t consumed() const {
    return static_cast<std::size_t>(progress_->reached - text_.data());
  }

  // The lexer reads one byte past a number before it reports it, unless the text ended there.
  std::size_t number_end() const { return progress_->hit_end ? consumed() : consumed() - 1; }

  bool fail(std::string problem, std::size_t offset) {
    error_ = Error::invalid_input(json_error_text(text_, problem, offset));
    return false;
  }

  // The slot of the open object's member of that name, and whether the name is new there.
  std::pair<Json*, bool> find_or_add_member(const std::string& name) {
    auto& members = containers_.back()->template get_ref<typename Json::object_t&>();
    if constexpr (kOrdered) {
      // An ordered object finds a name by walking its members; the index keeps a large object
      // from taking quadratic time.
      auto [at, inserted] = member_indexes_.back().try_emplace(name, members.size());
      if (inserted) members.emplace_back(name, nullptr);
      return {&std::next(members.begin(), static_cast<std::ptrdiff_t>(at->second))->second,
              inserted};
    } else {
      auto [member, inserted] = members.try_emplace(name);
      return {&member->second, inserted};
    }
  }

  // Places a new value where the parse stands: the root, the next array element or the member
  // whose key came last.
  Json& place(Json value) {
    if (containers_.empty()) return root_ = std::move(value);
    Json& container = *containers_.back();
    if (container.is_array()) return container.emplace_back(std::move(value));
    return *member_slot_ = std::move(value);
  }

  JsonSpan* place_span() {
    if (!keep_spans_) return nullptr;
    if (span_stack_.empty()) return &root_span_;
    if (containers_.back()->is_array()) return &span_stack_.back()->items.emplace_back();
    return &span_stack_.back()->items.back();
  }

  bool add_value(Json value, std::size_t end) {
    place(std::move(value));
    if (JsonSpan* span = place_span()) span->end = end;
    value_end_ = end;
    return true;
  }

  bool open(nlohmann::json::value_t type) {
    if (containers_.size() == json_max_depth) return fail("recursion limit exceeded", consumed());
    Json& container = place(type);
    if (JsonSpan* span = place_span()) span_stack_.push_back(span);
    containers_.push_back(&container);
    if constexpr (kOrdered) {
      if (type == nlohmann::json::value_t::object) member_indexes_.emplace_back();
    }
    return true;
  }

  bool close() {
    if constexpr (kOrdered) {
      if (containers_.back()->is_object()) member_indexes_.pop_back();
    }
    containers_.pop_back();
    value_end_ = consumed();
    if (keep_spans_) {
      span_stack_.back()->end = value_end_;
      span_stack_.pop_back();
    }
    return true;
  }

  std::string_view text_;
  const ReadProgress* progress_;
  RepeatedName repeats_;
  bool keep_spans_;
  Json root_;
  std::vector<Json*> containers_;
  Json* member_slot_ = nullptr;
  std::deque<Json> repeated_values_;  // a deque: containers inside them must not move
  // Where each name stands in its object, for the open objects of an ordered parse.
  std::vector<std::unordered_map<std::string, std::size_t>> member_indexes_;
  JsonSpan root_span_;
  std::vector<JsonSpan*> span_stack_;
  std::size_t value_end_ = 0;
  std::optional<Error> error_;
};

// A parsed value with its spans (kept only where repeats are kept aside).
template <class Json>
struct ParsedText {
  Json value;
  JsonSpan span;
};

// Parses exactly one value; only JSON white space may surround it.
template <class Json>
Result<ParsedText<Json>> parse_strictly(std::string_view text, RepeatedName repeats) {
  // nlohmann would skip a byte-order mark; to a JSON reader it is not white space.
  if (text.starts_with('\xEF')) {
    return std::unexpected(Error::invalid_input(json_error_text(text, "expected value", 1)));
  }
  ReadProgress progress{.reached = text.data()};
  StrictJsonBuilder<Json> builder(text, &progress, repeats);
  const TrackedIterator first(text.data(), &progress);
  const TrackedIterator last(text.data() + text.size(), &progress);
  if (!Json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                       /*strict=*/false)) {
    return std::unexpected(*builder.take_error());
  }
  // The parse stops after the value; what follows may only be white space.
  const auto rest = text.substr(builder.value_end());
  const auto trailing = std::ranges::find_if_not(rest, is_json_white_space);
  if (trailing != rest.end()) {
    const auto offset = builder.value_end() + static_cast<std::size_t>(trailing - rest.begin());
    return std::unexpected(
        Error::invalid_input(json_error_text(text, "trailing characters", offset + 1)));
  }
  return ParsedText<Json>{builder.take_value(), builder.take_span()};
}

}  // namespace

Result<nlohmann::json> parse_json(std::string_view text) {
  auto parsed = parse_strictly<nlohmann::json>(text, RepeatedName::refused);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  return std::move(parsed->value);
}

Result<JsonDocument> parse_json_document(std::string_view text) {
  auto parsed = parse_strictly<nlohmann::json>(text, RepeatedName::kept_aside);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  return JsonDocument{std::move(parsed->value), std::move(parsed->span)};
}

Result<nlohmann::ordered_json> parse_plain_json(std::string_view text) {
  auto parsed = parse_strictly<nlohmann::ordered_json>(text, RepeatedName::last_wins);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  return std::move(parsed->value);
}

std::string json_error_text(std::string_view text, std::string_view message, std::size_t offset) {
  const auto before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
  const std::size_t line_start = before.rfind('\n');
  const std::size_t column =
      line_start == before.npos ? before.size() : before.size() - line_start - 1;
  return fmt::format("{} at line {} column {}", message, line, column);
}

}  // namespace tarnwick
