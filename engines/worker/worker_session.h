// What one quilvex-worker does with each message it receives.
//
// A session holds the worker's state: the text cache (the text of the latest
// request that carried one) and, per engine, its adapter once loaded. It
// handles one message at a time, in arrival order, and posts every answer
// through a callback, the final one last:
//
//   RunRequest {id, flavor, source, flags, text?, replacement?,
//               replacementEscapes?, tests?}
//     → {id, loading: flavor}, {id, loaded: true}   only when the flavor's
//                                                  engine is not loaded yet
//     → RunResult {id, ok: true, matches, truncated, elapsed, replaced?, tests?}
//                 or {id, ok: false, error}
//   {id, engines: true}
//     → {id, engines: [{name, version, flavors: [ids]}]}   every engine this
//        worker can run, with the version that actually runs; nothing loads
//        (Pomsky, which runs nothing, is listed with the Pomsky flavors)
//   {id, pomsky: source, target: run flavor id}
//     → {id, pomsky: {regex (or null), diagnostics: [{error, message, help
//        (or null), start, end}]}}   the expression compiled for the target,
//        spans in UTF-16 units of the source
//     → {id, pomsky: null, error}    an unknown target, or a compiler that
//        can't be started
//
// A message that cannot be read is answered {id, ok: false, error} with the
// message's id when it has a numeric one, else null.

#ifndef QX_ENGINES_WORKER_WORKER_SESSION_H_
#define QX_ENGINES_WORKER_WORKER_SESSION_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "engines/adapters/engine_adapter.h"
#include "engines/adapters/pomsky/pomsky_compiler.h"
#include "engines/worker/engine_registry.h"

namespace qx::worker {

class WorkerSession {
 public:
  // Receives each answer as UTF-8 JSON, ready to be framed.
  using Post = std::function<void(std::string_view message)>;

  // `pomsky` says where the Pomsky compiler's helper is and which version it
  // runs; without one, Pomsky requests fail as a compiler that can't load.
  explicit WorkerSession(std::vector<EngineEntry> engines, std::optional<PomskyEntry> pomsky = std::nullopt);

  // Handles one message (UTF-8 JSON, as it came off the pipe). Never fails
  // as a call: every failure is an answer.
  void Handle(std::string_view message, const Post& post);

  // The same, for a message already parsed.
  void HandleValue(json::Value&& message, const Post& post);

  // Told when a run starts, before its engine may load, with the run's id and
  // the engine's label, and when the run has been answered.
  struct RunObserver {
    std::function<void(double id, const std::string& label)> started;
    std::function<void()> ended;
  };
  void SetRunObserver(RunObserver observer) { observer_ = std::move(observer); }

 private:
  struct Engine {
    EngineEntry entry;
    std::unique_ptr<adapters::EngineAdapter> adapter;  // null until loaded
  };

  Engine* EngineFor(std::string_view flavor_id);
  json::Value EnginesAnswer(double id) const;
  json::Value PomskyAnswer(const json::Value& id, json::Value&& message);

  std::vector<Engine> engines_;
  std::optional<PomskyEntry> pomsky_entry_;
  std::unique_ptr<adapters::pomsky::Compiler> pomsky_;  // made on first use
  std::u16string text_;
  RunObserver observer_;
};

}  // namespace qx::worker

#endif  // QX_ENGINES_WORKER_WORKER_SESSION_H_
