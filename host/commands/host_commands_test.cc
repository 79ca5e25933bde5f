/*
 * Runs each host command through RunHostCommand against a fresh temporary tree and compares the
 * answer's JSON text or error message with exact strings, then checks the disk to confirm that
 * refusals touched nothing. The fixture's desktop and serve contexts share one data folder and one
 * OpenRequests list; only the scope's mode differs. FakeDesktop swaps PATH and the session bus
 * address for scripted programs, and FakePortal runs a private dbus-daemon with an OpenURI object.
 * Together they let show_in_finder's fallback order (portal, then the file manager over dbus-send,
 * then xdg-open) be observed one step at a time.
 */
#include "host/commands/host_commands.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <cstring>
#include <thread>

#include "base/utf16.h"
#include "host/commands/test_support.h"

namespace quilvex::host {
namespace {

using qx::json::Value;
using testing::Exists;
using testing::ListFolder;
using testing::MakeFolder;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A parse failure is recorded as a test failure, but the command still runs with a
// default-constructed Value, so its own argument check is exercised too.
Request Json(std::string_view text) {
  auto parsed = qx::json::ParseUtf8(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return Request::Json(parsed.ok() ? parsed.value() : Value());
}

// JSON values hold UTF-16 text, so UTF-8 test paths such as ones with "ü" are converted before
// being stored as arguments.
Value Text(std::string_view utf8) { return Value(qx::Utf8ToUtf16(utf8)); }

// Builds the {path} object that the single-path commands read.
Request WithPath(const std::string& path) {
  Value arguments(qx::json::Object{});
  arguments.Set(u"path", Text(path));
  return Request::Json(arguments);
}

Request WriteText(const std::string& path, std::string_view contents) {
  Value arguments(qx::json::Object{});
  arguments.Set(u"path", Text(path));
  arguments.Set(u"contents", Text(contents));
  return Request::Json(arguments);
}

// Escapes every byte except ASCII letters, digits and "/-_." as %XX with uppercase hex. For
// example, "/a b,ü" becomes "/a%20b%2C%C3%BC", with each byte of the two-byte "ü" escaped on its
// own.
std::string PercentEncode(std::string_view path) {
  std::string encoded;
  // Iterating as unsigned char keeps bytes at or above 0x80 non-negative for the range checks and
  // for %02X.
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::strchr("/-_.", c) != nullptr) {
      encoded += static_cast<char>(c);
    } else {
      // Four bytes hold the "%", two hex digits and the terminating NUL.
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      encoded += escape;
    }
  }
  return encoded;
}

// The answer's JSON text, or a description of what came instead.
std::string JsonOf(const CommandAnswer& answer) {
  // A bytes or error answer gets a "<bytes> " or "<error> " prefix, so a wrong answer kind shows
  // up in the failure output instead of matching by chance.
  if (answer.kind() == CommandAnswer::Kind::kJson) return answer.body();
  return (answer.ok() ? "<bytes> " : "<error> ") + answer.body();
}

// A successful answer becomes "<no error>", which no expected message equals.
std::string ErrorOf(const CommandAnswer& answer) {
  return answer.ok() ? "<no error>" : answer.body();
}

// Each test gets its own root holding the data folder, home/project/main.c and outside/secret.txt.
// The outside/ file is never in scope, so it serves as the target that must stay untouched.
class HostCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeFolder(data_);
    WriteFile(root_ / "home/project/main.c", "int main;");
    WriteFile(root_ / "outside/secret.txt", "secret");
  }

  CommandAnswer Run(std::string_view name, const Request& request) {
    return RunHostCommand(context_, name, request);
  }
  CommandAnswer RunServe(std::string_view name, const Request& request) {
    return RunHostCommand(serve_context_, name, request);
  }

  TempDir root_;
  // Members initialize in declaration order, so root_ must stay declared first; both scopes are
  // built from data_ before SetUp creates the folder.
  const std::string data_ = root_ / "data";
  // The desktop scope starts with only the data folder reachable; tests widen it with scope_.Add.
  AccessScope scope_{data_, AccessScope::Mode::kDesktop};
  AccessScope serve_scope_{data_, AccessScope::Mode::kServe};
  OpenRequests requests_;
  // Both contexts refer to the same requests_, so requests appended once are visible through
  // either.
  HostContext context_{scope_, requests_};
  HostContext serve_context_{serve_scope_, requests_};
};

// The answer keeps append order, and the second call shows the first left the list empty; "ü"
// comes back as raw UTF-8 inside the JSON text.
TEST_F(HostCommandsTest, TakeOpenRequestsEmptiesTheList) {
  requests_.Append({"/home/u/a.txt", "/home/u/ü.txt"});
  EXPECT_EQ(JsonOf(Run("take_open_requests", Json("{}"))),
            "[\"/home/u/a.txt\",\"/home/u/ü.txt\"]");
  EXPECT_EQ(JsonOf(Run("take_open_requests", Json("{}"))), "[]");
}

// Two refusal texts apply: "won’t write to" for paths that break the path rule (a "." or ".."
// segment, a doubled slash, a relative path), and "isn’t allowed to write" for well-formed paths
// outside the scope, including the allowed-paths file inside the data folder.
TEST_F(HostCommandsTest, WriteTextFileAtomicallyRefusals) {
  // Picking home puts the "home//b.txt" and "home/project/../b.txt" cases inside the scope, so
  // only the path rule can refuse them.
  ASSERT_TRUE(scope_.Add(root_ / "home").ok());
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {"/home/u/a/../b.txt", "Quilvex won’t write to /home/u/a/../b.txt"},
      // Would land in a picked folder, yet breaks the rule.
      {root_ / "home/project/../b.txt", "Quilvex won’t write to " + (root_ / "home/project/../b.txt")},
      {root_ / "home//b.txt", "Quilvex won’t write to " + (root_ / "home//b.txt")},
      {"b.txt", "Quilvex won’t write to b.txt"},
      {root_ / "outside/secret.txt", "Quilvex isn’t allowed to write " + (root_ / "outside/secret.txt")},
      {data_ + "/quilvex-host/allowed-paths",
       "Quilvex isn’t allowed to write " + data_ + "/quilvex-host/allowed-paths"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(Run("write_text_file_atomically", WriteText(c.path, "x"))), c.message);
  }
  // Neither a new file nor a changed secret exists after all refusals: every check ran before the
  // disk was touched.
  EXPECT_FALSE(Exists(root_ / "home/b.txt"));
  EXPECT_EQ(ReadFile(root_ / "outside/secret.txt"), "secret");
  // "/" is well formed but outside the desktop scope, so it gets the scope message rather than the
  // no-folder one.
  EXPECT_EQ(ErrorOf(Run("write_text_file_atomically", WriteText("/", "x"))),
            "Quilvex isn’t allowed to write /");
}

TEST_F(HostCommandsTest, WriteTextFileAtomicallyWritesWhereAllowed) {
  // The data folder needs no pick.
  const std::string library = data_ + "/library.json";
  EXPECT_EQ(JsonOf(Run("write_text_file_atomically", WriteText(library, "{\"ü\":1}"))), "null");
  EXPECT_EQ(ReadFile(library), "{\"ü\":1}");

  // Once home/project is picked, files under it, hidden names included, are writable.
  ASSERT_TRUE(scope_.Add(root_ / "home/project").ok());
  const std::string saved = root_ / "home/project/.quilvex";
  EXPECT_EQ(JsonOf(Run("write_text_file_atomically", WriteText(saved, "project"))), "null");
  EXPECT_EQ(ReadFile(saved), "project");

  // A folder that links into the data folder counts as the data folder.
  ASSERT_EQ(symlink(data_.c_str(), (root_ / "data-link").c_str()), 0);
  // The write follows the link and lands in the real data folder, as the next line checks.
  EXPECT_EQ(JsonOf(Run("write_text_file_atomically", WriteText(root_ / "data-link/x.json", "x"))),
            "null");
  EXPECT_EQ(ReadFile(data_ + "/x.json"), "x");

  // The system's text when the folder is missing.
  EXPECT_EQ(ErrorOf(Run("write_text_file_atomically", WriteText(data_ + "/no/x.json", "x"))),
            std::strerror(ENOENT));
  // Exactly these three entries: neither the atomic writes nor the failed one left any extra file
  // behind.
  EXPECT_EQ(ListFolder(data_), (std::vector<std::string>{"library.json", "quilvex-host", "x.json"}));
}

TEST_F(HostCommandsTest, WriteTextFileAtomicallyNeedsAFolder) {
  // With the data folder at "/", the root passes the scope check and fails only because it has no
  // containing folder.
  AccessScope everything("/", AccessScope::Mode::kServe);
  HostContext context{everything, requests_};
  EXPECT_EQ(ErrorOf(RunHostCommand(context, "write_text_file_atomically", WriteText("/", "x"))),
            "The file has no folder");
}

// In serve mode the data folder stays writable, and other well-formed paths get the desktop-only
// message. A path breaking the rule still gets the path-rule message, so that check comes first.
TEST_F(HostCommandsTest, WriteTextFileAtomicallyInServeMode) {
  EXPECT_EQ(JsonOf(RunServe("write_text_file_atomically", WriteText(data_ + "/a.json", "a"))),
            "null");
  EXPECT_EQ(ErrorOf(RunServe("write_text_file_atomically",
                             WriteText(root_ / "home/project/a.json", "a"))),
            "This needs the Quilvex desktop app.");
  EXPECT_EQ(ErrorOf(RunServe("write_text_file_atomically", WriteText("/a/../b", "a"))),
            "Quilvex won’t write to /a/../b");
}

TEST_F(HostCommandsTest, WriteFileAtomicallyChecksItsHeaderAndBody) {
  // Spaces and "ü" in the name make the raw header invalid, so the header must be percent-encoded.
  const std::string target = data_ + "/a b ü.bin";
  struct Case {
    const char* name;
    Request request;
    std::string message;
  };
  const Case cases[] = {
      {"JSON instead of bytes", Request::Json(Value(qx::json::Object{}), {{"path", target}}),
       "The file's bytes didn't come as bytes"},
      {"no header", Request::Bytes("x"), "No path given"},
      {"raw UTF-8 in the header", Request::Bytes("x", {{"path", target}}),
       "The path isn't valid"},
      {"not UTF-8 once decoded", Request::Bytes("x", {{"path", data_ + "/%FF"}}),
       "The path isn't valid"},
      {"breaks the rule", Request::Bytes("x", {{"path", PercentEncode(data_ + "/../x")}}),
       "Quilvex isn’t allowed to write " + data_ + "/../x"},
      {"outside the scope",
       Request::Bytes("x", {{"path", PercentEncode(root_ / "outside/secret.txt")}}),
       "Quilvex isn’t allowed to write " + (root_ / "outside/secret.txt")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(Run("write_file_atomically", c.request)), c.message) << c.name;
  }
  EXPECT_EQ(ReadFile(root_ / "outside/secret.txt"), "secret");

  // The NUL and 0xFF bytes show the body is written unchanged, and the header name "Path" shows
  // the header lookup ignores case.
  const std::string bytes("\x00\xFF\x01", 3);
  EXPECT_EQ(JsonOf(Run("write_file_atomically",
                       Request::Bytes(bytes, {{"Path", PercentEncode(target)}}))),
            "null");
  EXPECT_EQ(ReadFile(target), bytes);
  EXPECT_EQ(ErrorOf(RunServe("write_file_atomically",
                             Request::Bytes("x", {{"path", PercentEncode(root_ / "home/x")}}))),
            "This needs the Quilvex desktop app.");
}

// remember_access refuses a folder that is not already in scope, and refuses its ".." spelling as
// well. A fresh AccessScope on the same data folder then allows a file under the remembered
// folder, so the pick was stored on disk.
TEST_F(HostCommandsTest, RememberAccess) {
  EXPECT_EQ(ErrorOf(Run("remember_access", WithPath(root_ / "home/project"))),
            "Quilvex can’t remember " + (root_ / "home/project"));
  EXPECT_EQ(ErrorOf(Run("remember_access", WithPath(root_ / "home/../home/project"))),
            "Quilvex can’t remember " + (root_ / "home/../home/project"));
  ASSERT_TRUE(scope_.Add(root_ / "home/project").ok());
  EXPECT_EQ(JsonOf(Run("remember_access", WithPath(root_ / "home/project"))), "null");
  EXPECT_EQ(ErrorOf(RunServe("remember_access", WithPath(data_ + "/x"))),
            "This needs the Quilvex desktop app.");
  AccessScope reloaded(data_, AccessScope::Mode::kDesktop);
  EXPECT_TRUE(reloaded.Allows(root_ / "home/project/main.c"));
}

// Out-of-scope paths and paths with a "." segment both get "won’t show"; serve mode refuses even
// the data folder itself.
TEST_F(HostCommandsTest, ShowInFinderRefusals) {
  EXPECT_EQ(ErrorOf(Run("show_in_finder", WithPath(root_ / "outside/secret.txt"))),
            "Quilvex won’t show " + (root_ / "outside/secret.txt"));
  EXPECT_EQ(ErrorOf(Run("show_in_finder", WithPath(data_ + "/./x"))),
            "Quilvex won’t show " + data_ + "/./x");
  EXPECT_EQ(ErrorOf(RunServe("show_in_finder", WithPath(data_))),
            "This needs the Quilvex desktop app.");
}

// Replaces the session bus and PATH with a folder of stub programs for the
// life of the object.
class FakeDesktop {
 public:
  // PATH becomes the scripted folder alone, so no real dbus-send or xdg-open can be found. The bus
  // address points at a socket that does not exist, so any D-Bus attempt fails.
  explicit FakeDesktop(const TempDir& dir) : bin_(dir / "bin") {
    MakeFolder(bin_);
    saved_path_ = g_getenv("PATH") ? g_getenv("PATH") : "";
    const char* bus = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    saved_bus_ = bus ? std::optional<std::string>(bus) : std::nullopt;
    g_setenv("PATH", bin_.c_str(), TRUE);
    g_setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus")).c_str(), TRUE);
  }
  // An address that was unset before is unset again rather than left empty.
  ~FakeDesktop() {
    g_setenv("PATH", saved_path_.c_str(), TRUE);
    if (saved_bus_) {
      g_setenv("DBUS_SESSION_BUS_ADDRESS", saved_bus_->c_str(), TRUE);
    } else {
      g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }

  // A program `name` that writes its arguments, one per line, to `log` and
  // exits with `status`.
  void AddProgram(const std::string& name, const std::string& log, int status) {
    // The script writes log.part and then renames it with /bin/mv, named by absolute path because
    // PATH holds only scripted programs. WaitForLog therefore never reads a half-written log.
    const std::string path = bin_ + "/" + name;
    WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log +
                        ".part'\n/bin/mv '" + log + ".part' '" + log + "'\nexit " +
                        std::to_string(status) + "\n");
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }

 private:
  std::string bin_;
  std::string saved_path_;
  // Holds nullopt when the variable was unset, which is distinct from set-but-empty.
  std::optional<std::string> saved_bus_;
};

// Waits for a program started without waiting to leave its log.
std::string WaitForLog(const std::string& log) {
  // Polls every 20 ms for at most 1000 tries, about 20 seconds, then reads whatever is there.
  for (int i = 0; i < 1000 && !Exists(log); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ReadFile(log);
}

// dbus-send exits with 1, so the command falls through to xdg-open. The expected arguments show
// the comma escaped as %2C in the file URI and an empty second string argument.
TEST_F(HostCommandsTest, ShowInFinderFallsBackToTheFileManagerThenXdgOpen) {
  const std::string file = data_ + "/a,b.txt";
  WriteFile(file, "x");
  FakeDesktop desktop(root_);
  desktop.AddProgram("dbus-send", root_ / "dbus-send.log", 1);
  desktop.AddProgram("xdg-open", root_ / "xdg-open.log", 0);

  EXPECT_EQ(JsonOf(Run("show_in_finder", WithPath(file))), "null");
  EXPECT_EQ(ReadFile(root_ / "dbus-send.log"),
            "--session\n--print-reply\n--dest=org.freedesktop.FileManager1\n"
            "--type=method_call\n/org/freedesktop/FileManager1\n"
            "org.freedesktop.FileManager1.ShowItems\narray:string:file://" +
                data_ + "/a%2Cb.txt\nstring:\n");
  // For a file, xdg-open is given its containing folder.
  EXPECT_EQ(WaitForLog(root_ / "xdg-open.log"), data_ + "\n");

  // A folder is opened itself, not its parent.
  unlink((root_ / "xdg-open.log").c_str());
  MakeFolder(data_ + "/sub");
  EXPECT_EQ(JsonOf(Run("show_in_finder", WithPath(data_ + "/sub"))), "null");
  EXPECT_EQ(WaitForLog(root_ / "xdg-open.log"), data_ + "/sub\n");
}

TEST_F(HostCommandsTest, ShowInFinderStopsWhenTheFileManagerAnswers) {
  WriteFile(data_ + "/a.txt", "x");
  FakeDesktop desktop(root_);
  // No xdg-open on PATH: reaching it would fail the command.
  desktop.AddProgram("dbus-send", root_ / "dbus-send.log", 0);
  EXPECT_EQ(JsonOf(Run("show_in_finder", WithPath(data_ + "/a.txt"))), "null");
  // The log shows the file manager was asked and its success ended the chain.
  EXPECT_TRUE(Exists(root_ / "dbus-send.log"));
}

// With neither program present, the failure must name xdg-open; only that substring is checked,
// since the rest is system text.
TEST_F(HostCommandsTest, ShowInFinderReportsAnXdgOpenThatCannotStart) {
  WriteFile(data_ + "/a.txt", "x");
  FakeDesktop desktop(root_);
  CommandAnswer answer = Run("show_in_finder", WithPath(data_ + "/a.txt"));
  ASSERT_FALSE(answer.ok());
  EXPECT_NE(answer.body().find("xdg-open"), std::string::npos) << answer.body();
}

TEST(UpdateKind, FollowsTheInstallationKind) {
  struct Case {
    const char* flatpak_id;
    const char* appimage;
    const char* kind;
  };
  // FLATPAK_ID wins over APPIMAGE, and an empty FLATPAK_ID still counts as set. Expected kinds are
  // JSON text, so they include the quotes.
  const Case cases[] = {
      {nullptr, nullptr, "\"notify\""},
      {nullptr, "/opt/Quilvex.AppImage", "\"install\""},
      {"org.quilvex.Quilvex", nullptr, "\"none\""},
      {"org.quilvex.Quilvex", "/opt/Quilvex.AppImage", "\"none\""},
      {"", nullptr, "\"none\""},  // set, though empty
  };
  TempDir dir;
  AccessScope scope(dir.path(), AccessScope::Mode::kDesktop);
  OpenRequests requests;
  HostContext context{scope, requests};
  for (const Case& c : cases) {
    // Every case sets or unsets both variables, so nothing carries over from the case before.
    for (auto [name, value] : {std::pair{"FLATPAK_ID", c.flatpak_id}, {"APPIMAGE", c.appimage}}) {
      if (value != nullptr) {
        g_setenv(name, value, TRUE);
      } else {
        g_unsetenv(name);
      }
    }
    // The null argument shows update_kind ignores its arguments.
    EXPECT_EQ(JsonOf(RunHostCommand(context, "update_kind", Request::Json(Value()))), c.kind);
  }
  // Unset afterwards so later tests see neither variable.
  g_unsetenv("FLATPAK_ID");
  g_unsetenv("APPIMAGE");
}

TEST_F(HostCommandsTest, FileFacilitiesRefuseOutsideTheScope) {
  const std::string secret = root_ / "outside/secret.txt";
  const char* reads[] = {"fs_stat", "fs_read_text_file", "fs_read_file", "fs_read_dir",
                         "fs_exists"};
  // Each read command refuses the outside file and a ".." path in desktop mode, and answers the
  // desktop-only message in serve mode.
  for (const char* command : reads) {
    EXPECT_EQ(ErrorOf(Run(command, WithPath(secret))), "Quilvex isn’t allowed to read " + secret)
        << command;
    EXPECT_EQ(ErrorOf(Run(command, WithPath(data_ + "/../outside"))),
              "Quilvex isn’t allowed to read " + data_ + "/../outside")
        << command;
    EXPECT_EQ(ErrorOf(RunServe(command, WithPath(secret))), "This needs the Quilvex desktop app.")
        << command;
  }
  EXPECT_EQ(ErrorOf(Run("fs_mkdir", WithPath(root_ / "outside/new"))),
            "Quilvex isn’t allowed to write " + (root_ / "outside/new"));
  EXPECT_EQ(ErrorOf(Run("fs_write_file",
                        Request::Bytes("x", {{"path", PercentEncode(root_ / "outside/new")}}))),
            "Quilvex isn’t allowed to write " + (root_ / "outside/new"));
  // Neither the refused fs_mkdir nor the refused fs_write_file created anything.
  EXPECT_FALSE(Exists(root_ / "outside/new"));

  // A link in a picked folder does not lead out of it.
  ASSERT_TRUE(scope_.Add(root_ / "home/project").ok());
  ASSERT_EQ(symlink(secret.c_str(), (root_ / "home/project/leak").c_str()), 0);
  // The link sits in a picked folder, but its target is outside, so reading through it is refused.
  EXPECT_EQ(ErrorOf(Run("fs_read_text_file", WithPath(root_ / "home/project/leak"))),
            "Quilvex isn’t allowed to read " + (root_ / "home/project/leak"));
  // fs_stat describes the link itself. Its size is the length of its target text, secret.size(),
  // not the 6 bytes of the secret file.
  EXPECT_EQ(JsonOf(Run("fs_stat", WithPath(root_ / "home/project/leak"))),
            "{\"size\":" + std::to_string(secret.size()) + ",\"kind\":\"link\"}");
}

TEST_F(HostCommandsTest, FileFacilitiesReadWithinTheScope) {
  // These are 7 bytes: "caf" (3), the two-byte "é", a space and a lone 0xFF.
  WriteFile(data_ + "/notes.txt", "caf\xC3\xA9 \xFF");
  WriteFile(data_ + "/.hidden", std::string("\0\x01", 2));
  MakeFolder(data_ + "/folder");
  // A relative target, so the link resolves inside the data folder.
  ASSERT_EQ(symlink("notes.txt", (data_ + "/link").c_str()), 0);

  EXPECT_EQ(JsonOf(Run("fs_stat", WithPath(data_ + "/notes.txt"))),
            "{\"size\":7,\"kind\":\"file\"}");
  // A folder's size depends on the file system, so only its kind is checked.
  EXPECT_NE(JsonOf(Run("fs_stat", WithPath(data_ + "/folder"))).find(",\"kind\":\"folder\"}"),
            std::string::npos);
  // The lone 0xFF comes back as the three bytes EF BF BD of the replacement character; the valid
  // "é" is kept.
  EXPECT_EQ(JsonOf(Run("fs_read_text_file", WithPath(data_ + "/notes.txt"))),
            "\"café \xEF\xBF\xBD\"");
  auto bytes = Run("fs_read_file", WithPath(data_ + "/.hidden"));
  EXPECT_EQ(bytes.kind(), CommandAnswer::Kind::kBytes);
  EXPECT_EQ(bytes.body(), std::string("\0\x01", 2));
  // Entries are sorted by byte order, so ".hidden" comes before "folder"; the link is reported as
  // "link", not followed.
  EXPECT_EQ(JsonOf(Run("fs_read_dir", WithPath(data_))),
            "[{\"name\":\".hidden\",\"kind\":\"file\"},{\"name\":\"folder\",\"kind\":\"folder\"},"
            "{\"name\":\"link\",\"kind\":\"link\"},{\"name\":\"notes.txt\",\"kind\":\"file\"}]");
  EXPECT_EQ(JsonOf(Run("fs_exists", WithPath(data_ + "/link"))), "true");
  EXPECT_EQ(JsonOf(Run("fs_exists", WithPath(data_ + "/missing"))), "false");
  EXPECT_EQ(ErrorOf(Run("fs_read_file", WithPath(data_ + "/folder"))), std::strerror(EISDIR));
  EXPECT_EQ(ErrorOf(Run("fs_read_text_file", WithPath(data_ + "/missing"))),
            std::strerror(ENOENT));
  // Serve mode reads through a link that stays within the data folder.
  EXPECT_EQ(JsonOf(RunServe("fs_read_text_file", WithPath(data_ + "/link"))),
            "\"café \xEF\xBF\xBD\"");
}

TEST_F(HostCommandsTest, FileFacilitiesMakeFoldersAndWriteFiles) {
  // Without "recursive", a missing parent fails with ENOENT; with it, both a and b are created.
  EXPECT_EQ(ErrorOf(Run("fs_mkdir", Json("{\"path\":\"" + data_ + "/a/b\"}"))),
            std::strerror(ENOENT));
  EXPECT_EQ(JsonOf(Run("fs_mkdir", Json("{\"path\":\"" + data_ + "/a/b\",\"recursive\":true}"))),
            "null");
  EXPECT_TRUE(Exists(data_ + "/a/b"));

  const std::string backup = data_ + "/a/b/backup.txt";
  // A null create_new leaves the header out entirely.
  auto write = [&](std::string bytes, const char* create_new) {
    std::vector<Header> headers{{"path", PercentEncode(backup)}};
    if (create_new != nullptr) headers.push_back({"create-new", create_new});
    return Run("fs_write_file", Request::Bytes(std::move(bytes), std::move(headers)));
  };
  EXPECT_EQ(JsonOf(write("first", "true")), "null");
  // create-new "true" fails with EEXIST on an existing file and leaves its contents as they were.
  EXPECT_EQ(ErrorOf(write("second", "true")), std::strerror(EEXIST));
  EXPECT_EQ(ReadFile(backup), "first");
  // Without the header, an existing file is overwritten.
  EXPECT_EQ(JsonOf(write("2nd", nullptr)), "null");
  EXPECT_EQ(ReadFile(backup), "2nd");
  // Only "true" and "false" are accepted as the create-new value.
  EXPECT_EQ(ErrorOf(write("x", "yes")), "The create-new header must be true or false");
  EXPECT_EQ(ErrorOf(Run("fs_write_file", Request::Bytes("x"))), "No path given");

  // A FIFO nobody reads, and a folder: refused at once, the FIFO's thread never waiting.
  const std::string fifo = data_ + "/a/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& target : {fifo, data_ + "/a/b"}) {
    for (const char* create_new : {"false", "true"}) {
      std::vector<Header> headers{{"path", PercentEncode(target)}, {"create-new", create_new}};
      const std::string error = ErrorOf(Run("fs_write_file", Request::Bytes("x", std::move(headers))));
      // Only the presence of an error is checked, since the system's text differs between the FIFO
      // and the folder.
      EXPECT_FALSE(error.empty()) << target << " " << create_new;
    }
  }
}

TEST_F(HostCommandsTest, ATextReadWholeIsBounded) {
  // A sparse file one byte over the bound: refused without reading it, while
  // its bytes can still be read raw (a text's JSON can be six times larger).
  const std::string big = data_ + "/big.txt";
  WriteFile(big, "x");
  // (64 << 20) + 1 = 67108865 bytes, made sparse by truncate, so almost no disk is used.
  ASSERT_EQ(truncate(big.c_str(), (std::int64_t{64} << 20) + 1), 0);
  EXPECT_EQ(ErrorOf(Run("fs_read_text_file", WithPath(big))), "This file is larger than Quilvex reads as text (64 MiB).");
  // fs_read_file has no such bound here.
  EXPECT_TRUE(Run("fs_read_file", WithPath(big)).ok());
}

TEST_F(HostCommandsTest, PathsAndDispatch) {
  EXPECT_EQ(JsonOf(Run("app_data_dir", Json("{}"))), "\"" + data_ + "\"");
  // "/a" + "b/" + "../c" gives "/a/b/../c", which normalizes to "/a/c".
  EXPECT_EQ(JsonOf(Run("path_join", Json("{\"parts\":[\"/a\",\"b/\",\"../c\"]}"))), "\"/a/c\"");
  // A single non-string part rejects the whole list.
  EXPECT_EQ(ErrorOf(Run("path_join", Json("{\"parts\":[\"/a\",1]}"))),
            "“path_join” needs “parts” as a list of strings");
  EXPECT_EQ(ErrorOf(Run("fs_exists", Json("{}"))), "“fs_exists” needs “path” as a string");
  EXPECT_EQ(ErrorOf(Run("no_such_command", Json("{}"))),
            "Quilvex has no command “no_such_command”.");
  // set_title belongs to the window, so TryRunHostCommand answers nothing rather than failing.
  EXPECT_FALSE(TryRunHostCommand(context_, "set_title", Json("{}")).has_value());
}

TEST(MakeRequest, ReadsTheBodyByItsContentType) {
  // The content type is matched ignoring case and parameters, and an empty JSON body becomes an
  // empty object.
  auto json = MakeRequest("application/json; charset=utf-8", "{\"path\":\"/a\"}", {});
  ASSERT_TRUE(json.ok());
  ASSERT_TRUE(json.value().is_json());
  EXPECT_EQ(qx::json::SerializeUtf8(json.value().arguments()), "{\"path\":\"/a\"}");

  auto empty = MakeRequest("Application/JSON", "", {});
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty.value().arguments().is_object());

  // Any other content type, including none, keeps the body as bytes, even when it looks like JSON.
  auto bytes = MakeRequest("application/octet-stream", "{}", {{"path", "/a"}});
  ASSERT_TRUE(bytes.ok());
  EXPECT_FALSE(bytes.value().is_json());
  EXPECT_EQ(bytes.value().bytes(), "{}");
  EXPECT_FALSE(MakeRequest("", "x", {}).value().is_json());

  auto broken = MakeRequest("application/json", "{", {});
  ASSERT_FALSE(broken.ok());
  // The parser's own text follows the fixed prefix, so only the prefix is compared.
  EXPECT_TRUE(broken.error().message.starts_with("The command’s arguments aren’t valid JSON: "));
}

// A desktop portal on a private session bus: a dbus-daemon of its own and an
// OpenURI object that records which file the descriptor it was handed names.
class FakePortal {
 public:
  // If dbus-daemon is missing or fails to start, the constructor returns with the state still
  // kStarting, and ready() answers false.
  explicit FakePortal(const std::string& bus_config) {
    gchar* daemon = g_find_program_in_path("dbus-daemon");
    if (daemon == nullptr) return;
    std::string config = "--config-file=" + bus_config;
    // --nofork keeps the daemon as this process's child, and --print-address=1 writes the bus
    // address to the pipe read below.
    const char* argv[] = {daemon, config.c_str(), "--nofork", "--print-address=1", nullptr};
    int out = -1;
    GError* error = nullptr;
    // DO_NOT_REAP_CHILD leaves the child for the destructor's waitpid.
    bool started = g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD |
                                                                     G_SPAWN_STDERR_TO_DEV_NULL),
                                            nullptr, nullptr,
                                            &daemon_, nullptr, &out, nullptr, &error);
    g_free(daemon);
    if (!started) {
      g_clear_error(&error);
      return;
    }
    char c;
    while (read(out, &c, 1) == 1 && c != '\n') address_ += c;
    close(out);
    service_ = std::thread([this] { Serve(); });
    std::unique_lock lock(mutex_);
    // Waits until Serve reports ready or failed, so ready() means something as soon as the
    // constructor returns.
    changed_.wait(lock, [this] { return state_ != State::kStarting; });
  }

  ~FakePortal() {
    if (loop_ != nullptr) g_main_loop_quit(loop_);
    if (service_.joinable()) service_.join();
    // The shared session connection would end the process when its bus goes.
    if (GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      g_dbus_connection_set_exit_on_close(shared, FALSE);
      g_object_unref(shared);
    }
    // daemon_ stays 0 when the spawn failed, so there is nothing to kill.
    if (daemon_ > 0) {
      kill(daemon_, SIGTERM);
      waitpid(daemon_, nullptr, 0);
    }
  }

  bool ready() {
    std::lock_guard lock(mutex_);
    return state_ == State::kReady;
  }
  const std::string& address() const { return address_; }
  // The record has the form "parent window|opened path|option count", or is empty before any call.
  std::string opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  enum class State { kStarting, kReady, kFailed };

  void Serve() {
    // A private main context, made thread-default before connecting, keeps the connection's method
    // calls on this thread's loop rather than the test thread's.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    // Declares only OpenDirectory(s, h, a{sv}) → o, the one portal method the command is expected
    // to call.
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.portal.OpenURI'>"
        "<method name='OpenDirectory'><arg type='s' direction='in'/>"
        "<arg type='h' direction='in'/><arg type='a{sv}' direction='in'/>"
        "<arg type='o' direction='out'/></method></interface></node>",
        nullptr);
    // Static, because the registration keeps a pointer to it; `this` is passed as user data so the
    // callback reaches the object.
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const char*, const char*, const char*, const char*,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
          static_cast<FakePortal*>(self)->OpenDirectory(parameters, invocation);
        },
        nullptr, nullptr, {}};
    bool ok = bus != nullptr &&
              g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop",
                                                node->interfaces[0], &vtable, this, nullptr,
                                                nullptr) != 0;
    if (ok) {
      // Claims the portal's well-known name, so calls addressed to the desktop portal reach this
      // object; no reply counts as failure.
      GVariant* owned = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      ok = owned != nullptr;
      if (owned != nullptr) g_variant_unref(owned);
    }
    // loop_ is set before the state changes under the mutex, so once the constructor's wait
    // returns, the destructor can read it.
    loop_ = g_main_loop_new(context, FALSE);
    {
      std::lock_guard lock(mutex_);
      state_ = ok ? State::kReady : State::kFailed;
    }
    changed_.notify_all();
    // On failure the thread cleans up and exits at once; otherwise the loop runs until the
    // destructor quits it.
    if (ok) g_main_loop_run(loop_);
    if (bus != nullptr) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  void OpenDirectory(GVariant* parameters, GDBusMethodInvocation* invocation) {
    const char* parent_window = nullptr;
    gint32 handle = -1;
    GVariant* options = nullptr;
    // The handle is an index into the message's descriptor list, not a descriptor number.
    g_variant_get(parameters, "(&sh@a{sv})", &parent_window, &handle, &options);
    GUnixFDList* fds = g_dbus_message_get_unix_fd_list(g_dbus_method_invocation_get_message(invocation));
    std::string opened = "<no descriptor>";
    if (fds != nullptr) {
      int fd = g_unix_fd_list_get(fds, handle, nullptr);
      char target[4096];
      // readlink on /proc/self/fd gives the path the descriptor names; it writes no terminating
      // NUL, so its length is used.
      ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target,
                                sizeof target);
      if (length > 0) opened.assign(target, static_cast<std::size_t>(length));
      close(fd);
    }
    {
      std::lock_guard lock(mutex_);
      // Recorded under the mutex because opened() reads it from the test thread.
      opened_ = std::string(parent_window) + "|" + opened + "|" +
                std::to_string(g_variant_n_children(options));
    }
    g_variant_unref(options);
    // Any object path satisfies the declared reply type.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(o)", "/org/freedesktop/portal/desktop/request/1_1/t"));
  }

  GPid daemon_ = 0;
  std::string address_;
  std::thread service_;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::kStarting;
  std::string opened_;
};

// Last in this file: it leaves the process's shared session connection
// pointing at a bus that is gone.
TEST_F(HostCommandsTest, ShowInFinderHandsTheOpenFileToThePortal) {
  // The space in the name shows the portal receives the file through its descriptor rather than a
  // URI.
  const std::string file = data_ + "/a b.txt";
  WriteFile(file, "x");
  WriteFile(root_ / "bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
            "<busconfig><type>session</type><listen>unix:path=" + (root_ / "bus") +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/></policy></busconfig>");
  // Built before FakeDesktop replaces PATH, so the real dbus-daemon can still be found.
  FakePortal portal(root_ / "bus.conf");
  ASSERT_TRUE(portal.ready()) << "no private session bus";
  FakeDesktop desktop(root_);  // no dbus-send, no xdg-open: only the portal can succeed
  // Overrides FakeDesktop's dead bus address with the private bus's address.
  g_setenv("DBUS_SESSION_BUS_ADDRESS", portal.address().c_str(), TRUE);

  EXPECT_EQ(JsonOf(Run("show_in_finder", WithPath(file))), "null");
  // An empty parent window, the file's own path rather than its folder, and no options.
  EXPECT_EQ(portal.opened(), "|" + file + "|0");
}

}  // namespace
}  // namespace quilvex::host
