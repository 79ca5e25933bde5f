// bridge_std_regex_probe: for the std::regex bridge's engine test, finds the
// first match of each pattern with libc++'s std::wregex. Standard input holds
// records: a grammar letter (E ECMAScript, b basic, x extended, a awk, g
// grep, e egrep), '1' or '0' for icase, the pattern in UTF-8, a NUL, the
// text in UTF-8, a NUL. For each record one line goes out: the first match's
// start and end in code points, "-1 -1" for none, or "error".
#include <codecvt>
#include <iostream>
#include <iterator>
#include <locale>
#include <regex>
#include <string>

int main() {
  std::wstring_convert<std::codecvt_utf8<wchar_t>> convert;
  const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  while (at + 2 <= input.size()) {
    const char grammar = input[at];
    const bool icase = input[at + 1] == '1';
    const std::size_t pattern_end = input.find('\0', at + 2);
    if (pattern_end == std::string::npos) break;
    const std::size_t text_end = input.find('\0', pattern_end + 1);
    if (text_end == std::string::npos) break;
    const std::string pattern = input.substr(at + 2, pattern_end - at - 2);
    const std::string text = input.substr(pattern_end + 1, text_end - pattern_end - 1);
    at = text_end + 1;
    auto options = grammar == 'b' ? std::regex::basic : grammar == 'x' ? std::regex::extended
                 : grammar == 'a' ? std::regex::awk : grammar == 'g' ? std::regex::grep
                 : grammar == 'e' ? std::regex::egrep : std::regex::ECMAScript;
    if (icase) options |= std::regex::icase;
    try {
      const std::wregex re(convert.from_bytes(pattern), options);
      const std::wstring subject = convert.from_bytes(text);
      std::wsmatch match;
      if (std::regex_search(subject, match, re)) {
        std::cout << match.position(0) << ' ' << match.position(0) + match.length(0) << '\n';
      } else {
        std::cout << "-1 -1\n";
      }
    } catch (const std::regex_error&) {
      std::cout << "error\n";
    }
  }
}
