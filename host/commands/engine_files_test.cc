/*
 * Tests EngineFile, EngineContentType and the folder lookup against a temporary tree. The fixture
 * puts a file named secret both inside the engines folder and beside it, so a traversal path would
 * reach a real file if it were not refused. It also makes an empty java folder, so a request for a
 * folder gets past the segment check and fails only at the read.
 */
#include "host/commands/engine_files.h"

#include <gtest/gtest.h>

#include "host/commands/test_support.h"

namespace quilvex::host {
namespace {

using testing::MakeFolder;
using testing::TempDir;
using testing::WriteFile;

class EngineFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The four-byte body starts with a NUL, so the test checks that bytes are passed through whole
    // and not treated as a C string.
    WriteFile(engines_ + "/pyodide/pyodide.asm.wasm", std::string("\0asm", 4));
    WriteFile(engines_ + "/pyodide/x", "x");
    WriteFile(engines_ + "/secret", "one level up");
    WriteFile(root_ / "secret", "outside the engines folder");
    // A folder, so "/java" passes the segment check and is refused only when the read fails.
    MakeFolder(engines_ + "/java");
  }

  TempDir root_;
  // Declared after root_, so root_ is built first and its path exists when this is initialised.
  const std::string engines_ = root_ / "engines";
};

TEST_F(EngineFileTest, RefusesWithABare404) {
  // Each of these would reach an existing file if the path were joined as is.
  const std::string_view refused[] = {
      "",
      "/",
      "///",
      "/pyodide/../secret",
      "/pyodide/../../secret",
      "/pyodide//x",
      "/pyodide/./x",
      "/pyodide/x/",
      "/pyodide\\x",
      "/pyodide/x\\",
      "/java",
      "/pyodide/missing.wasm",
      std::string_view("/pyodide/x\0.wasm", 16),
  };
  // Every refusal must look the same: status 404, an empty body, and the CORS header alone.
  for (std::string_view path : refused) {
    EngineResponse response = EngineFile(engines_, path);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_EQ(response.body, "") << path;
    // ASSERT stops the loop before headers[0] is indexed when the header count is wrong.
    ASSERT_EQ(response.headers.size(), 1u) << path;
    EXPECT_EQ(response.headers[0].first, "Access-Control-Allow-Origin");
    EXPECT_EQ(response.headers[0].second, "*");
  }
}

TEST_F(EngineFileTest, AnswersTheWholeFile) {
  EngineResponse response = EngineFile(engines_, "/pyodide/pyodide.asm.wasm");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, std::string("\0asm", 4));
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"Access-Control-Allow-Origin", "*"}, {"Content-Type", "application/wasm"}};
  EXPECT_EQ(response.headers, headers);
  // Leading slashes are all dropped.
  EXPECT_EQ(EngineFile(engines_, "//pyodide/x").body, "x");
  // A path with no leading slash at all is accepted too.
  EXPECT_EQ(EngineFile(engines_, "pyodide/x").body, "x");
}

TEST_F(EngineFileTest, ChoosesTheContentTypeByTheLastDotOfThePath) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"java/a.wasm", "application/wasm"},
      {"java/a.json", "application/json"},
      {"java/a.js", "text/javascript"},
      {"java/a.mjs", "text/javascript"},
      {"java/a.zip", "application/zip"},
      {"java/a.WASM", "application/octet-stream"},
      {"java/a.Js", "application/octet-stream"},
      {"java/a.tar.gz", "application/octet-stream"},
      {"java/a.b/LICENSE", "application/octet-stream"},
      {"java/a.b/c.js", "text/javascript"},
      {"java/LICENSE", "application/octet-stream"},
      {"java/a.", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    // Each file holds its own path as its content, so the body check also shows which file was
    // served.
    WriteFile(engines_ + "/" + c.path, c.path);
    EngineResponse response = EngineFile(engines_, std::string("/") + c.path);
    EXPECT_EQ(response.status, 200) << c.path;
    EXPECT_EQ(response.body, c.path);
    EXPECT_EQ(response.content_type(), c.type) << c.path;
  }
}

TEST(FindEnginesFolder, LiesInTheResourcesFolderBesideTheProgram) {
  std::string resources = FindResourcesFolder();
  ASSERT_FALSE(resources.empty());
  // readlink on /proc/self/exe gives an absolute path, so the derived folder is absolute as well.
  EXPECT_EQ(resources.front(), '/');
  EXPECT_TRUE(resources.ends_with("/share/quilvex")) << resources;
  EXPECT_EQ(resources.find("/tests/"), std::string::npos) << resources;
  EXPECT_EQ(FindEnginesFolder(), resources + "/engines");
}

}  // namespace
}  // namespace quilvex::host
