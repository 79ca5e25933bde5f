// std_regex_probe: for the reader's differential test, tells whether libc++'s
// std::regex compiles each pattern. Standard input holds records, each a
// grammar letter (E ECMAScript, b basic, x extended, a awk, g grep, e egrep),
// the pattern in UTF-8, and a NUL. For each record one line goes out: "1"
// when std::wregex compiles the pattern (as code points), else "0 " and the
// error code.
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
  while (at < input.size()) {
    const std::size_t end = input.find('\0', at);
    if (end == std::string::npos) break;
    const char grammar = input[at];
    const std::string pattern = input.substr(at + 1, end - at - 1);
    at = end + 1;
    auto options = grammar == 'b' ? std::regex::basic : grammar == 'x' ? std::regex::extended
                 : grammar == 'a' ? std::regex::awk : grammar == 'g' ? std::regex::grep
                 : grammar == 'e' ? std::regex::egrep : std::regex::ECMAScript;
    try {
      std::wregex re(convert.from_bytes(pattern), options);
      std::cout << "1\n";
    } catch (const std::regex_error& e) {
      std::cout << "0 " << e.code() << '\n';
    }
  }
}
