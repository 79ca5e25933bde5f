/*
 * Runs the desktop program as a single-instance GTK application that shows the page in a WebKit
 * view. Run registers the application. A later process sends its arguments and working directory
 * to the running one through the "take-arguments" action and then ends. The first process instead
 * passes its own arguments to HostState, registers the window commands on the CommandRouter and
 * enters the main loop. The window and view are built on the first activation. HostState events
 * reach the page as JavaScript through Emit, and a "relaunch" command leaves a path that Run
 * executes once the loop has ended.
 */
#include "host/window/application.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/utf16.h"
#include "host/bridge/host_state.h"
#include "host/bridge/main_thread.h"
#include "host/window/menu_bar.h"
#include "host/window/schemes.h"
#include "host/window/selftest.h"

namespace quilvex::host {
namespace {

// GApplication registers under this id; a second process with the same id in the session finds
// itself remote.
constexpr char kApplicationId[] = "org.quilvex.Quilvex";
constexpr char kPageAddress[] = "quilvex://localhost/index.html";
// The size the window opens at; the minimum below is applied as a size request, so the user cannot
// shrink it further.
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 820;
constexpr int kMinimumWidth = 760;
constexpr int kMinimumHeight = 520;

// The parameter of the "take-arguments" action: working directory and arguments,
// as bytes, because neither has to be valid UTF-8.
constexpr char kArgumentsType[] = "(ayaay)";

// Produces a quoted JSON string literal by going through UTF-16 and the JSON serializer, so
// quotes, backslashes and control characters come out escaped; for example, a"b becomes "a\"b".
// Emit and the dialog answers rely on this to embed text in script and JSON.
std::string JsonString(std::string_view utf8) {
  return qx::json::SerializeUtf8(qx::json::Value(qx::Utf8ToUtf16(utf8)));
}

// Owns the GtkApplication, the one window and its web view, and the router and host state behind
// the bridge. The GTK callbacks receive this object as user data, so it must outlive the main
// loop, which RunApplication ensures by keeping it on its stack for the whole of Run.
class Application {
 public:
  // Skips argv[0]; the rest are kept as raw bytes, and with argc of 1 the list is empty.
  Application(int argc, char** argv) : arguments_(argv + 1, argv + argc) {}

  int Run();

 private:
  void Activate();
  void BuildWindow();
  void Emit(std::string_view name, std::string_view payload_json);
  void HandleArguments(const std::vector<std::string>& arguments, const std::string& cwd);
  void AddWindowCommands();
  void ReceiveEvent(const std::string& name, const qx::json::Value& payload);
  void RunFileDialog(GtkFileChooserAction action, const qx::json::Value& args, Reply reply);

  std::vector<std::string> arguments_;
  // Null until the first Activate builds the window; the window commands check it because they can
  // arrive before then.
  GtkApplication* gtk_ = nullptr;
  GtkWidget* window_ = nullptr;
  // Null until BuildWindow; Emit and the self-test drop scripts while it is null.
  WebKitWebView* view_ = nullptr;
  // The vertical box the view fills; SetMenuBar packs the menu bar at its start.
  GtkBox* box_ = nullptr;
  CommandRouter router_;
  HostState state_{HostState::Mode::kDesktop};
  // Read once at construction. When set, Run starts the self-test, and the "selftest" event prints
  // its report and ends the process.
  bool selftest_ = g_getenv("QUILVEX_SELFTEST") != nullptr;
  // Set only by the relaunch command; when non-empty, Run replaces the process with this program
  // after the loop returns.
  std::string relaunch_path_;
};

// Packs the working directory and every argument as bytestrings in the (ayaay) shape the
// take-arguments action declares. The result is floating, so the activation call that receives it
// consumes it.
GVariant* ArgumentsVariant(const std::vector<std::string>& arguments, const std::string& cwd) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("aay"));
  for (const std::string& argument : arguments) {
    g_variant_builder_add_value(&list, g_variant_new_bytestring(argument.c_str()));
  }
  return g_variant_new("(@ay@aay)", g_variant_new_bytestring(cwd.c_str()),
                       g_variant_builder_end(&list));
}

// The working directory, or "" when it can't be read (it was deleted, say):
// relative arguments then open nothing. g_get_current_dir would answer "/"
// there, and "etc/hostname" would become /etc/hostname.
std::string CurrentDirectory() {
  // Starts at 4096 bytes and doubles on ERANGE, so it tries 4096, 8192, … 1 MiB and then 2 MiB; a
  // failure at 2 MiB, or any other errno, gives "".
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (std::size_t{1} << 20)) return "";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// The take-arguments action is added before registration, so that a primary instance can receive
// forwarded arguments. The event sink, the arguments, the window commands and the activate handler
// are all in place before g_application_run starts the loop. A registration error ends Run with
// status 1.
int Application::Run() {
  gtk_ = gtk_application_new(kApplicationId, G_APPLICATION_DEFAULT_FLAGS);

  GSimpleAction* take = g_simple_action_new("take-arguments", G_VARIANT_TYPE(kArgumentsType));
  // This handler runs in the primary instance when a later process forwards its arguments. They go
  // to HostState, resolved against the sender's working directory rather than this process's, and
  // then the window is built or raised.
  g_signal_connect(take, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer self) {
                     const gchar* cwd = g_variant_get_bytestring(g_variant_get_child_value(parameter, 0));
                     GVariant* list = g_variant_get_child_value(parameter, 1);
                     std::vector<std::string> arguments;
                     // Each child is a bytestring, copied into a std::string up to its first NUL.
                     for (gsize i = 0; i < g_variant_n_children(list); ++i) {
                       GVariant* item = g_variant_get_child_value(list, i);
                       arguments.emplace_back(g_variant_get_bytestring(item));
                       g_variant_unref(item);
                     }
                     g_variant_unref(list);
                     auto* app = static_cast<Application*>(self);
                     app->HandleArguments(arguments, cwd);
                     app->Activate();
                   }),
                   this);
  g_action_map_add_action(G_ACTION_MAP(gtk_), G_ACTION(take));
  g_object_unref(take);

  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(gtk_), nullptr, &error)) {
    std::fprintf(stderr, "quilvex: %s\n", error->message);
    g_clear_error(&error);
    g_object_unref(gtk_);
    return 1;
  }
  // A remote instance does no window setup. It only forwards arguments_ and its working directory,
  // then returns the status of its short run.
  if (g_application_get_is_remote(G_APPLICATION(gtk_))) {
    // Another Quilvex runs in this session: it takes our files and comes
    // forward. Running this instance (which only activates the other) is also
    // what lets it leave D-Bus properly, without GLib's warning.
    g_action_group_activate_action(G_ACTION_GROUP(gtk_), "take-arguments",
                                   ArgumentsVariant(arguments_, CurrentDirectory()));
    char* program[] = {const_cast<char*>("quilvex"), nullptr};
    const int status = g_application_run(G_APPLICATION(gtk_), 1, program);
    g_object_unref(gtk_);
    return status;
  }

  // The window has one page, so every event is for it.
  state_.SetEventSink([this](std::string_view, std::string_view name, std::string_view payload) { Emit(name, payload); });
  // The primary instance resolves its own arguments against its own working directory.
  HandleArguments(arguments_, CurrentDirectory());
  AddWindowCommands();
  // GApplication emits activate when the primary's loop starts, and this builds the window.
  g_signal_connect(gtk_, "activate",
                   G_CALLBACK(+[](GApplication*, gpointer self) { static_cast<Application*>(self)->Activate(); }),
                   this);
  // Scripts from the self-test are evaluated in the view, and are dropped while the view does not
  // exist yet.
  if (selftest_) StartSelfTest([this](std::string script) {
      if (view_ != nullptr) {
        webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
      }
    });
  // Our own arguments were taken above; GApplication must not read them as options.
  char* program[] = {const_cast<char*>("quilvex"), nullptr};
  int status = g_application_run(G_APPLICATION(gtk_), 1, program);
  g_object_unref(gtk_);
  // Runs after the loop has ended and the application has been released. execl returns only when
  // it fails, and then Run returns the loop's status as usual.
  if (!relaunch_path_.empty()) {
    execl(relaunch_path_.c_str(), relaunch_path_.c_str(), static_cast<char*>(nullptr));
  }
  return status;
}

void Application::HandleArguments(const std::vector<std::string>& arguments, const std::string& cwd) {
  state_.TakeArguments(arguments, cwd);
}

// Builds the window only on the first call. Later calls, such as those after forwarded arguments,
// un-minimise and raise the existing one.
void Application::Activate() {
  if (window_ == nullptr) BuildWindow();
  gtk_window_deiconify(GTK_WINDOW(window_));
  gtk_window_present(GTK_WINDOW(window_));
}

void Application::BuildWindow() {
  window_ = gtk_application_window_new(gtk_);
  gtk_window_set_title(GTK_WINDOW(window_), "Quilvex");
  gtk_window_set_default_size(GTK_WINDOW(window_), kDefaultWidth, kDefaultHeight);
  gtk_widget_set_size_request(window_, kMinimumWidth, kMinimumHeight);
  // A missing icon resource is skipped, and the window keeps no icon.
  if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource("/org/quilvex/Quilvex/page/assets/quilvex-128.png", nullptr)) {
    gtk_window_set_icon(GTK_WINDOW(window_), icon);
    g_object_unref(icon);
  }

  // Activate lets BuildWindow run at most once per process, so the schemes are registered on the
  // shared default context only once.
  WebKitWebContext* context = webkit_web_context_get_default();
  RegisterSchemes(context, &router_, state_.engines_folder());
  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // The developer tools and console echo are each enabled only when their environment variable is
  // set, whatever its value.
  webkit_settings_set_enable_developer_extras(settings, g_getenv("QUILVEX_DEVTOOLS") != nullptr);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, g_getenv("QUILVEX_CONSOLE") != nullptr);

  // The web view shows our page and nothing else: links out go to the desktop's browser.
  g_signal_connect(view_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) -> gboolean {
                     // Other decisions, such as responses, return FALSE and so keep WebKit's
                     // default handling.
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                         type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                       return FALSE;
                     }
                     WebKitNavigationAction* action =
                         webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     if (g_str_has_prefix(uri, "quilvex://localhost/")) return FALSE;
                     webkit_policy_decision_ignore(decision);
                     if (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://")) {
                       g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
                     }
                     return TRUE;
                   }),
                   nullptr);

  // A page that loads again starts from nothing: the workers of the one before go.
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     // Tells HostState the page is gone when a load starts, including the first
                     // load and any reload.
                     if (event == WEBKIT_LOAD_STARTED) static_cast<Application*>(self)->state_.PageGone(kWindowPage);
                   }),
                   this);

  // The view is packed at the end and takes all spare space, which leaves the start of the box for
  // a menu bar.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  box_ = GTK_BOX(box);
  gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);
  webkit_web_view_load_uri(view_, kPageAddress);
  gtk_widget_show_all(window_);
}

// Builds a call to the page's emit hook. The leading check makes the call do nothing until the
// page defines window.__quilvex. payload_json is pasted in as it is, so it must already be valid
// JSON. For name "menu" and payload {"id":"open"} the script is
// window.__quilvex&&window.__quilvex.emit("menu",{"id":"open"}).
void Application::Emit(std::string_view name, std::string_view payload_json) {
  std::string script = "window.__quilvex&&window.__quilvex.emit(" + JsonString(name) + "," +
                       std::string(payload_json) + ")";
  // HostState may emit from any thread, so the evaluation is posted to the main thread. An event
  // sent before the view exists is dropped.
  RunOnMainThread([this, script = std::move(script)] {
    if (view_ == nullptr) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

// Acts only on "selftest" while the self-test is on. It prints the report, or an empty line when
// the payload is not a string, then flushes and ends the process with status 0 without shutting
// GTK down. Every other name is ignored.
void Application::ReceiveEvent(const std::string& name, const qx::json::Value& payload) {
  if (name == "selftest" && selftest_) {
    std::string report = payload.is_string() ? qx::Utf16ToUtf8(payload.as_string()) : "";
    std::printf("%s\n", report.c_str());
    std::fflush(stdout);
    _exit(0);
  }
}

// Registers the shared host and worker commands first, then the window commands. Each handler that
// needs a field replies with an error before any GTK work when the body does not parse or the
// field is missing or has the wrong type. GTK work is posted to the main thread, where window_ may
// still be null.
void Application::AddWindowCommands() {
  AddHostCommands(router_, state_);
  AddWorkerCommands(router_, state_);
  router_.Add("emit", [this](const BridgeRequest& request, Reply reply) {
    auto args = qx::json::ParseUtf8(request.body);
    // A body that does not parse, or one without a string "name", is rejected. A missing payload
    // is passed on as an empty JSON value.
    const qx::json::Value* name = args.ok() ? args.value().Find(u"name") : nullptr;
    if (name == nullptr || !name->is_string()) {
      reply(BridgeAnswer::Error("An event needs a name."));
      return;
    }
    const qx::json::Value* payload = args.value().Find(u"payload");
    ReceiveEvent(qx::Utf16ToUtf8(name->as_string()), payload ? *payload : qx::json::Value());
    reply(BridgeAnswer::Nothing());
  });
  router_.Add("set_title", [this](const BridgeRequest& request, Reply reply) {
    auto args = qx::json::ParseUtf8(request.body);
    const qx::json::Value* title = args.ok() ? args.value().Find(u"title") : nullptr;
    if (title == nullptr || !title->is_string()) {
      reply(BridgeAnswer::Error("A title needs text."));
      return;
    }
    std::string text = qx::Utf16ToUtf8(title->as_string());
    RunOnMainThread([this, text, reply] {
      if (window_ != nullptr) gtk_window_set_title(GTK_WINDOW(window_), text.c_str());
      reply(BridgeAnswer::Nothing());
    });
  });
  // Answers false when there is no window yet, or when it has no GdkWindow because it is not
  // realised.
  router_.Add("is_fullscreen", [this](const BridgeRequest&, Reply reply) {
    RunOnMainThread([this, reply] {
      bool full = false;
      if (window_ != nullptr) {
        GdkWindow* gdk = gtk_widget_get_window(window_);
        full = gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
      }
      reply(BridgeAnswer::Json(full ? "true" : "false"));
    });
  });
  router_.Add("set_fullscreen", [this](const BridgeRequest& request, Reply reply) {
    auto args = qx::json::ParseUtf8(request.body);
    const qx::json::Value* on = args.ok() ? args.value().Find(u"fullscreen") : nullptr;
    // Only a JSON boolean is accepted, so "fullscreen": 1 or "true" is an error.
    if (on == nullptr || !on->is_bool()) {
      reply(BridgeAnswer::Error("Full screen needs true or false."));
      return;
    }
    const bool full = on->as_bool();
    RunOnMainThread([this, full, reply] {
      if (window_ != nullptr) {
        if (full) gtk_window_fullscreen(GTK_WINDOW(window_));
        else gtk_window_unfullscreen(GTK_WINDOW(window_));
      }
      reply(BridgeAnswer::Nothing());
    });
  });
  router_.Add("set_menu", [this](const BridgeRequest& request, Reply reply) {
    auto args = qx::json::ParseUtf8(request.body);
    const qx::json::Value* menus = args.ok() ? args.value().Find(u"menus") : nullptr;
    if (menus == nullptr) {
      reply(BridgeAnswer::Error("The menu bar needs its menus."));
      return;
    }
    // Copies the menus because the parsed arguments are gone when the posted task runs.
    RunOnMainThread([this, menus = *menus, reply] {
      if (window_ == nullptr) {
        reply(BridgeAnswer::Error("There is no window for a menu bar."));
        return;
      }
      // Each chosen item's id reaches the page as a "menu" event through Emit.
      std::string error = SetMenuBar(GTK_WINDOW(window_), box_, view_, menus, [this](const std::string& id) {
        Emit("menu", "{\"id\":" + JsonString(id) + "}");
      });
      reply(error.empty() ? BridgeAnswer::Nothing() : BridgeAnswer::Error(error));
    });
  });
  // The three dialog commands share one handler and differ only in the chooser action.
  const std::pair<const char*, GtkFileChooserAction> dialogs[] = {
      {"dialog_open", GTK_FILE_CHOOSER_ACTION_OPEN},
      {"dialog_save", GTK_FILE_CHOOSER_ACTION_SAVE},
      {"dialog_folder", GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER},
  };
  for (const auto& [name, action] : dialogs) {
    router_.Add(name, [this, action](const BridgeRequest& request, Reply reply) {
      auto args = qx::json::ParseUtf8(request.body);
      // A body that does not parse, or one that is not an object, becomes an empty object, so
      // every option takes its default.
      qx::json::Value value = args.ok() && args.value().is_object() ? args.value() : qx::json::Value(qx::json::Object{});
      RunOnMainThread([this, action, value = std::move(value), reply] {
        if (window_ == nullptr) {
          // Without a window the answer is null, the same as a cancelled dialog.
          reply(BridgeAnswer::Json("null"));
          return;
        }
        RunFileDialog(action, value, reply);
      });
    });
  }
  router_.Add("relaunch", [this](const BridgeRequest&, Reply reply) {
    // Start a fresh process once this one has let go of the single-instance name.
    gchar* program = g_file_read_link("/proc/self/exe", nullptr);
    if (program == nullptr) {
      reply(BridgeAnswer::Error("Quilvex couldn’t find its own program to start again."));
      return;
    }
    std::string path = program;
    g_free(program);
    // Replies first so the page gets its answer. The quit is then posted, and Run reads
    // relaunch_path_ once g_application_run has returned.
    reply(BridgeAnswer::Nothing());
    RunOnMainThread([this, path] {
      relaunch_path_ = path;
      g_application_quit(G_APPLICATION(gtk_));
    });
  });
  router_.Add("quit", [this](const BridgeRequest&, Reply reply) {
    // Replies before quitting so the request is answered while the loop still runs.
    reply(BridgeAnswer::Nothing());
    RunOnMainThread([this] { g_application_quit(G_APPLICATION(gtk_)); });
  });
}

// Shows a modal native chooser and answers asynchronously. The reply travels in a heap Pending
// that the signal's destroy notify frees. The answer is the chosen path as a JSON string, or null
// on cancel or when the choice has no local filename.
void Application::RunFileDialog(GtkFileChooserAction action, const qx::json::Value& args, Reply reply) {
  const bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
  const bool folder = action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  // A string "title" in the arguments replaces these defaults.
  std::string title = folder ? "Choose a folder to search" : save ? "Save" : "Open";
  if (const qx::json::Value* given = args.Find(u"title"); given && given->is_string()) {
    title = qx::Utf16ToUtf8(given->as_string());
  }
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), GTK_WINDOW(window_), action,
                                                             save ? "Save" : folder ? "Choose" : "Open", "Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  if (save) {
    // Only a save dialog asks before overwriting and takes a suggested file name.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (const qx::json::Value* name = args.Find(u"name"); name && name->is_string()) {
      gtk_file_chooser_set_current_name(chooser, qx::Utf16ToUtf8(name->as_string()).c_str());
    }
  }
  const qx::json::Value* filter = args.Find(u"filter");
  // Folder choosers ignore the filter. Each string extension becomes a pattern, so ["md","txt"]
  // adds "*.md" and "*.txt"; other entries are skipped.
  if (!folder && filter != nullptr && filter->is_object()) {
    GtkFileFilter* file_filter = gtk_file_filter_new();
    if (const qx::json::Value* name = filter->Find(u"name"); name && name->is_string()) {
      gtk_file_filter_set_name(file_filter, qx::Utf16ToUtf8(name->as_string()).c_str());
    }
    if (const qx::json::Value* extensions = filter->Find(u"extensions"); extensions && extensions->is_array()) {
      for (const qx::json::Value& extension : extensions->as_array()) {
        if (extension.is_string()) {
          gtk_file_filter_add_pattern(file_filter, ("*." + qx::Utf16ToUtf8(extension.as_string())).c_str());
        }
      }
    }
    gtk_file_chooser_add_filter(chooser, file_filter);
  }
  struct Pending {
    Application* app;
    Reply reply;
  };
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkNativeDialog* native, gint response, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        std::string answer = "null";
        if (response == GTK_RESPONSE_ACCEPT) {
          if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
            // A picked path is the user's grant: the page may use it from now on, and after a restart.
            (void)pending->app->state_.scope().Add(path);
            answer = JsonString(path);
            g_free(path);
          }
        }
        pending->reply(BridgeAnswer::Json(answer));
        // Releases the dialog that gtk_file_chooser_native_new created, once it has answered.
        g_object_unref(native);
      }),
      new Pending{this, std::move(reply)},
      [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, static_cast<GConnectFlags>(0));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

// Keeps the Application on this stack frame for the whole of Run, as its GTK callbacks need.
int RunApplication(int argc, char** argv) {
  Application application(argc, argv);
  return application.Run();
}

}  // namespace quilvex::host
