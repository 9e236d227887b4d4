// The Linux host: GTK 3 windows around WebKitGTK views, one web context per application.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

#include "framework/builder.hpp"
#include "framework/gtk_channel.hpp"
#include "scheme.hpp"

namespace fw {
namespace {

// Must stay at one address once open_windows has run: the scheme handler, the channels, the icon
// and the destroy handlers hold pointers to this object or into context_. That is why build keeps
// it behind a unique_ptr.
class GtkApp final : public App {
 public:
  GtkApp(Context context, std::vector<Plugin> plugins, CommandHandler handler)
      : context_(std::move(context)), plugins_(std::move(plugins)), handler_(std::move(handler)) {}

  // Call once, before run. Stops at the first window that fails and returns its error; entries
  // with create off are skipped, so success can also mean that no window was opened.
  std::optional<BuildError> open_windows() {
    web_context_ = webkit_web_context_new();
    // Before any view exists: the sandbox applies to web processes spawned from now on.
    webkit_web_context_set_sandbox_enabled(web_context_, TRUE);
    // Passes the address of context_.assets, and has to come before the first view loads a page of
    // this scheme.
    gtk::register_scheme(web_context_, context_.assets);
    for (const WindowConfig& w : context_.config.windows) {
      if (!w.create) continue;
      if (auto err = open_window(w)) return err;
    }
    return std::nullopt;
  }

  // With no open window the main loop is skipped, because only the last destroy handler would end
  // it. The callback still gets ready, exit_requested and exit, in that order.
  [[noreturn]] void run(RunCallback callback) override {
    if (callback) callback(*this, RunEvent::ready);
    if (open_ > 0) gtk_main();
    if (callback) callback(*this, RunEvent::exit_requested);
    if (callback) callback(*this, RunEvent::exit);
    std::fflush(nullptr);
    std::exit(0);
  }

 private:
  std::optional<BuildError> open_window(const WindowConfig& w) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!window) return BuildError{BuildError::Kind::window, "cannot create window " + w.label};
    GtkWindow* win = GTK_WINDOW(window);
    gtk_window_set_title(win, w.title.c_str());
    gtk_window_set_role(win, w.label.c_str());  // the label, visible to the window manager
    gtk_window_set_default_size(win, static_cast<gint>(w.width), static_cast<gint>(w.height));
    GdkGeometry hints{};
    int mask = 0;
    // GTK takes both minimum sizes under one flag, so a missing one becomes 0: a min_width of 400
    // alone gives 400 by 0. The maximum works the same way, with G_MAXSHORT standing for no limit.
    if (w.min_width || w.min_height) {
      hints.min_width = static_cast<gint>(w.min_width.value_or(0));
      hints.min_height = static_cast<gint>(w.min_height.value_or(0));
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (w.max_width || w.max_height) {
      hints.max_width = static_cast<gint>(w.max_width.value_or(G_MAXSHORT));
      hints.max_height = static_cast<gint>(w.max_height.value_or(G_MAXSHORT));
      mask |= GDK_HINT_MAX_SIZE;
    }
    if (mask) gtk_window_set_geometry_hints(win, nullptr, &hints, GdkWindowHints(mask));
    // A position counts only when both coordinates are given; with x alone, center decides.
    if (w.x && w.y)
      gtk_window_move(win, static_cast<gint>(*w.x), static_cast<gint>(*w.y));
    else if (w.center)
      gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(win, w.resizable);
    gtk_window_set_decorated(win, w.decorations);
    gtk_window_set_deletable(win, w.closable);
    gtk_window_set_keep_above(win, w.always_on_top);
    gtk_window_set_keep_below(win, w.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(win, w.skip_taskbar);
    gtk_window_set_accept_focus(win, w.focus);
    if (w.maximized) gtk_window_maximize(win);
    if (w.fullscreen) gtk_window_fullscreen(win);
    // The test guards icon(), which reads default_window_icon without checking it.
    if (icon_ || context_.default_window_icon) gtk_window_set_icon(win, icon());

    GtkWidget* view = webkit_web_view_new_with_context(web_context_);
    if (!view) return BuildError{BuildError::Kind::webview, "cannot create webview " + w.label};
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    if (w.user_agent) webkit_settings_set_user_agent(settings, w.user_agent->c_str());
    install_channel(WEBKIT_WEB_VIEW(view), w);  // before the first load
#ifdef FW_LOAD_PROBE
    // Benchmark builds only: report when the start page has finished loading.
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer) {
                       if (e == WEBKIT_LOAD_FINISHED)
                         std::fprintf(stderr, "load-finished %lld\n",
                                      static_cast<long long>(g_get_monotonic_time()));
                     }),
                     nullptr);
#endif
    gtk_container_add(GTK_CONTAINER(window), view);
    std::string start = std::string(gtk::kPrefix) + "/" + w.url;
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), start.c_str());

    // Counted after both error returns, so a window that failed half-way does not hold up the
    // count. Each destroy takes one off, and the one that reaches 0 ends gtk_main.
    ++open_;
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       auto* app = static_cast<GtkApp*>(self);
                       if (--app->open_ == 0) gtk_main_quit();
                     }),
                     this);
    // A window left hidden here is still counted, so the main loop keeps running for it.
    if (w.visible) gtk_widget_show_all(window);
    return std::nullopt;
  }

  // Window and webview share one label, since each window holds a single view. The channel gets a
  // pointer to context_.tables, not a copy.
  void install_channel(WebKitWebView* view, const WindowConfig& w) {
    ipc::ChannelSetup setup;
    setup.window_label = w.label;
    setup.webview_label = w.label;
    setup.tables = &context_.tables;
    setup.origin = {gtk::kScheme, gtk::kHost, ""};
    setup.app_handler = handler_;
    setup.app = {context_.config.product_name, to_string(context_.package.version),
                 context_.config.identifier};
    for (const Plugin& p : plugins_) setup.plugins.push_back(p.name);
    setup.plugin_settings = context_.config.plugins;
    ipc::install_channel(view, std::move(setup));
  }

  // Builds the pixbuf on first use and shares it between windows. Rows are packed without padding,
  // so the stride is width times 4: 128 bytes for a 32 pixel wide icon.
  GdkPixbuf* icon() {
    if (!icon_) {
      const Icon& i = *context_.default_window_icon;
      GBytes* bytes = g_bytes_new_static(i.rgba.data(), i.rgba.size());  // lives in context_
      icon_ =
          gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(i.width),
                                    static_cast<int>(i.height), static_cast<int>(i.width * 4));
      // The pixbuf holds its own reference to the bytes.
      g_bytes_unref(bytes);
    }
    return icon_;
  }

  Context context_;
  std::vector<Plugin> plugins_;
  CommandHandler handler_;
  WebKitWebContext* web_context_ = nullptr;
  GdkPixbuf* icon_ = nullptr;
  // Windows counted by open_window and not yet destroyed.
  int open_ = 0;
};

}  // namespace

BuildResult Builder::build(Context context) && {
  BuildResult r;
  if (!gtk_init_check(nullptr, nullptr)) {
    r.error = {BuildError::Kind::runtime, "cannot open display"};
    return r;
  }
  // Plugins read the configuration here, before the context is moved into the app.
  if (auto err = initialise_plugins(plugins_, context.config)) {
    r.error = *err;
    return r;
  }
  auto app = std::make_unique<GtkApp>(std::move(context), std::move(plugins_), std::move(handler_));
  if (auto err = app->open_windows()) {
    r.error = *err;
    return r;
  }
  r.app = std::move(app);
  return r;
}

}  // namespace fw
