// The WebAssembly face of the core: four exports that ui/core/core.ts calls.
// The page writes a request's UTF-16 units into a buffer from qx_alloc, calls
// qx_call, and reads qx_result_length() units at the returned address.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "analysis/core_api.h"

namespace {

// The last answer; its units stay valid until the next qx_call.
std::u16string& LastAnswer() {
  static std::u16string answer;
  return answer;
}

}  // namespace

extern "C" {

// A buffer for `units` UTF-16 code units, or 0 when memory is exhausted. The
// caller frees it with qx_free.
__attribute__((export_name("qx_alloc"))) char16_t* qx_alloc(std::uint32_t units) {
  // malloc(0) may return null; ask for at least one unit.
  const std::size_t bytes = (units == 0 ? 1 : std::size_t{units}) * sizeof(char16_t);
  return static_cast<char16_t*>(std::malloc(bytes));
}

__attribute__((export_name("qx_free"))) void qx_free(char16_t* pointer) { std::free(pointer); }

// Answers the request of `units` code units at `request`; returns the
// address of the answer's units, owned by the core until the next call.
__attribute__((export_name("qx_call"))) const char16_t* qx_call(const char16_t* request,
                                                                std::uint32_t units) {
  LastAnswer() = qx::CallCore(std::u16string_view(request, units));
  return LastAnswer().data();
}

__attribute__((export_name("qx_result_length"))) std::uint32_t qx_result_length() {
  return static_cast<std::uint32_t>(LastAnswer().size());
}

}  // extern "C"
