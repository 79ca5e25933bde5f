// cxx_direct GRAMMAR FLAGS PATTERN TEXT FORMAT: libc++'s std::regex called
// the plain way, for tests. GRAMMAR is one of ECMAScript basic extended awk
// grep egrep; FLAGS holds i, m, w (std::wregex) or is "-". Prints each match
// of std::regex_iterator on a line: offsets of the match and of each group
// (-1 -1 for none; bytes, or characters with w), then " = " and the match's
// format(FORMAT).
#include <codecvt>
#include <iostream>
#include <locale>
#include <regex>
#include <string>

std::wstring_convert<std::codecvt_utf8<wchar_t>> convert;

std::string Utf8(const std::string& s) { return s; }
std::string Utf8(const std::wstring& s) { return convert.to_bytes(s); }

template <typename Char>
void Print(const std::basic_regex<Char>& re, const std::basic_string<Char>& text,
           const std::basic_string<Char>& format) {
  using Iterator = std::regex_iterator<typename std::basic_string<Char>::const_iterator>;
  for (Iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
    for (std::size_t g = 0; g < it->size(); ++g) {
      if (g) std::cout << ' ';
      if ((*it)[g].matched) std::cout << ((*it)[g].first - text.begin()) << ' ' << ((*it)[g].second - text.begin());
      else std::cout << "-1 -1";
    }
    std::cout << " = " << Utf8(it->format(format)) << '\n';
  }
}

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  const std::string grammar = argv[1], flags = argv[2];
  auto options = grammar == "basic" ? std::regex::basic : grammar == "extended" ? std::regex::extended
               : grammar == "awk" ? std::regex::awk : grammar == "grep" ? std::regex::grep
               : grammar == "egrep" ? std::regex::egrep : std::regex::ECMAScript;
  if (flags.find('i') != std::string::npos) options |= std::regex::icase;
  if (flags.find('m') != std::string::npos) options |= std::regex::multiline;
  try {
    if (flags.find('w') != std::string::npos) {
      Print(std::wregex(convert.from_bytes(argv[3]), options), convert.from_bytes(argv[4]),
            convert.from_bytes(argv[5]));
    } else {
      Print(std::regex(argv[3], options), std::string(argv[4]), std::string(argv[5]));
    }
  } catch (const std::regex_error& e) {
    std::cout << "error " << e.code() << '\n';
  }
}
