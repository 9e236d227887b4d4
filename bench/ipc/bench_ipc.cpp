// Round trips through the invoke channel against a bare script-message echo in the same engine,
// and calls with large JSON bodies. Needs a display: uses $DISPLAY, or starts its own Xvfb.
// Each benchmark iteration is one batch of sequential calls made by the page; the time is the
// batch's wall time on the native side, reported per call.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "args.hpp"
#include "framework/gtk_channel.hpp"

namespace {

// Loads a page whose script makes batches of calls to the native side, through the invoke channel
// or through a bare message handler that replies. one_batch starts a batch by evaluating
// JavaScript, then wait_done runs the main loop until the page posts to benchDone, so batches
// never overlap. Samples collect in per_call_us and pair_ratios, from which main prints medians
// after the benchmarks. The handlers must be in place before the page loads, and the page's first
// message must be consumed before the first batch.
constexpr int batch = 100;

// Each function awaits one call before making the next, and reports once after the last. (i * 7) &
// 255 passes through all 256 values, which average 2.57 digits; with a comma each, 17,400 of them
// take about 62,100 characters.
constexpr const char* page = R"HTML(<!doctype html><html><body><script>
const K = window.__KELO__;
const echo = window.webkit.messageHandlers.benchEcho;
const done = (n) => window.webkit.messageHandlers.benchDone.postMessage(String(n));
function bigData(n) { return Array.from({ length: n }, (_, i) => (i * 7) & 255); }
const data64k = bigData(65536);
// About 64 KiB of JSON text: values 0..255 written with a comma each.
const text64k = bigData(17400);
const receipt = (data) => ({ kind: 'network', address: '192.168.1.50:9100', data });
window.bench = {
  async invoke(n) { for (let i = 0; i < n; i++) await K.invoke('echo', {}); done(n); },
  async bare(n) { for (let i = 0; i < n; i++) await echo.postMessage('{}'); done(n); },
  async data64k(n) { for (let i = 0; i < n; i++) await K.invoke('print', receipt(data64k)); done(n); },
  async body64k(n) { for (let i = 0; i < n; i++) await K.invoke('print', receipt(text64k)); done(n); },
  async body64kDom(n) { for (let i = 0; i < n; i++) await K.invoke('sum', receipt(text64k)); done(n); },
  async body64kLen(n) { for (let i = 0; i < n; i++) await K.invoke('len', { data: text64k }); done(n); },
  async bare64k(n) {
    for (let i = 0; i < n; i++) await echo.postMessage(JSON.stringify({ data: text64k }));
    done(n);
  },
};
done(0);
</script></body></html>)HTML";

WebKitWebView* view = nullptr;
// Set by on_done and cleared by wait_done, so one message ends exactly one wait.
bool finished = false;
std::map<std::string, std::vector<double>> per_call_us;  // samples per benchmark

void on_done(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  finished = true;
}

gboolean on_echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer) {
  gchar* text = jsc_value_to_string(value);
  // Large messages get their length back, as the invoke benchmarks of large bodies do.
  const std::string back = std::strlen(text) > 64 ? std::to_string(std::strlen(text)) : text;
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), back.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_free(text);
  // TRUE tells WebKit that the message was handled and has its reply.
  return TRUE;
}

// Passing TRUE makes each iteration sleep until an event is ready, so waiting doesn't burn
// processor time. If the message has already come, this returns at once.
void wait_done() {
  while (!finished) g_main_context_iteration(nullptr, TRUE);
  finished = false;
}

// Answers the commands the page sends and returns true for them; false means the command isn't one
// of these. Each handled command must respond, since the page awaits every answer and a call left
// open would keep wait_done from returning.
bool app_handler(fw::InvokeRequest& req) {
  if (req.command == "echo") {
    req.respond(fw::answer_ok(std::string(req.body)));
    return true;
  }
  if (req.command == "len") {
    req.respond(fw::answer_ok(std::to_string(req.body.size())));
    return true;
  }
  if (req.command == "print") {
    // What a receipt costs the shell: its own argument decoder, as print_raw runs it.
    auto args = kelo::decode_print_raw_args(req.kind, req.body);
    if (const auto* error = std::get_if<kelo::ErrorText>(&args)) {
      req.respond(fw::answer_error(error->text));
      return true;
    }
    std::uint64_t sum = 0;
    // Reads every decoded byte and gives the page a small answer, so the reply adds little to the
    // time. Even 65,536 values of 255 sum to under 17 million.
    for (std::uint8_t v : std::get<kelo::PrintRawArgs>(args).data) sum += v;
    req.respond(fw::answer_ok(std::to_string(sum)));
    return true;
  }
  if (req.command == "sum") {
    // The same sum as "print", but through a complete JSON document; the gap between the two is
    // the price of building that document. The false argument turns off parse exceptions.
    auto args = nlohmann::json::parse(req.body, nullptr, false);
    std::uint64_t sum = 0;
    for (const auto& v : args["data"]) sum += v.get<std::uint64_t>();
    req.respond(fw::answer_ok(std::to_string(sum)));
    return true;
  }
  return false;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  // The stream reads page in place. It is a string literal, so there is nothing to free and no
  // destroy function; -1 means the length is found from the terminating zero.
  GInputStream* s = g_memory_input_stream_new_from_data(page, -1, nullptr);
  webkit_uri_scheme_request_finish(request, s, -1, "text/html");
  g_object_unref(s);
}

// Seconds per call of one batch of `calls` sequential calls made by the page.
double one_batch(const std::string& fn, int calls) {
  // For "bare" and 100 this gives "bench.bare(100)".
  const std::string script = "bench." + fn + "(" + std::to_string(calls) + ")";
  // The time also covers starting the script and the closing message, once per batch; dividing by
  // the number of calls spreads that cost thin.
  const auto t0 = std::chrono::steady_clock::now();
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
  wait_done();
  const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
  // Samples are kept in microseconds, while the return value is in seconds, as SetIterationTime
  // expects. A batch of 100 calls taking 0.05 s stores 500 and returns 0.0005.
  per_call_us[fn].push_back(dt.count() * 1e6 / calls);
  return dt.count() / calls;
}

// Reports the mean time per call of each batch. The benchmark must be registered with
// UseManualTime, or the library would show its own timing of the loop instead.
void run_batches(benchmark::State& state, const std::string& fn, int calls) {
  for (auto _ : state) state.SetIterationTime(one_batch(fn, calls));
}

// A batch of bare echoes, then a batch of invokes, in each iteration: the machine's drift hits
// both alike. The time shown is the invoke's.
std::vector<double> pair_ratios;
void BM_InvokeVsBareEcho(benchmark::State& state) {
  for (auto _ : state) {
    const double bare = one_batch("bare", batch);
    const double invoke = one_batch("invoke", batch);
    // With 400 us for a bare echo and 460 us for an invoke, the pair adds 1.15.
    pair_ratios.push_back(invoke / bare);
    state.SetIterationTime(invoke);
  }
}
void BM_Invoke64KiBDataArray(benchmark::State& s) {
  run_batches(s, "data64k", 10);
}
void BM_Invoke64KiBJsonBody(benchmark::State& s) {
  run_batches(s, "body64k", 10);
}
void BM_Invoke64KiBJsonBodyDom(benchmark::State& s) {
  run_batches(s, "body64kDom", 10);
}
void BM_Invoke64KiBJsonBodyUnparsed(benchmark::State& s) {
  run_batches(s, "body64kLen", 10);
}
void BM_BareEcho64KiB(benchmark::State& s) {
  run_batches(s, "bare64k", 10);
}

// 100 pairs of batches of 100: 10,000 sequential calls of each kind.
BENCHMARK(BM_InvokeVsBareEcho)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
// Twenty batches of ten make 200 calls. A fixed iteration count also stops the library from making
// trial runs to find one, whose samples would end up in per_call_us as well.
BENCHMARK(BM_Invoke64KiBDataArray)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Invoke64KiBJsonBody)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Invoke64KiBJsonBodyDom)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Invoke64KiBJsonBodyUnparsed)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareEcho64KiB)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// Takes a copy because it sorts. An even count yields the upper of the two middle values, so 1, 2,
// 3, 4 gives 3; no samples give 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<double> samples_of(const std::string& fn) {
  // A benchmark that was filtered out has no entry; the lookup adds an empty one, whose median is
  // 0.
  return per_call_us[fn];
}

// Starts a virtual X server and points DISPLAY at it. With -displayfd the server picks a free
// display itself and writes its number to the pipe when ready, so the read both learns the number
// and waits for start-up. Returns the child's process id, or -1 if there is no pipe.
pid_t start_xvfb() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    // Reached only if exec fails. _exit skips the exit handlers and buffered output that the child
    // copied from its parent.
    _exit(127);
  }
  // The parent must drop its write end, or the read below would never see the end of the pipe if
  // the server died without writing.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  // A server that writes "99" and a newline gives ":99".
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  pid_t xvfb = -1;
  // The environment has to be complete before gtk_init, which connects to the display.
  if (!getenv("DISPLAY")) xvfb = start_xvfb();
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  gtk_init(&argc, &argv);
  benchmark::Initialize(&argc, argv);

  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "kelo", serve, nullptr,
                                         nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(ucm, "benchDone");
  g_signal_connect(ucm, "script-message-received::benchDone", G_CALLBACK(on_done), nullptr);
  // The page takes this handler from window.webkit.messageHandlers as its script starts, so it is
  // registered before the load. The signal detail below must repeat the same name.
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "benchEcho", nullptr);
  g_signal_connect(ucm, "script-message-with-reply-received::benchEcho", G_CALLBACK(on_echo),
                   nullptr);

  fw::ipc::ChannelSetup setup;
  setup.window_label = "main";
  setup.webview_label = "main";
  setup.origin = {"kelo", "localhost", ""};
  setup.app = {"KeloVivid", "1.0.0", "ir.kelo.vivid.app"};
  setup.app_handler = app_handler;
  // The shell's own tables: every call pays the real check.
  static const fw::acl::Tables tables = fw::acl::build_tables();
  // Passed by address; the tables are static, so they outlast the view that uses them.
  setup.tables = &tables;
  fw::ipc::install_channel(view, std::move(setup));
  webkit_web_view_load_uri(view, "kelo://localhost/bench.html");
  gtk_widget_show_all(window);
  // Consumes the page's done(0). Without this wait, the first batch could run before window.bench
  // exists, or that early message could end it too soon.
  wait_done();

  benchmark::RunSpecifiedBenchmarks();
  const double bare = median(samples_of("bare"));
  const double inv = median(samples_of("invoke"));
  // The paired figure compares batches run back to back, so slow changes in machine speed affect
  // it less than the ratio of the two medians.
  std::printf(
      "\nmedian per call over 10,000 sequential calls: invoke %.1f us, bare echo %.1f us, "
      "ratio of medians %.2f, median of paired ratios %.2f (goal <= 1.2)\n",
      inv, bare, bare > 0 ? inv / bare : 0.0, median(pair_ratios));
  std::printf("64 KiB data array (65,536 values) end to end: median %.2f ms\n",
              median(samples_of("data64k")) / 1000);
  std::printf(
      "64 KiB JSON body end to end: median %.2f ms decoded as print_raw (goal <= 3 ms), "
      "%.2f ms parsed into a JSON document, %.2f ms unparsed; bare echo of the same text "
      "%.2f ms\n",
      median(samples_of("body64k")) / 1000, median(samples_of("body64kDom")) / 1000,
      median(samples_of("body64kLen")) / 1000, median(samples_of("bare64k")) / 1000);
  benchmark::Shutdown();
  gtk_widget_destroy(window);
  // Only a server started here is stopped; waitpid then collects it so that no zombie process
  // remains.
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  return 0;
}
