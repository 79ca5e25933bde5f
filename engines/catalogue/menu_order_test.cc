#include "engines/catalogue/menu_order.h"

#include <gtest/gtest.h>

namespace qx::catalogue {
namespace {

TEST(MenuSortKey, UsesTheEngineLabelWithoutLeadingPunctuation) {
  EXPECT_EQ(MenuSortKey(Flavor::kDotnet), "net");
  EXPECT_EQ(MenuSortKey(Flavor::kCppGrep), "c++ std::regex");
  EXPECT_EQ(MenuSortKey(Flavor::kPomskyDotnet), "pomsky");
  EXPECT_EQ(MenuSortKey(Flavor::kPosixEre), "posix");
  EXPECT_EQ(MenuSortKey(Flavor::kVbscript), "vbscript*");
}

TEST(CompareEnglish, OrdersLikeTheRootCollation) {
  // Each string sorts strictly before the next.
  const std::vector<std::string_view> kAscending = {
      "",     " a",   "_a",   "-a",  ",a",   ".a",  "(a",   "*a",  "/a",  "&a",
      "#a",   "+a",   "<a",   "$a",  "0",    "1a",  "9",    "a",   "A",   "a b",
      "a-b",  "a0",   "ab",   "Ab",  "c++",  "c+z", "java", "javascript", "net",
      "pcre2", "perl", "pomsky", "posix", "z", "\xC3\xA9",  // é, beyond ASCII
  };
  for (std::size_t i = 0; i + 1 < kAscending.size(); ++i) {
    EXPECT_LT(CompareEnglish(kAscending[i], kAscending[i + 1]), 0)
        << "\"" << kAscending[i] << "\" < \"" << kAscending[i + 1] << "\"";
    EXPECT_GT(CompareEnglish(kAscending[i + 1], kAscending[i]), 0);
  }
  EXPECT_EQ(CompareEnglish("regex", "regex"), 0);
  // Case weighs less than any letter: "ab" < "Ab" < "ac".
  EXPECT_LT(CompareEnglish("Ab", "ac"), 0);
  // Controls are ignored until only the identical level tells them apart.
  EXPECT_LT(CompareEnglish("a\x01" "b", "ac"), 0);
  EXPECT_NE(CompareEnglish("a\x01" "b", "ab"), 0);
}

TEST(MenuOrder, PutsEveryFlavorInMenuOrder) {
  const std::vector<Flavor> order = MenuOrder();
  ASSERT_EQ(order.size(), 32u);
  EXPECT_EQ(order.back(), Flavor::kVbscript);

  // The engine menu lists the first member of each family.
  std::vector<std::string> menu;
  for (Flavor flavor : order) {
    if (EngineFamily(flavor).front() != flavor) continue;
    const FlavorInfo& info = Info(flavor);
    menu.push_back(info.engine ? std::string(info.engine->label) : info.label);
  }
  EXPECT_EQ(menu, (std::vector<std::string>{"C++ std::regex", "Emacs*", "Go", "ICU", "Java",
                                            "JavaScript", "Lua", ".NET", "PCRE2", "Perl", "Pomsky",
                                            "POSIX", "Python", "RE2", "Ruby", "Rust", "Swift*",
                                            "Vim", "VBScript*"}));

  // Within a family, catalogue order decides.
  std::vector<Flavor> cpp;
  for (Flavor flavor : order) {
    if (IsCppFlavor(flavor)) cpp.push_back(flavor);
  }
  EXPECT_EQ(cpp, EngineFamily(Flavor::kCppEcmascript));
}

}  // namespace
}  // namespace qx::catalogue
