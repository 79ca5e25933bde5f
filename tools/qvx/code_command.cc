/*
 * Implements the code subcommand. It reads the options, checks the flavor, language and kind, and
 * builds one generateCode request for the core. It then prints either the whole answer value as
 * JSON or the generated code, with any notes on standard error. Usage mistakes return 2, and an
 * answer that isn't JSON or isn't ok returns 1, each with a message on standard error.
 */
#include "tools/qvx/code_command.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis/code/languages.h"
#include "analysis/core_api.h"
#include "base/json.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"

namespace qvx {

namespace {

// Appended to most usage-error messages so the user sees the accepted form.
constexpr char kUsage[] =
    "usage: qvx code --lang L --kind test|findall|replace|tests --flavor F [--flags L] [--replace T] [--escapes]\n"
    "                [--should-match S]... [--should-not-match S]... [--json] PATTERN\n";

// Writes "qvx: message" to standard error and returns the status, so callers can return its result
// directly.
int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "qvx: %s\n", message.c_str());
  return status;
}

// Converts each UTF-8 string to a UTF-16 JSON string; an empty list still yields an empty array,
// so the request always carries both lists.
qx::json::Value Strings(const std::vector<std::string>& list) {
  qx::json::Array out;
  for (const std::string& s : list) out.push_back(qx::json::Value(qx::Utf8ToUtf16(s)));
  return qx::json::Value(std::move(out));
}

}  // namespace

int CodeCommand(int argc, char** argv) {
  std::optional<std::string> language;
  std::optional<std::string> kind;
  std::optional<std::string> flavor;
  std::string flags;
  std::optional<std::string> replacement;
  bool escapes = false;
  bool as_json = false;
  std::vector<std::string> should_match;
  std::vector<std::string> should_not_match;
  std::vector<std::string> positional;
  // Starts at 2 because argv[1] is the subcommand name. Everything after a bare -- is positional,
  // which lets a pattern beginning with -- be passed.
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      for (++i; i < argc; ++i) positional.push_back(argv[i]);
      break;
    }
    // Anything not starting with -- is positional, so a pattern such as -x or a lone - is taken as
    // PATTERN.
    if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
      positional.push_back(arg);
      continue;
    }
    std::optional<std::string> value;
    // "--name=value" splits at the first '=', so --flags=a=b gives the value "a=b", and "--flags="
    // gives an empty value rather than consuming the next argument.
    if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    // The two switches take no value: --json=1 skips this branch and is then rejected as unknown,
    // because --json isn't among the valued names.
    if ((arg == "--escapes" || arg == "--json") && !value) {
      (arg == "--json" ? as_json : escapes) = true;
      continue;
    }
    if (arg != "--lang" && arg != "--kind" && arg != "--flavor" && arg != "--flags" && arg != "--replace" &&
        arg != "--should-match" && arg != "--should-not-match") {
      return Fail(2, "unknown option " + arg + " for qvx code\n" + kUsage);
    }
    // Without '=', the next argument is taken as the value even when it starts with --.
    if (!value) {
      if (i + 1 >= argc) return Fail(2, arg + " needs a value\n" + kUsage);
      value = argv[++i];
    }
    // A repeated single-valued option keeps its last value, while --should-match and
    // --should-not-match accumulate.
    if (arg == "--lang") language = *value;
    else if (arg == "--kind") kind = *value;
    else if (arg == "--flavor") flavor = *value;
    else if (arg == "--flags") flags = *value;
    else if (arg == "--replace") replacement = *value;
    else if (arg == "--should-match") should_match.push_back(*value);
    else should_not_match.push_back(*value);
  }
  if (!language || !kind || !flavor) return Fail(2, std::string("--lang, --kind and --flavor are required\n") + kUsage);
  if (!qx::catalogue::IsFlavorId(*flavor)) return Fail(2, "there’s no flavor “" + *flavor + "”");
  if (qx::code::FindLanguage(*language) == nullptr) {
    std::string known;
    for (const qx::code::CodeLanguage& l : qx::code::Languages()) known += (known.empty() ? "" : ", ") + std::string(l.id);
    return Fail(2, "there’s no language “" + *language + "”; the languages are " + known);
  }
  // findall is the command line's name for the core's find operation; "--kind find" is also
  // accepted, since it passes through unchanged.
  std::string operation = *kind == "findall" ? "find" : *kind;
  if (operation != "test" && operation != "find" && operation != "replace" && operation != "tests") {
    return Fail(2, "--kind is one of test, findall, replace, tests\n" + std::string(kUsage));
  }
  // Exactly one positional argument, the pattern, is allowed; zero or several are usage errors.
  if (positional.size() != 1) return Fail(2, std::string("qvx code takes one pattern\n") + kUsage);

  qx::json::Value request = qx::json::Object();
  request.Set(u"fn", qx::json::Value(u"generateCode"));
  request.Set(u"flavor", qx::json::Value(qx::Utf8ToUtf16(*flavor)));
  request.Set(u"pattern", qx::json::Value(qx::Utf8ToUtf16(positional[0])));
  request.Set(u"flags", qx::json::Value(qx::Utf8ToUtf16(flags)));
  request.Set(u"language", qx::json::Value(qx::Utf8ToUtf16(*language)));
  request.Set(u"operation", qx::json::Value(qx::Utf8ToUtf16(operation)));
  // replacementEscapes is sent only together with a replacement, so --escapes without --replace
  // has no effect on the request.
  if (replacement) {
    request.Set(u"replacement", qx::json::Value(qx::Utf8ToUtf16(*replacement)));
    request.Set(u"replacementEscapes", qx::json::Value(escapes));
  }
  request.Set(u"shouldMatch", Strings(should_match));
  request.Set(u"shouldNotMatch", Strings(should_not_match));
  // CallCore takes and returns serialized JSON text. The answer counts as success only when it
  // parses and carries a boolean ok that is true.
  qx::Result<qx::json::Value> answer = qx::json::Parse(qx::CallCore(qx::json::Serialize(request)));
  if (!answer.ok()) return Fail(1, "the core gave an answer that isn’t JSON");
  const qx::json::Value* ok = answer.value().Find(u"ok");
  if (ok == nullptr || !ok->is_bool() || !ok->as_bool()) {
    const qx::json::Value* error = answer.value().Find(u"error");
    return Fail(1, error != nullptr && error->is_string() ? qx::Utf16ToUtf8(error->as_string())
                                                          : "the core refused the request");
  }
  const qx::json::Value& value = *answer.value().Find(u"value");
  // With --json, the value is printed as one line and notes are not written separately to standard
  // error.
  if (as_json) {
    const std::string out = qx::json::SerializeUtf8(value);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
  }
  // Notes go to standard error so that standard output holds only the code.
  if (const qx::json::Value* notes = value.Find(u"notes"); notes != nullptr && notes->is_array()) {
    for (const qx::json::Value& note : notes->as_array()) {
      std::fprintf(stderr, "note: %s\n", qx::Utf16ToUtf8(note.as_string()).c_str());
    }
  }
  const qx::json::Value* code = value.Find(u"code");
  // The code itself may hold any character the pattern did, NUL included.
  const std::string text = code != nullptr && code->is_string() ? qx::Utf16ToUtf8(code->as_string()) : "";
  // fwrite with the explicit size writes the whole string; an absent or non-string code prints
  // just the line feed.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace qvx
