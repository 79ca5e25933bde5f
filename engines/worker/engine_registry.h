// The engines a worker can run, and which flavors each one serves.
//
// An entry knows how to load its engine's adapter (link a library's state,
// start a helper process) and how to tell the engine's version without
// running a pattern. The worker loads an entry on the first request for one
// of its flavors and keeps the adapter for the rest of its life.

#ifndef QX_ENGINES_WORKER_ENGINE_REGISTRY_H_
#define QX_ENGINES_WORKER_ENGINE_REGISTRY_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::worker {

struct EngineEntry {
  // The engine's name in messages: "Couldn’t load the {name} engine (…)".
  std::string name;
  // The run flavors this engine serves (catalogue ids).
  std::vector<std::string> flavors;
  // Makes a ready adapter; a failure's message is shown to the user, and
  // the next request for the engine calls this again.
  std::function<Result<std::unique_ptr<adapters::EngineAdapter>>()> load;
  // The version that actually runs, as the engine reports it ("10.42").
  std::function<std::string()> version;
};

// Every engine built into quilvex-worker.
[[nodiscard]] std::vector<EngineEntry> BuiltInEngines();

// The Pomsky compiler: no engine (it runs nothing), but a helper the worker
// starts when a page asks it to compile.
struct PomskyEntry {
  std::string program;  // the helper's path
  std::function<std::string()> version;
};

[[nodiscard]] PomskyEntry BuiltInPomsky();

}  // namespace qx::worker

#endif  // QX_ENGINES_WORKER_ENGINE_REGISTRY_H_
