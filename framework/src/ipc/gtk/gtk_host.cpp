/*
 * Answers the modules' questions about windows, views, monitors and directories, and carries out
 * their requests, through GTK, GDK and GLib. Windows and views are found by label in views_, which
 * holds plain pointers, so a view has to be removed before it is gone. Sizes and positions leave
 * here in physical pixels, while GTK counts in logical ones. Events go out as scripts run in the
 * bridge's isolated world, and restart and exit are put off to the main loop. The GTK calls belong
 * on the thread that runs that loop.
 */
#include "ipc/gtk/gtk_host.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ipc/bridge.hpp"

namespace fw::ipc {
namespace {

// Widens before multiplying, so the product cannot overflow an int. A width of 800 at scale 2
// gives 1600.
std::int64_t physical(int logical, int scale) {
  return static_cast<std::int64_t>(logical) * scale;
}

modules::MonitorInfo monitor_info(GdkMonitor* m) {
  modules::MonitorInfo info;
  const int scale = gdk_monitor_get_scale_factor(m);
  GdkRectangle g{}, w{};
  gdk_monitor_get_geometry(m, &g);
  // The work area is the part of the monitor that panels and docks leave free.
  gdk_monitor_get_workarea(m, &w);
  if (const char* model = gdk_monitor_get_model(m)) info.name = model;
  info.position = {physical(g.x, scale), physical(g.y, scale)};
  info.size = {physical(g.width, scale), physical(g.height, scale)};
  info.work_position = {physical(w.x, scale), physical(w.y, scale)};
  info.work_size = {physical(w.width, scale), physical(w.height, scale)};
  info.scale_factor = scale;
  return info;
}

// The whole command line of this process, as it was started.
std::vector<std::string> own_arguments() {
  // The file holds the arguments one after another, each closed by a zero byte. For "app" and
  // "--x" the length is 8: the loop reads at 0 and 4 and stops at 8. An empty argument still moves
  // on by one byte and is kept. If the file cannot be read the list is empty, and restart_now then
  // spawns nothing.
  std::vector<std::string> args;
  gchar* data = nullptr;
  gsize length = 0;
  if (!g_file_get_contents("/proc/self/cmdline", &data, &length, nullptr)) return args;
  for (gsize at = 0; at < length;) {
    const std::string arg(data + at);
    at += arg.size() + 1;
    args.push_back(arg);
  }
  g_free(data);
  return args;
}

// Runs from the main loop and does not return. The executable is found through /proc, so neither
// the current directory nor PATH matters.
gboolean restart_now(gpointer) {
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  std::vector<std::string> args = own_arguments();
  if (exe && !args.empty()) {
    // argv borrows its strings from exe and args; both must stay untouched until the spawn call is
    // done. The closing null marks the end of the list.
    std::vector<gchar*> argv;
    argv.push_back(exe);  // the file, then the arguments with their own first one
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_FILE_AND_ARGV_ZERO, nullptr, nullptr,
                  nullptr, nullptr);
  }
  g_free(exe);
  std::exit(0);
}

// The exit code travels inside the pointer itself, so there is nothing to free.
gboolean exit_now(gpointer code) {
  std::exit(GPOINTER_TO_INT(code));
}

}  // namespace

// Compares addresses without touching the view, so it also works while the view is being torn
// down. An unknown view changes nothing.
void GtkHost::remove(WebKitWebView* view) {
  std::erase_if(views_, [&](const HostedView& v) { return v.view == view; });
}

// Goes from a view with this label up to its toplevel. A view that is not inside a window is its
// own toplevel, hence the type check; the search then goes on with the next view. Null means that
// no hosted view leads to such a window.
GtkWindow* GtkHost::find_window(std::string_view label) const {
  for (const auto& v : views_) {
    if (v.window_label != label) continue;
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(v.view));
    if (GTK_IS_WINDOW(top)) return GTK_WINDOW(top);
  }
  return nullptr;
}

// Views can share a window, so a label is added only once, at its first place in views_.
std::vector<std::string> GtkHost::window_labels() {
  std::vector<std::string> labels;
  for (const auto& v : views_)
    if (std::find(labels.begin(), labels.end(), v.window_label) == labels.end())
      labels.push_back(v.window_label);
  return labels;
}

// None when the label is unknown. What GTK knows comes from the widget; positions, frame and
// window states need the GDK window, which exists only once the widget is realized.
std::optional<modules::WindowFacts> GtkHost::window(std::string_view label) {
  GtkWindow* win = find_window(label);
  if (!win) return std::nullopt;
  GtkWidget* widget = GTK_WIDGET(win);
  modules::WindowFacts f;
  const int scale = gtk_widget_get_scale_factor(widget);
  f.scale_factor = scale;
  if (const char* title = gtk_window_get_title(win)) f.title = title;
  int width = 0, height = 0;
  gtk_window_get_size(win, &width, &height);
  f.inner_size = {physical(width, scale), physical(height, scale)};
  // Stands until the frame is known; a window that was never realized reports its inner size for
  // both.
  f.outer_size = f.inner_size;
  if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
    int x = 0, y = 0;
    // The origin is the corner of the content on the screen, while the frame extents below take in
    // the window manager's border and title bar.
    gdk_window_get_origin(gdk, &x, &y);
    f.inner_position = {physical(x, scale), physical(y, scale)};
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    f.outer_position = {physical(frame.x, scale), physical(frame.y, scale)};
    f.outer_size = {physical(frame.width, scale), physical(frame.height, scale)};
    // These flags are the state last reported by the window system, so a change just asked for may
    // not show yet.
    const GdkWindowState state = gdk_window_get_state(gdk);
    f.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
    f.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
    f.maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
    f.always_on_top = state & GDK_WINDOW_STATE_ABOVE;
  } else {
    f.outer_position = f.inner_position;
  }
  f.focused = gtk_window_is_active(win);
  f.decorated = gtk_window_get_decorated(win);
  f.resizable = gtk_window_get_resizable(win);
  f.maximizable = f.resizable;  // GTK has no separate switch
  f.minimizable = true;
  f.closable = gtk_window_get_deletable(win);
  // This is the widget's own show flag; a minimized window can still count as visible.
  f.visible = gtk_widget_get_visible(widget);
  f.enabled = gtk_widget_get_sensitive(widget);
  gboolean dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark,
               "gtk-theme-name", &theme_name, nullptr);
  // Either sign is enough: "Adwaita-dark" counts as dark even with the setting off. The suffix
  // test is case-sensitive.
  const bool dark_name = theme_name && g_str_has_suffix(theme_name, "-dark");
  // g_object_get returned a copy of the name, which is ours to free.
  g_free(theme_name);
  f.theme = (dark || dark_name) ? "dark" : "light";
  return f;
}

// The result says whether the window was found, not whether its state changed: the window manager
// acts on the request later.
bool GtkHost::toggle_maximize(std::string_view label) {
  GtkWindow* win = find_window(label);
  if (!win) return false;
  if (gtk_window_is_maximized(win)) {
    gtk_window_unmaximize(win);
  } else {
    gtk_window_maximize(win);
  }
  return true;
}

// Without a display the list is empty, not an error.
std::vector<modules::MonitorInfo> GtkHost::monitors() {
  std::vector<modules::MonitorInfo> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  const int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i)
    if (GdkMonitor* m = gdk_display_get_monitor(display, i)) out.push_back(monitor_info(m));
  return out;
}

std::optional<modules::MonitorInfo> GtkHost::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* m = gdk_display_get_primary_monitor(display);
  // An X server without a primary output still has a first monitor.
  if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
  if (!m) return std::nullopt;
  return monitor_info(m);
}

// A missing display, seat or pointer falls through to the one null check, which gives none.
std::optional<modules::Position> GtkHost::cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  GdkScreen* screen = nullptr;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, &screen, &x, &y);
  // Uses the scale of the monitor under the pointer, or 1 if there is none. Point (100, 50) at
  // scale 2 gives (200, 100).
  int scale = 1;
  if (GdkMonitor* m = gdk_display_get_monitor_at_point(display, x, y))
    scale = gdk_monitor_get_scale_factor(m);
  return modules::Position{physical(x, scale), physical(y, scale)};
}

std::vector<modules::WebviewFacts> GtkHost::webviews() {
  std::vector<modules::WebviewFacts> out;
  for (const auto& v : views_) {
    GtkWidget* widget = GTK_WIDGET(v.view);
    const int scale = gtk_widget_get_scale_factor(widget);
    modules::WebviewFacts f;
    f.label = v.webview_label;
    f.window_label = v.window_label;
    int x = 0, y = 0;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    // Gives the view's corner relative to its window, not the screen. A view without a window
    // around it stays at 0, 0.
    if (top != widget) gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    f.position = {physical(x, scale), physical(y, scale)};
    f.size = {physical(gtk_widget_get_allocated_width(widget), scale),
              physical(gtk_widget_get_allocated_height(widget), scale)};
    out.push_back(std::move(f));
  }
  return out;
}

// False means an unknown label or a view without developer tools; true means the inspector was
// told to open or close.
bool GtkHost::toggle_devtools(std::string_view webview_label) {
  for (const auto& v : views_) {
    if (v.webview_label != webview_label) continue;
    // Only a view whose settings allow developer tools has them.
    WebKitSettings* settings = webkit_web_view_get_settings(v.view);
    if (!webkit_settings_get_enable_developer_extras(settings)) return false;
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(v.view);
    // The inspector has a web view of its own only while it is loaded, so this serves as the test
    // for open.
    if (webkit_web_inspector_get_web_view(inspector)) {
      webkit_web_inspector_close(inspector);
    } else {
      webkit_web_inspector_show(inspector);
    }
    return true;
  }
  return false;
}

// Nothing reports back: there is no callback for the script's result or errors, and an unknown
// label sends nothing. The script must run in bridge_world, because __keloDeliver is defined
// there.
void GtkHost::deliver_event(std::string_view webview_label, std::uint64_t handler,
                            const std::string& event_json) {
  const std::string script = event_delivery_script(handler, event_json);
  for (const auto& v : views_)
    if (v.webview_label == webview_label)
      webkit_web_view_evaluate_javascript(v.view, script.data(), static_cast<gssize>(script.size()),
                                          bridge_world, nullptr, nullptr, nullptr, nullptr);
}

// None covers both an unknown name and a directory the system does not have set.
std::optional<std::string> GtkHost::base_directory(std::string_view name) {
  // Takes a copy and treats an empty path like a missing one. The strings it is given belong to
  // GLib and must not be freed.
  auto from = [](const char* dir) -> std::optional<std::string> {
    if (!dir || !*dir) return std::nullopt;
    return std::string(dir);
  };
  // The user's special directories may be unconfigured, and GLib then returns null.
  auto special = [&](GUserDirectory d) { return from(g_get_user_special_dir(d)); };
  if (name == "home") return from(g_get_home_dir());
  if (name == "cache") return from(g_get_user_cache_dir());
  if (name == "config") return from(g_get_user_config_dir());
  if (name == "data") return from(g_get_user_data_dir());
  if (name == "temp") return from(g_get_tmp_dir());
  if (name == "runtime") return from(g_get_user_runtime_dir());
  if (name == "music") return special(G_USER_DIRECTORY_MUSIC);
  if (name == "documents") return special(G_USER_DIRECTORY_DOCUMENTS);
  if (name == "downloads") return special(G_USER_DIRECTORY_DOWNLOAD);
  if (name == "pictures") return special(G_USER_DIRECTORY_PICTURES);
  if (name == "public") return special(G_USER_DIRECTORY_PUBLIC_SHARE);
  if (name == "videos") return special(G_USER_DIRECTORY_VIDEOS);
  if (name == "desktop") return special(G_USER_DIRECTORY_DESKTOP);
  if (name == "templates") return special(G_USER_DIRECTORY_TEMPLATES);
  if (name == "executable_dir") {
    const char* home = g_get_home_dir();
    if (!home) return std::nullopt;
    return std::string(home) + "/.local/bin";
  }
  // The directory of the running executable: /opt/app/bin/app gives /opt/app/bin. Unlike the paths
  // above, both strings here are allocated for the caller, so they are freed after the copy.
  if (name == "resources") {
    gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
    if (!exe) return std::nullopt;
    gchar* dir = g_path_get_dirname(exe);
    std::string out = dir;
    g_free(dir);
    g_free(exe);
    return out;
  }
  return std::nullopt;
}

std::string GtkHost::current_directory() {
  gchar* dir = g_get_current_dir();
  std::string out = dir;
  g_free(dir);
  return out;
}

// Later than the answer already queued for the page, so the page gets it before the end.
void GtkHost::restart() {
  g_idle_add(restart_now, nullptr);
}

// Returns to the caller at once; the process ends when the main loop next becomes idle, which
// leaves time for the answer as in restart.
void GtkHost::exit(int code) {
  g_idle_add(exit_now, GINT_TO_POINTER(code));
}

}  // namespace fw::ipc
