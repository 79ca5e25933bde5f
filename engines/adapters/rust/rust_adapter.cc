/*
 * Shapes the regex crate's compile errors for users and loads the Rust helper engine.
 * CompileMessage keeps the text after the last "error: " line, or the whole message when there is
 * none. It trims the result and upper-cases its first letter.
 */
#include "engines/adapters/rust/rust_adapter.h"

#include <vector>

#include "engines/adapters/helper/helper_engine.h"

namespace qx::adapters::rust {
namespace {

// Trims only space, tab, line feed and carriage return.
std::string_view Trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string CompileMessage(std::string_view crate_message) {
  constexpr std::string_view kLead = "error: ";
  // The last such line: the lines above it draw the pattern, which may itself
  // hold "error: ".
  std::string_view found;
  bool has_line = false;
  // Using <= also visits a last line with no newline and an empty message. Setting at to end + 1
  // then moves past the end and stops the loop.
  for (std::size_t at = 0; at <= crate_message.size();) {
    std::size_t end = crate_message.find('\n', at);
    if (end == std::string_view::npos) end = crate_message.size();
    const std::string_view line = crate_message.substr(at, end - at);
    // Later lines overwrite earlier ones, so the last match wins.
    if (line.starts_with(kLead)) {
      found = line.substr(kLead.size());
      has_line = true;
    }
    at = end + 1;
  }
  // "parse error:\n  (a\n  ^\nerror: unclosed group" gives "Unclosed group". A one-line message is
  // only trimmed and capitalized.
  return UpperFirst(std::string(Trim(has_line ? found : crate_message)));
}

Result<std::unique_ptr<EngineAdapter>> LoadRustAdapter(const std::string& program) {
  return LoadHelperEngine(std::make_unique<PackageProcess>("Rust", std::vector<std::string>{program}), &CompileMessage);
}

}  // namespace qx::adapters::rust
