/*
 * Answers each request a worker receives: it parses the UTF-8 JSON, then treats it as an engines
 * query, a Pomsky compile or a run request, posting every answer through the caller's callback. A
 * run resolves its flavor in the catalogue and then the engine listing that flavor. It loads that
 * engine's adapter on first use, posting notices around the load, and runs against the cached
 * text. A request changes that text only when it carries one. The observer's hooks bracket every
 * run that gets past both lookups, load included, and failures become answers.
 */
#include "engines/worker/worker_session.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"
#include "engines/protocol/run_messages.h"

namespace qx::worker {
namespace {

using json::Value;

// The error text is converted from UTF-8 to UTF-16 for the JSON value; `id` is echoed as given,
// null when none was readable.
std::string Failure(const Value& id, std::string message) {
  return json::SerializeUtf8(Value(json::Object{
      {u"id", id}, {u"ok", Value(false)}, {u"error", Value(Utf8ToUtf16(message))}}));
}

// A missing or non-numeric id becomes null, so answers never echo an arbitrary value.
Value IdOf(const Value& message) {
  const Value* id = message.Find(u"id");
  return id != nullptr && id->is_number() ? *id : Value(nullptr);
}

}  // namespace

WorkerSession::WorkerSession(std::vector<EngineEntry> engines, std::optional<PomskyEntry> pomsky)
    : pomsky_entry_(std::move(pomsky)) {
  engines_.reserve(engines.size());
  // Each engine starts with no adapter; nothing loads until a request needs it.
  for (EngineEntry& entry : engines) engines_.push_back({std::move(entry), nullptr});
}

void WorkerSession::Handle(std::string_view message, const Post& post) {
  Result<Value> parsed = json::ParseUtf8(message);
  if (!parsed.ok()) {
    post(Failure(Value(nullptr), "The worker couldn’t read a request: " + parsed.error().message));
    return;
  }
  HandleValue(std::move(parsed).value(), post);
}

// Linear scan; the first engine listing the flavor wins, and null is reported by HandleValue as an
// engine not available yet.
WorkerSession::Engine* WorkerSession::EngineFor(std::string_view flavor_id) {
  for (Engine& engine : engines_) {
    const auto& flavors = engine.entry.flavors;
    if (std::find(flavors.begin(), flavors.end(), flavor_id) != flavors.end()) return &engine;
  }
  return nullptr;
}

json::Value WorkerSession::EnginesAnswer(double id) const {
  json::Array list;
  for (const Engine& engine : engines_) {
    json::Array flavors;
    for (const std::string& flavor : engine.entry.flavors) flavors.emplace_back(AsciiToUtf16(flavor));
    list.emplace_back(json::Object{{u"name", Value(Utf8ToUtf16(engine.entry.name))},
                                   {u"version", Value(Utf8ToUtf16(engine.entry.version()))},
                                   {u"flavors", Value(std::move(flavors))}});
  }
  // Pomsky's flavors come from the catalogue, not from an entry, and it is listed only when a
  // Pomsky entry was given.
  if (pomsky_entry_) {
    json::Array flavors;
    for (const catalogue::FlavorInfo& info : catalogue::Flavors()) {
      if (catalogue::IsPomskyFlavor(info.flavor)) flavors.emplace_back(AsciiToUtf16(info.id));
    }
    list.emplace_back(json::Object{{u"name", Value(u"Pomsky")},
                                   {u"version", Value(Utf8ToUtf16(pomsky_entry_->version()))},
                                   {u"flavors", Value(std::move(flavors))}});
  }
  return Value(json::Object{{u"id", Value(id)}, {u"engines", Value(std::move(list))}});
}

json::Value WorkerSession::PomskyAnswer(const Value& id, Value&& message) {
  const auto failed = [&id](std::string error) {
    return Value(json::Object{{u"id", id}, {u"pomsky", Value(nullptr)}, {u"error", Value(Utf8ToUtf16(error))}});
  };
  const Value* source = message.Find(u"pomsky");
  const Value* target = message.Find(u"target");
  // `source` is not null-checked: HandleValue calls this only when the message has a pomsky key.
  if (!source->is_string() || target == nullptr || !target->is_string()) {
    return failed("A Pomsky request needs the expression and a target.");
  }
  if (!pomsky_) {
    // Made once and kept for later requests; without an entry it is given /nonexistent as its
    // program.
    pomsky_ = std::make_unique<adapters::pomsky::Compiler>(pomsky_entry_ ? pomsky_entry_->program
                                                                          : std::string("/nonexistent"));
  }
  Result<adapters::pomsky::Compiled> compiled =
      pomsky_->Compile(source->as_string(), Utf16ToUtf8(target->as_string()));
  if (!compiled.ok()) return failed(compiled.error().message);
  return Value(json::Object{{u"id", id}, {u"pomsky", adapters::pomsky::ToJson(compiled.value())}});
}

void WorkerSession::HandleValue(Value&& message, const Post& post) {
  // Checked first, so a message with both engines and pomsky is an engines query; false works like
  // true, and a missing id is answered as 0.
  if (const Value* engines = message.Find(u"engines"); engines != nullptr && engines->is_bool()) {
    const Value id = IdOf(message);
    post(json::SerializeUtf8(EnginesAnswer(id.is_number() ? id.as_number() : 0)));
    return;
  }
  const Value id = IdOf(message);
  // Any value under pomsky, even null, routes the message to the compiler.
  if (message.Find(u"pomsky") != nullptr) {
    post(json::SerializeUtf8(PomskyAnswer(id, std::move(message))));
    return;
  }
  Result<protocol::RunRequest> read = protocol::ReadRunRequest(std::move(message));
  if (!read.ok()) {
    post(Failure(id, read.error().message));
    return;
  }
  protocol::RunRequest& request = read.value();
  // The cache is replaced before the flavor is checked, so even a request with an unknown flavor
  // updates it.
  if (request.text) text_ = std::move(*request.text);

  const std::string flavor_id = Utf16ToUtf8(request.flavor);
  const std::optional<catalogue::Flavor> flavor = catalogue::FlavorFromId(flavor_id);
  if (!flavor) {
    post(protocol::RunResultUtf8(request.id, Error{"There’s no flavor “" + flavor_id + "”."}));
    return;
  }
  Engine* engine = EngineFor(flavor_id);
  if (engine == nullptr) {
    post(protocol::RunResultUtf8(
        request.id, Error{"The " + catalogue::Info(*flavor).label + " engine isn’t available yet."}));
    return;
  }
  // Loading counts as the run: starting a runtime can take memory too.
  if (observer_.started) observer_.started(request.id, catalogue::Info(*flavor).label);
  // Ended's destructor calls ended on every return below, after that path's last post, including a
  // failed load.
  struct Ended {
    const RunObserver& observer;
    ~Ended() {
      if (observer.ended) observer.ended();
    }
  } ended{observer_};
  // A null adapter means not loaded; the notices are posted only around a load, and a loaded
  // adapter stays for later requests.
  if (engine->adapter == nullptr) {
    post(json::SerializeUtf8(protocol::LoadingNotice(request.id, request.flavor)));
    Result<std::unique_ptr<adapters::EngineAdapter>> loaded = engine->entry.load();
    // A failed load is not remembered: the next request tries again.
    if (!loaded.ok()) {
      post(protocol::RunResultUtf8(request.id, loaded.error()));
      return;
    }
    engine->adapter = std::move(loaded).value();
    post(json::SerializeUtf8(protocol::LoadedNotice(request.id)));
  }

  adapters::RunInput input;
  input.source = request.source;
  input.flags = request.flags;
  std::u16string dialect;
  // dialect stays empty when the flavor's catalogue info has no engine record.
  if (const std::optional<catalogue::EngineRecord>& family = catalogue::Info(*flavor).engine) {
    dialect = Utf8ToUtf16(family->dialect);
  }
  input.dialect = dialect;
  input.text = text_;
  if (request.replacement) input.replacement = *request.replacement;
  input.replacement_escapes = request.replacement_escapes;
  if (request.tests) input.tests = std::span<const std::u16string>(*request.tests);
  // At most protocol::kMaxMatches matches are asked for; packed picks the layout of the matches in
  // the answer.
  post(protocol::RunResultUtf8(request.id, engine->adapter->Run(input, protocol::kMaxMatches),
                               request.packed ? protocol::MatchLayout::kPacked : protocol::MatchLayout::kObjects));
}

}  // namespace qx::worker
