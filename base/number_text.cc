#include "base/number_text.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <version>

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define QX_FLOATING_CHARCONV 1
#else
#define QX_FLOATING_CHARCONV 0
#endif

namespace qx {
namespace {

// Integers up to 15 digits are exact in a double and need no rounding, so the
// most common numbers (offsets, counts) skip the general conversion.
bool ParseSmallInteger(std::string_view text, double* out) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t first = negative ? 1 : 0;
  if (text.size() == first || text.size() - first > 15) return false;
  std::int64_t value = 0;
  for (std::size_t i = first; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  *out = negative ? -static_cast<double>(value) : static_cast<double>(value);
  return true;
}

#if QX_FLOATING_CHARCONV
// The decimal exponent of the leading significant digit of a JSON number that
// has a nonzero digit: 2 for "123", -3 for "0.00123", 1 for "1e1". Only its
// sign is used, to tell an overflow from an underflow.
long OrderOfMagnitude(std::string_view text) {
  std::size_t i = text[0] == '-' ? 1 : 0;
  long order = -1;
  bool significant = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    significant = significant || text[i] != '0';
    if (significant) ++order;
  }
  if (!significant && i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] == '0'; ++i) --order;
  }
  while (i < text.size() && text[i] != 'e' && text[i] != 'E') ++i;
  if (i < text.size()) {
    ++i;
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    long exponent = 0;
    for (; i < text.size(); ++i) {
      if (exponent < 100000000) exponent = exponent * 10 + (text[i] - '0');
    }
    order += negative ? -exponent : exponent;
  }
  return order;
}
#endif

}  // namespace

double ParseJsonNumber(std::string_view text) {
  double value = 0;
  if (ParseSmallInteger(text, &value)) return value;
#if QX_FLOATING_CHARCONV
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  assert(end == text.data() + text.size() && "ParseJsonNumber of a non-number");
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // from_chars leaves the value untouched here; JSON.parse gives the limit
    // the text tends to: ±infinity when large, ±0 when tiny.
    value = OrderOfMagnitude(text) < 0 ? 0.0 : HUGE_VAL;
    if (text[0] == '-') value = -value;
  }
  return value;
#else
  // Numbers are short; one that is not is copied for its terminator.
  char buffer[64];
  if (text.size() < sizeof buffer) {
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    return std::strtod(buffer, nullptr);
  }
  return std::strtod(std::string(text).c_str(), nullptr);
#endif
}

void AppendJsonNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == std::trunc(value) && std::fabs(value) < 9e18) {
    // Whole numbers print as JavaScript prints them: all digits, no point.
    std::uint64_t magnitude = static_cast<std::uint64_t>(std::fabs(value));
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0) out.push_back('-');
    while (n > 0) out.push_back(digits[--n]);
    return;
  }
  char buffer[64];
#if QX_FLOATING_CHARCONV
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
#else
  for (int precision = 15;; ++precision) {
    const int length = std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (precision == 17 || std::strtod(buffer, nullptr) == value) {
      out.append(buffer, static_cast<std::size_t>(length));
      return;
    }
  }
#endif
}

}  // namespace qx
