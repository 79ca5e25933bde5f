/*
 * Implements the convert subcommand, reading options the same way the code subcommand does. It
 * collects --from, --to, --flags, --replace and --escapes and checks both flavor ids. It then
 * sends one convertPattern request to the core and prints the answer's value as one line of JSON.
 * Status 2 marks usage mistakes, and 1 an answer that isn't JSON or isn't ok.
 */
#include "tools/qvx/convert_command.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis/core_api.h"
#include "base/json.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"

namespace qvx {

namespace {

constexpr char kUsage[] =
    "usage: qvx convert --from F --to G [--flags L] [--replace T] [--escapes] PATTERN\n";

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "qvx: %s\n", message.c_str());
  return status;
}

}  // namespace

int ConvertCommand(int argc, char** argv) {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::string flags;
  std::optional<std::string> replacement;
  bool escapes = false;
  std::vector<std::string> positional;
  // argv[1] is the subcommand name. After a bare --, every remaining argument is positional.
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      for (++i; i < argc; ++i) positional.push_back(argv[i]);
      break;
    }
    if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
      positional.push_back(arg);
      continue;
    }
    std::optional<std::string> value;
    if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    // --escapes with an '=' value isn't treated as the switch and ends up rejected as an unknown
    // option.
    if (arg == "--escapes" && !value) {
      escapes = true;
      continue;
    }
    if (arg != "--from" && arg != "--to" && arg != "--flags" && arg != "--replace") {
      return Fail(2, "unknown option " + arg + " for qvx convert\n" + kUsage);
    }
    if (!value) {
      if (i + 1 >= argc) return Fail(2, arg + " needs a value\n" + kUsage);
      value = argv[++i];
    }
    // The last occurrence of each option wins. The final else can only be --replace, since every
    // other name was rejected above.
    if (arg == "--from") from = *value;
    else if (arg == "--to") to = *value;
    else if (arg == "--flags") flags = *value;
    else replacement = *value;
  }
  if (!from || !to) return Fail(2, std::string("--from and --to are required\n") + kUsage);
  // from is checked before to, so when both are unknown the message names the --from value.
  for (const std::string* id : {&*from, &*to}) {
    if (!qx::catalogue::IsFlavorId(*id)) return Fail(2, "there’s no flavor “" + *id + "”");
  }
  // Exactly one pattern is allowed; a missing pattern is a usage error, not an empty conversion.
  if (positional.size() != 1) return Fail(2, std::string("qvx convert takes one pattern\n") + kUsage);

  qx::json::Value request = qx::json::Object();
  request.Set(u"fn", qx::json::Value(u"convertPattern"));
  request.Set(u"pattern", qx::json::Value(qx::Utf8ToUtf16(positional[0])));
  request.Set(u"flags", qx::json::Value(qx::Utf8ToUtf16(flags)));
  request.Set(u"from", qx::json::Value(qx::Utf8ToUtf16(*from)));
  request.Set(u"to", qx::json::Value(qx::Utf8ToUtf16(*to)));
  // The escapes setting reaches the core only alongside a replacement.
  if (replacement) {
    request.Set(u"replacement", qx::json::Value(qx::Utf8ToUtf16(*replacement)));
    request.Set(u"replacementEscapes", qx::json::Value(escapes));
  }
  qx::Result<qx::json::Value> answer = qx::json::Parse(qx::CallCore(qx::json::Serialize(request)));
  if (!answer.ok()) return Fail(1, "the core gave an answer that isn’t JSON");
  const qx::json::Value* ok = answer.value().Find(u"ok");
  if (ok == nullptr || !ok->is_bool() || !ok->as_bool()) {
    const qx::json::Value* error = answer.value().Find(u"error");
    return Fail(1, error != nullptr && error->is_string() ? qx::Utf16ToUtf8(error->as_string())
                                                          : "the core refused the request");
  }
  const qx::json::Value* value = answer.value().Find(u"value");
  // A missing value prints a default-constructed JSON value instead of failing.
  const std::string out = qx::json::SerializeUtf8(value != nullptr ? *value : qx::json::Value());
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace qvx
