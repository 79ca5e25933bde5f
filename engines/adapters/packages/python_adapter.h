// The `python` flavor: CPython's re module, in the interpreter of the system.
//
// The engine package is a Python program (engines/python/quilvex_re.py in the
// engines folder) that keeps the dt_compile/dt_find contract; the adapter
// runs it under /usr/bin/python3 and drives it through RunCompiledEngine.
// Python reads its own template escapes (\n, \1, \g<name>), so the shared
// escape decoding never runs first. Offsets come back in code points.

#ifndef QX_ENGINES_ADAPTERS_PACKAGES_PYTHON_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_PACKAGES_PYTHON_ADAPTER_H_

#include <memory>
#include <string>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::python {

// The interpreter that runs the package.
inline constexpr const char* kInterpreter = "/usr/bin/python3";

// Starts the interpreter on the package in `engines_folder` and waits until
// it is ready. Fails with "Couldn’t load the Python engine ({status})".
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadPythonAdapter(
    const std::string& engines_folder);

// The interpreter's version as titles write it ("3.11"), asked of it once and
// remembered; empty when it can't be run.
[[nodiscard]] std::string PythonVersion();

}  // namespace qx::adapters::python

#endif  // QX_ENGINES_ADAPTERS_PACKAGES_PYTHON_ADAPTER_H_
