// Differential check of the Lua reader against Lua 5.4's string library
// (Debian's liblua5.4, the library the Lua engine runs).
//
// Lua finds a fault in a pattern only when its matcher reaches the faulty
// item, so each pattern is run by string.gsub (which tries every position)
// over several texts, the pattern itself among them. A Lua error on any of
// them is a refusal, and ParsesCleanly must then be false: that direction
// is exact. Where the reader refuses and Lua said nothing, either Lua never
// reached the item (a faulty item is then tried again at the start of the
// pattern) or Lua reads it in a way the reader names as a fault (%z, %e:
// Lua takes the letter itself); those are counted by message.

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

const std::vector<std::string> kAtoms = {
    "a", "b", "x", ".", "%a", "%d", "%S", "%w", "%x", "%z", "%e", "%%", "%.", "%(", "%]",
    "%b()", "%bab", "%b", "%bx", "%f[%w]", "%f[^a]", "%f", "%fa", "%0", "%1", "%2", "()",
    "[a-z]", "[^%s]", "[]]", "[%]", "[a", "[%a-]", "^", "$", "-", "*", "+", "?", "%", "é",
};
const std::vector<std::string> kQuantifiers = {"*", "+", "?", "-"};

std::string Generate(std::mt19937& random, int depth) {
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
  std::string out;
  const int terms = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < terms; ++i) {
    if (depth < 3 && chance(0.25)) {
      out += "(" + Generate(random, depth + 1);
      if (chance(0.9)) out += ")";
    } else {
      out += kAtoms[random() % kAtoms.size()];
    }
    if (chance(0.3)) out += kQuantifiers[random() % kQuantifiers.size()];
  }
  return out;
}

constexpr char kChunk[] = R"(local text, pattern = ...
string.gsub(text, pattern, "%0")
for _ in string.gmatch(text, pattern) do end
string.find(text, pattern))";

class LuaState {
 public:
  LuaState() : state_(luaL_newstate()) { luaL_openlibs(state_); }
  ~LuaState() { lua_close(state_); }

  // True when Lua raises an error for `pattern` over `text`: gsub tries
  // every position, gmatch and find also hand back the captures (where an
  // unfinished one is found).
  bool Raises(const std::string& text, const std::string& pattern) {
    lua_settop(state_, 0);
    if (luaL_loadstring(state_, kChunk) != LUA_OK) return true;
    lua_pushlstring(state_, text.data(), text.size());
    lua_pushlstring(state_, pattern.data(), pattern.size());
    return lua_pcall(state_, 2, 0, 0) != LUA_OK;
  }

 private:
  lua_State* state_;
};

TEST(LuaDifferential, AgreesWithLuasStringLibrary) {
  std::vector<std::string> corpus = {
      "", "(a)*", "%1(a)", "(a%1)", "(a)%1", "%b()", "%bx", "%f[%w]", "%fa", "%f[a", "[]]", "[]",
      "[%]", "[a%]]", "a)", "(a", "((a)", "%", "a%", "%0", "%z", "()", "^*a$", "[^]a]", "%g+",
      "(((((((((((((((((((((((((((((((((a)))))))))))))))))))))))))))))))))",  // 33 captures
  };
  std::set<std::string> seen(corpus.begin(), corpus.end());
  std::mt19937 random(20261213);
  while (corpus.size() < 4000) {
    std::string pattern = Generate(random, 0);
    if (seen.insert(pattern).second) corpus.push_back(pattern);
  }
  LuaState lua;
  int agree = 0;
  std::vector<std::string> accepted_wrongly;
  int confirmed = 0;
  std::map<std::string, std::vector<std::string>> unreached;
  for (const std::string& pattern : corpus) {
    const std::vector<std::string> texts = {
        pattern, "", "aaaa", "a(b)c[d]%e ab ba x()", "xxé(ab)]a%b" + pattern + "ab"};
    bool raised = false;
    for (const std::string& text : texts) raised = raised || lua.Raises(text, pattern);
    const ParsedPattern parsed = ParsePattern(Flavor::kLua, Utf8ToUtf16(pattern), u"");
    const bool clean = TreeParsesCleanly(parsed.root);
    if (clean != raised) {
      ++agree;
      continue;
    }
    if (clean) {
      accepted_wrongly.push_back(pattern);
      continue;
    }
    // The reader's first error names why Lua stayed silent.
    std::string message = "?";
    std::uint32_t error_start = 0;
    std::vector<const PatternNode*> stack{&parsed.root};
    while (!stack.empty()) {
      const PatternNode* node = stack.back();
      stack.pop_back();
      if (node->type == NodeType::kError) {
        message = Utf16ToUtf8(node->text);
        error_start = node->start;
        break;
      }
      for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(&*it);
    }
    // A fault of the item itself (not of how it relates to the rest) shows
    // when Lua's matcher meets that item first.
    const bool item_fault = message.starts_with("missing") || message.starts_with("malformed");
    const std::u16string source = Utf8ToUtf16(pattern);
    const std::string from_error = pattern.substr(Utf16ToUtf8(source.substr(0, error_start)).size());
    if (item_fault && (lua.Raises("", from_error) || lua.Raises("x", from_error))) {
      ++confirmed;
      continue;
    }
    if (message.find("isn’t a class") != std::string::npos) message = "%{letter} isn’t a class Lua knows";
    if (message.find("invalid capture index %") == 0 && message.size() > 24) {
      message = "invalid capture index %n: there is no capture n closed before it";
    }
    unreached[message].push_back(pattern);
  }
  std::cout << "lua (" << LUA_RELEASE << "): " << corpus.size() << " patterns, agreement "
            << (100.0 * agree / static_cast<double>(corpus.size())) << "%, and "
            << confirmed << " more refusals confirmed by Lua when the faulty item comes first\n";
  for (const auto& [message, patterns] : unreached) {
    std::cout << "  refused by the reader, Lua silent on the texts (" << patterns.size()
              << "): " << message << ", as";
    for (std::size_t k = 0; k < patterns.size() && k < 4; ++k) std::cout << "  " << patterns[k];
    std::cout << "\n";
  }
  for (const std::string& pattern : accepted_wrongly) {
    std::cout << "  Lua refuses, the reader accepts: " << pattern << "\n";
  }
  EXPECT_TRUE(accepted_wrongly.empty());
}

}  // namespace
}  // namespace qx::tree
