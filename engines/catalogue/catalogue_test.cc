/*
 * Checks the catalogue's rules through its public helpers. The table must have 32 entries, each at
 * its own enum's index with a unique id, and every flag table must start with g and never repeat a
 * letter. Engine families and Pomsky entries must derive from their records and targets as the
 * source builds them. The tests also pin down how selections, ids, predicates, check names and
 * title versions resolve, and they test WebEngineName against sample user agent strings. Every
 * test only reads the static table, so the tests do not depend on each other's order.
 */
#include "engines/catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "engines/catalogue/web_engine.h"

namespace qx::catalogue {
namespace {

// Maps flavors to their ids so that comparisons and failure messages show readable names instead
// of enum numbers.
std::vector<std::string> Ids(const std::vector<Flavor>& flavors) {
  std::vector<std::string> ids;
  for (Flavor f : flavors) ids.push_back(Info(f).id);
  return ids;
}

// The index check ties each entry to its enum value, which Info's direct lookup depends on. The id
// set catches duplicates, which FlavorFromId would otherwise resolve to the first match.
TEST(Catalogue, HasThirtyTwoFlavorsIndexedByTheirOwnEnum) {
  ASSERT_EQ(Flavors().size(), 32u);
  std::set<std::string> ids;
  for (std::size_t i = 0; i < Flavors().size(); ++i) {
    const FlavorInfo& info = Flavors()[i];
    EXPECT_EQ(static_cast<std::size_t>(info.flavor), i);
    EXPECT_EQ(FlavorFromId(info.id), info.flavor) << info.id;
    ids.insert(info.id);
  }
  EXPECT_EQ(ids.size(), 32u);
  EXPECT_EQ(Flavors().front().id, "javascript");
  EXPECT_EQ(Flavors().back().id, "pomsky-re2");
}

// Also requires a non-empty description for each flag, because the page uses it as the button's
// tooltip.
TEST(Catalogue, FlagsStartWithGAndNeverRepeatALetter) {
  for (const FlavorInfo& info : Flavors()) {
    ASSERT_FALSE(info.flags.empty()) << info.id;
    EXPECT_EQ(info.flags[0].letter, 'g') << info.id;
    std::set<char> letters;
    for (const Flag& flag : info.flags) {
      EXPECT_TRUE(letters.insert(flag.letter).second) << info.id << " repeats " << flag.letter;
      EXPECT_FALSE(flag.description.empty()) << info.id << " " << flag.letter;
    }
  }
}

// All eight Pomsky flavors share engine id "pomsky", so their family has eight members, led by
// kPomskyPcre2, the first in catalogue order. Lua has no record, so it stands alone.
TEST(Catalogue, FamiliesFollowTheEngineRecord) {
  EXPECT_EQ(Ids(EngineFamily(Flavor::kCppAwk)),
            (std::vector<std::string>{"cpp-ecmascript", "cpp-basic", "cpp-extended", "cpp-awk",
                                      "cpp-grep", "cpp-egrep"}));
  EXPECT_EQ(Ids(EngineFamily(Flavor::kLua)), std::vector<std::string>{"lua"});
  EXPECT_EQ(Ids(EngineFamily(Flavor::kPosixBre)),
            (std::vector<std::string>{"posix-ere", "posix-bre"}));
  EXPECT_EQ(EngineFamily(Flavor::kPomskyRe2).size(), 8u);
  EXPECT_EQ(EngineFamily(Flavor::kPomskyRe2).front(), Flavor::kPomskyPcre2);
  // A family shares one engine label, and each member has its own dialect.
  for (const FlavorInfo& info : Flavors()) {
    if (!info.engine) continue;
    std::set<std::string_view> dialects;
    for (Flavor member : EngineFamily(info.flavor)) {
      EXPECT_EQ(Info(member).engine->label, info.engine->label);
      dialects.insert(Info(member).engine->dialect);
    }
    // Equal sizes mean no two members of a family share a dialect name, which the dialect menu
    // needs to tell them apart.
    EXPECT_EQ(dialects.size(), EngineFamily(info.flavor).size()) << info.id;
  }
}

// Each case traces EffectiveFlags. On pomsky-rust, which uses Rust's table, "RUxg" is read in
// table order g, i, m, s, x, U, R, which keeps g, x, U and R.
TEST(Catalogue, EffectiveFlagsKeepTheFlavorsOrder) {
  const struct {
    Flavor flavor;
    std::string_view selected;
    std::string_view effective;
  } kCases[] = {
      {Flavor::kPosixEre, "gimsx", "gim"},
      {Flavor::kPcre2, "Jgi", "giJ"},
      {Flavor::kPcre2, "uU", "Uu"},       // case matters
      {Flavor::kLua, "imsx", ""},
      {Flavor::kCppBasic, "gmw", "gw"},  // the POSIX grammars have no m
      {Flavor::kPomskyRust, "RUxg", "gxUR"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(EffectiveFlags(c.flavor, c.selected), c.effective)
        << Info(c.flavor).id << " with " << c.selected;
  }
}

// The flags are compared pair by pair, because the Pomsky span must show exactly the target's
// buttons. The expected label and title are the strings FromPomskyRow assembles.
TEST(Catalogue, PomskyFlavorsFollowTheirTarget) {
  const FlavorInfo& pomsky = Info(Flavor::kPomskyRust);
  const FlavorInfo& rust = Info(Flavor::kRust);
  ASSERT_EQ(pomsky.flags.size(), rust.flags.size());
  for (std::size_t i = 0; i < rust.flags.size(); ++i) {
    EXPECT_EQ(pomsky.flags[i].letter, rust.flags[i].letter);
    EXPECT_EQ(pomsky.flags[i].description, rust.flags[i].description);
  }
  EXPECT_EQ(RunFlavor(Flavor::kPomskyRust), Flavor::kRust);
  EXPECT_EQ(RunFlavor(Flavor::kRust), Flavor::kRust);
  EXPECT_EQ(pomsky.label, "Pomsky → Rust");
  EXPECT_EQ(pomsky.title,
            "Pomsky, a regular expression language written to be read, compiled to a Rust regex "
            "that runs in Rust’s engine");
  // Only the JavaScript target adds the u-flag suffix.
  EXPECT_EQ(Info(Flavor::kPomskyJavascript).title,
            "Pomsky, a regular expression language written to be read, compiled to a JavaScript "
            "regex that runs in JavaScript’s engine (with the u flag, which Pomsky writes for)");
  // Non-Pomsky entries must have no target. Each Pomsky entry's id and dialect must be derived
  // from its target, with no debugger and no check name.
  for (const FlavorInfo& info : Flavors()) {
    if (!IsPomskyFlavor(info.flavor)) {
      EXPECT_FALSE(info.pomsky_target) << info.id;
      continue;
    }
    ASSERT_TRUE(info.pomsky_target) << info.id;
    const FlavorInfo& target = Info(*info.pomsky_target);
    EXPECT_EQ(info.id, "pomsky-" + target.id);
    EXPECT_EQ(info.engine->dialect, target.label);
    EXPECT_FALSE(info.debugger);
    EXPECT_FALSE(EngineCheckName(info.flavor)) << info.id;
  }
}

// Rejects case changes, partial ids, a trailing space, the empty string and the engine ids "cpp"
// and "pomsky".
TEST(Catalogue, IsFlavorIdIsExact) {
  EXPECT_TRUE(IsFlavorId("pcre2"));
  EXPECT_TRUE(IsFlavorId("pomsky-javascript"));
  for (std::string_view bad : {"PCRE2", "pcre", "pcre2 ", "", "cpp", "pomsky", "unknown"}) {
    EXPECT_FALSE(IsFlavorId(bad)) << bad;
  }
}

// The ids are collected in catalogue order, so the vector comparisons check order as well as
// membership.
TEST(Catalogue, Predicates) {
  std::vector<std::string> posix, go, cpp, pomsky, legacy, debuggable;
  for (const FlavorInfo& info : Flavors()) {
    if (IsPosixFlavor(info.flavor)) posix.push_back(info.id);
    if (IsGoFamily(info.flavor)) go.push_back(info.id);
    if (IsCppFlavor(info.flavor)) cpp.push_back(info.id);
    if (IsPomskyFlavor(info.flavor)) pomsky.push_back(info.id);
    if (info.legacy) legacy.push_back(info.id);
    if (info.debugger) debuggable.push_back(info.id);
  }
  EXPECT_EQ(posix, (std::vector<std::string>{"posix-ere", "posix-bre"}));
  EXPECT_EQ(go, (std::vector<std::string>{"go", "re2"}));
  EXPECT_EQ(cpp.size(), 6u);
  EXPECT_EQ(pomsky.size(), 8u);
  EXPECT_EQ(legacy, std::vector<std::string>{"vbscript"});
  EXPECT_EQ(debuggable, (std::vector<std::string>{"javascript", "pcre2"}));
}

// 23 is all 24 written rows except javascript. None of the eight Pomsky rows has a check name.
TEST(Catalogue, EngineCheckNames) {
  EXPECT_EQ(EngineCheckName(Flavor::kPcre2), "PHP’s PCRE2");
  EXPECT_EQ(EngineCheckName(Flavor::kCppAwk), "C++’s std::regex (awk)");
  EXPECT_EQ(EngineCheckName(Flavor::kJavascript), std::nullopt);
  int named = 0;
  for (const FlavorInfo& info : Flavors()) named += EngineCheckName(info.flavor) ? 1 : 0;
  EXPECT_EQ(named, 23);
}

// Engines that cannot run here must not borrow the real one's name.
TEST(Catalogue, OwnEnginesSayTheyAreOwn) {
  // Each of these three has a label ending in '*' and own-engine wording in both its title and its
  // check name. Dereferencing the check name assumes each of the three has one.
  for (Flavor flavor : {Flavor::kEmacs, Flavor::kSwift, Flavor::kVbscript}) {
    const FlavorInfo& info = Info(flavor);
    EXPECT_EQ(info.label.back(), '*') << info.id;
    EXPECT_NE(info.title.find("Quilvex’s own engine"), std::string::npos) << info.id;
    EXPECT_NE(EngineCheckName(flavor)->find("Quilvex’s own"), std::string_view::npos) << info.id;
  }
}

// The Edge string also contains Chrome and Safari and is expected to give V8. The second Safari
// string, with no Chrome token, is expected to give JavaScriptCore. Unknown agents and the empty
// string give nullopt.
TEST(WebEngineName, ReadsTheUserAgent) {
  const struct {
    std::string_view agent;
    std::optional<std::string_view> name;
  } kCases[] = {
      {"Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0", "SpiderMonkey"},
      {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 "
       "Safari/537.36",
       "V8"},
      {"Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 Chrome/120.0 Safari/537.36 Edg/120.0",
       "V8"},
      {"Node.js/20", "V8"},
      {"Deno/1.40.0", "V8"},
      {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 "
       "Safari/605.1.15",
       "JavaScriptCore"},
      {"Bun/1.1.0", "JavaScriptCore"},
      {"curl/8.0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(WebEngineName(c.agent), c.name) << c.agent;
}

}  // namespace
}  // namespace qx::catalogue

namespace qx::catalogue {
namespace {

// If a listed version were missing from its title, TitleWithVersion would leave the title
// unchanged without any error, so this ties kWritten to the titles.
TEST(TitleVersion, EveryWrittenVersionStandsInItsTitle) {
  for (const FlavorInfo& info : Flavors()) {
    if (std::optional<std::string_view> version = TitleVersion(info.flavor)) {
      EXPECT_NE(info.title.find(*version), std::string::npos) << info.id;
    }
  }
}

// Java's title names no version, so "17" is ignored. An empty version also leaves the PCRE2 title
// as written.
TEST(TitleWithVersion, NamesTheVersionThatRuns) {
  EXPECT_EQ(TitleWithVersion(Flavor::kPcre2, "10.45"), "PCRE2 10.45, as in PHP, R, nginx and grep -P");
  EXPECT_EQ(TitleWithVersion(Flavor::kPcre2, ""), Info(Flavor::kPcre2).title);
  EXPECT_EQ(TitleWithVersion(Flavor::kJava, "17"), Info(Flavor::kJava).title);
}

}  // namespace
}  // namespace qx::catalogue
