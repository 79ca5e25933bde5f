// quilvex-cxx: the C++ engine's helper. libc++'s std::regex, built with clang
// and libc++ linked in statically, so the program needs no libc++ installed
// and never meets libstdc++.
//
// Requests come on standard input and answers go to standard output, each a
// frame: a 4-byte little-endian length, then the payload. The first frame,
// unasked, says the helper is ready and holds libc++'s version. Payloads are
// little-endian integers and strings (a uint32 byte length, then UTF-8):
//
//   'C' u8 grammar (0 ECMAScript, 1 basic, 2 extended, 3 awk, 4 grep,
//       5 egrep), u8 icase, u8 multiline, u8 wide, str pattern
//       -> i32 groups, or i32 -1, i32 std::regex error code, str what()
//   'F' str text, i32 limit (negative: all), u8 replace, str format,
//       u64 most bytes of replaced text
//       -> i32 count, then per match (groups + 1) pairs of i32 start, end
//          (bytes, or code points when wide; -1 for a group that took no
//          part), then per match str expansion (with replace);
//          or i32 -2 when the replaced text would be too long;
//          or i32 -3, i32 error code, str what() when std::regex gave up
//
// Matches are those of std::regex_iterator; a replacement is each match's
// format() with the default (ECMAScript) rules. Deep recursion in libc++ can
// overflow the stack: the helper then dies, and the worker starts another.
//
// `quilvex-cxx --version` prints libc++'s version.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool ReadAll(int fd, char* at, std::size_t length) {
  while (length > 0) {
    const ssize_t got = ::read(fd, at, length);
    if (got <= 0) return false;
    at += got;
    length -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const char* at, std::size_t length) {
  while (length > 0) {
    const ssize_t put = ::write(fd, at, length);
    if (put <= 0) return false;
    at += put;
    length -= static_cast<std::size_t>(put);
  }
  return true;
}

class Out {
 public:
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void Str(std::string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    bytes_.append(s);
  }
  void Raw(std::string_view s) { bytes_.append(s); }
  const std::string& bytes() const { return bytes_; }
  bool Send() const {
    char header[4];
    for (int i = 0; i < 4; ++i) header[i] = static_cast<char>((bytes_.size() >> (8 * i)) & 0xFF);
    return WriteAll(STDOUT_FILENO, header, 4) && WriteAll(STDOUT_FILENO, bytes_.data(), bytes_.size());
  }

 private:
  std::string bytes_;
};

class In {
 public:
  explicit In(std::string_view bytes) : rest_(bytes) {}
  std::uint8_t U8() {
    const std::string_view b = Take(1);
    return b.empty() ? 0 : static_cast<std::uint8_t>(b[0]);
  }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Little(4)); }
  std::uint64_t U64() { return Little(8); }
  std::string_view Str() { return Take(U32()); }
  bool failed() const { return failed_; }

 private:
  std::uint64_t Little(std::size_t n) {
    const std::string_view b = Take(n);
    std::uint64_t v = 0;
    for (std::size_t i = b.size(); i > 0; --i) v = v << 8 | static_cast<unsigned char>(b[i - 1]);
    return v;
  }
  std::string_view Take(std::size_t n) {
    if (failed_ || n > rest_.size()) {
      failed_ = true;
      return {};
    }
    const std::string_view out = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return out;
  }
  std::string_view rest_;
  bool failed_ = false;
};

// UTF-8 to code points for std::wregex; an ill-formed byte becomes U+FFFD.
std::wstring Widen(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > utf8.size()) {
      out += static_cast<wchar_t>(0xFFFD);
      ++i;
      continue;
    }
    std::uint32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += static_cast<wchar_t>(cp);
    i += n;
  }
  return out;
}

std::string Narrow(std::wstring_view wide) {
  std::string out;
  for (wchar_t w : wide) {
    const auto cp = static_cast<std::uint32_t>(w);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::optional<std::regex> narrow_pattern;
std::optional<std::wregex> wide_pattern;

constexpr std::regex_constants::syntax_option_type kGrammars[] = {
    std::regex_constants::ECMAScript, std::regex_constants::basic, std::regex_constants::extended,
    std::regex_constants::awk,        std::regex_constants::grep,  std::regex_constants::egrep,
};

void Compile(In& in, Out& out) {
  const std::uint8_t grammar = in.U8(), icase = in.U8(), multiline = in.U8(), wide = in.U8();
  const std::string_view source = in.Str();
  narrow_pattern.reset();
  wide_pattern.reset();
  if (in.failed() || grammar >= std::size(kGrammars)) {
    out.I32(-1), out.I32(0), out.Str("the request was cut short");
    return;
  }
  auto flags = kGrammars[grammar];
  if (icase) flags |= std::regex_constants::icase;
  if (multiline && grammar == 0) flags |= std::regex_constants::multiline;
  try {
    if (wide) {
      wide_pattern.emplace(Widen(source), flags);
      out.I32(static_cast<std::int32_t>(wide_pattern->mark_count()));
    } else {
      narrow_pattern.emplace(std::string(source), flags);
      out.I32(static_cast<std::int32_t>(narrow_pattern->mark_count()));
    }
  } catch (const std::regex_error& e) {
    out.I32(-1), out.I32(static_cast<std::int32_t>(e.code())), out.Str(e.what());
  } catch (const std::exception& e) {
    out.I32(-1), out.I32(0), out.Str(e.what());
  }
}

template <typename Char>
void Walk(const std::basic_regex<Char>& pattern, const std::basic_string<Char>& text, std::int32_t limit,
          const std::optional<std::basic_string<Char>>& format, std::uint64_t most_bytes, Out& out) {
  using Iterator = std::regex_iterator<typename std::basic_string<Char>::const_iterator>;
  Out spans;
  std::vector<std::string> expansions;
  std::uint64_t replaced_bytes = 0;
  if constexpr (sizeof(Char) == 1) {
    replaced_bytes = text.size();
  } else {
    if (format) replaced_bytes = Narrow(text).size();
  }
  std::int32_t count = 0;
  try {
    for (Iterator it(text.begin(), text.end(), pattern), end; it != end && (limit < 0 || count < limit); ++it) {
      const auto& match = *it;
      for (std::size_t g = 0; g < match.size(); ++g) {
        if (match[g].matched) {
          spans.I32(static_cast<std::int32_t>(match[g].first - text.begin()));
          spans.I32(static_cast<std::int32_t>(match[g].second - text.begin()));
        } else {
          spans.I32(-1), spans.I32(-1);
        }
      }
      if (format) {
        const std::basic_string<Char> expanded = match.format(*format);
        std::string utf8;
        std::uint64_t matched_bytes;
        if constexpr (sizeof(Char) == 1) {
          utf8 = expanded;
          matched_bytes = static_cast<std::uint64_t>(match.length(0));
        } else {
          utf8 = Narrow(expanded);
          matched_bytes = Narrow(match.str(0)).size();
        }
        replaced_bytes += utf8.size();
        replaced_bytes -= matched_bytes;
        if (replaced_bytes > most_bytes) {
          out.I32(-2);
          return;
        }
        expansions.push_back(std::move(utf8));
      }
      ++count;
    }
  } catch (const std::regex_error& e) {
    out.I32(-3), out.I32(static_cast<std::int32_t>(e.code())), out.Str(e.what());
    return;
  }
  out.I32(count);
  out.Raw(spans.bytes());
  for (const std::string& e : expansions) out.Str(e);
}

void Find(In& in, Out& out) {
  const std::string_view text = in.Str();
  const auto limit = static_cast<std::int32_t>(in.U32());
  const bool replace = in.U8() != 0;
  const std::string_view format = in.Str();
  const std::uint64_t most_bytes = in.U64();
  if (in.failed() || (!narrow_pattern && !wide_pattern)) {
    out.I32(-3), out.I32(0), out.Str("no pattern is compiled");
    return;
  }
  if (wide_pattern) {
    std::optional<std::wstring> wide_format;
    if (replace) wide_format = Widen(format);
    Walk(*wide_pattern, Widen(text), limit, wide_format, most_bytes, out);
  } else {
    std::optional<std::string> narrow_format;
    if (replace) narrow_format = std::string(format);
    Walk(*narrow_pattern, std::string(text), limit, narrow_format, most_bytes, out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%d\n", _LIBCPP_VERSION / 1000);
    return 0;
  }
  Out ready;
  ready.Raw(std::to_string(_LIBCPP_VERSION / 1000));
  if (!ready.Send()) return 1;
  for (;;) {
    char header[4];
    if (!ReadAll(STDIN_FILENO, header, 4)) return 0;
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(header[i]);
    std::string payload(length, '\0');
    if (!ReadAll(STDIN_FILENO, payload.data(), length)) return 1;
    In in(std::string_view(payload).substr(length > 0 ? 1 : 0));
    Out out;
    switch (length > 0 ? payload[0] : 0) {
      case 'C': Compile(in, out); break;
      case 'F': Find(in, out); break;
      default: out.I32(-3), out.I32(0), out.Str("unknown request"); break;
    }
    if (!out.Send()) return 1;
  }
}
