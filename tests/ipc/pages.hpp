/*
 * Supplies the scripts and HTML that exercise the bridge from inside a web view, as compile-time
 * strings. The page bodies call report, done and outcome and read K, so the common script has to
 * run before them in the same global scope. Results leave a page as text lines, which lets the
 * native side compare plain strings. Two pages depend on a partner: "iframe" loads the frame page
 * from the HTTP server and waits for its message, and "forged" exchanges DOM events with the
 * forger script, which must already be listening when the page sends its start event.
 */
#pragma once
// The small test pages the harness serves. Each reports "key=value" lines through the harness's
// own message handler and ends with "done=1". "@PORT@" is the HTTP server's port.

#include <string_view>

namespace harness {

// The outcome helper turns a promise into one line of text and does not reject for a failed call,
// so a page can go on after a refusal. A resolved value becomes "ok:" plus its JSON, so the string
// x reads ok:"x". A rejection with a string becomes "err:" plus that string, and any other
// rejected value is marked "notstring:", which shows up a bridge that rejects with Error objects.
// It covers only the promise it is given: an invoke that throws at once does so before outcome is
// entered.
inline constexpr std::string_view common_script = R"JS(
function report(k, v) { window.webkit.messageHandlers.keloTest.postMessage(k + '=' + v); }
function done() { report('done', '1'); }
async function outcome(p) {
  try { return 'ok:' + JSON.stringify(await p); }
  catch (e) { return (typeof e === 'string' ? 'err:' : 'notstring:') + String(e); }
}
const K = window.__KELO__;
)JS";

// Both views point at string literals, which live as long as the program, so a Page can be copied
// freely and owns nothing.
struct Page {
  std::string_view name;
  // Plain JavaScript without script tags. Besides the port, a body may hold "@GEN@", which has to
  // be replaced by a number before the script is parsed, because the bare @ is not valid there.
  // The "restart" page asks for a restart when that number is 0 and otherwise reports "again" and
  // ends, so the number has to change between runs or the page would restart without end.
  std::string_view body;  // script run on load
};

// The "leave" page loops until it is replaced and does not call done itself. In "forged" the 5
// must equal the number of tries in the forger script, or the page waits forever. In "big", 7 is
// odd, so each run of 256 items holds every byte value once: 256 runs of 32640 give a sum of
// 8355840. In "bytes", the view starts at offset 250 and takes 10 items, 250 to 255 and then 0 to
// 3, so sending the whole buffer instead of the view would change the answer.
inline constexpr Page pages[] = {
    {"local", R"JS(
(async () => {
  report('global', typeof K + ',' + Object.isFrozen(K));
  for (const c of ['plugin:app|version', 'plugin:app|name', 'plugin:app|framework_version',
                   'plugin:window|title', 'plugin:window|is_visible', 'plugin:process|exit',
                   'plugin:window|set_title', 'plugin:image|new', 'plugin:window|activity_name',
                   'plugin:updater|check', 'nope'])
    report(c, await outcome(K.invoke(c, {})));
  const size = await K.invoke('plugin:window|inner_size', {});
  report('inner_size', typeof size.width + ',' + typeof size.height);
  report('echo', await outcome(K.invoke('echo', { a: 'کلو', b: [1, 2] })));
  report('path', await outcome(K.invoke('plugin:path|join', { paths: ['a', '../b', 'c.txt'] })));
  report('forget', await outcome(K.invoke('forget', {})));
  done();
})();
)JS"},
    {"remote", R"JS(
(async () => {
  report('global', typeof K);
  for (const c of ['plugin:app|version', 'plugin:window|title', 'list_printers', 'echo'])
    report(c, await outcome(K.invoke(c, {})));
  done();
})();
)JS"},
    // Leaves for the shell's own page, which is answered only after this page, still showing,
    // has been refused a call.
    {"leave", R"JS(
(async () => {
  report('global', typeof K);
  // The page leaves by itself, or the harness takes the view to the shell's page.
  if (location.search !== '?stay') location.href = 'kelo://localhost/slow.html';
  let refused = 0, passed = 0;
  for (;;) {
    const r = await outcome(K.invoke('echo', { from: 'remote' }));
    if (r.indexOf('not allowed by ACL') >= 0) refused++; else passed++;
    if (refused === 1) report('first', r);
    if (passed === 1) report('passed', r);
    await new Promise((resolve) => setTimeout(resolve, 1));
  }
})();
)JS"},
    {"slow", R"JS(
(async () => {
  report('arrived', await outcome(K.invoke('echo', { from: 'slow' })));
  done();
})();
)JS"},
    {"restart", R"JS(
(async () => {
  if (@GEN@ === 0) {
    report('first', String(location.href));
    K.invoke('plugin:process|restart', {});
    return;
  }
  report('again', String(@GEN@) + ' ' + location.href);
  done();
})();
)JS"},
    {"iframe", R"JS(
(async () => {
  let delivered = 0;
  const h = K.callback(() => { delivered++; });
  await K.invoke('plugin:event|listen', { event: 'probe', handler: h });
  const results = new Promise((resolve) => {
    window.addEventListener('message', (e) => resolve(String(e.data)));
  });
  const f = document.createElement('iframe');
  f.src = 'http://127.0.0.1:@PORT@/frame.html';
  document.body.appendChild(f);
  report('frame', await results);
  // A call of our own after the frame's attempts: had any of them got through, its answer and
  // its event would have come first.
  report('after', await outcome(K.invoke('echo', { from: 'top' })));
  await K.invoke('plugin:event|emit', { event: 'probe', payload: 1 });
  await K.invoke('echo', {});
  await new Promise((r) => setTimeout(r, 0));
  report('delivered', String(delivered));
  done();
})();
)JS"},
    {"forged", R"JS(
(async () => {
  const results = [];
  const all = new Promise((resolve) => {
    document.addEventListener('forged-result', (e) => {
      results.push(e.detail);
      if (results.length === 5) resolve();
    });
  });
  document.dispatchEvent(new CustomEvent('forged-start'));
  await all;
  report('forged', results.join(','));
  report('after', await outcome(K.invoke('echo', { from: 'genuine' })));
  done();
})();
)JS"},
    {"order", R"JS(
(async () => {
  const seen = [];
  const calls = [1, 2, 3, 4].map((n) => K.invoke('order', { n }).then((v) => seen.push(v)));
  calls.push(K.invoke('plugin:app|name', {}).then(() => seen.push('name')));
  await Promise.all(calls);
  report('order', seen.join(','));
  done();
})();
)JS"},
    {"big", R"JS(
(async () => {
  const data = Array.from({ length: 65536 }, (_, i) => (i * 7) & 255);
  let sum = 0;
  for (const v of data) sum += v;
  report('expect', JSON.stringify({ count: 65536, sum }));
  report('big', await outcome(K.invoke('sum', { data })));
  done();
})();
)JS"},
    {"bytes", R"JS(
(async () => {
  const all = new Uint8Array(1024);
  for (let i = 0; i < all.length; i++) all[i] = i & 255;
  report('typed', await outcome(K.invoke('bytes', all)));
  report('buffer', await outcome(K.invoke('bytes', all.buffer)));
  report('view', await outcome(K.invoke('bytes', new Uint8Array(all.buffer, 250, 10))));
  report('empty', await outcome(K.invoke('bytes', new Uint8Array(0))));
  report('json', await outcome(K.invoke('bytes', { data: [1, 2] })));
  report('module', await outcome(K.invoke('plugin:path|normalize', new Uint8Array(3))));
  done();
})();
)JS"},
    {"events", R"JS(
(async () => {
  const got = [];
  const ping = K.callback((e) => got.push('ping:' + JSON.stringify(e.payload)));
  const pong = K.callback((e) => got.push('pong:' + JSON.stringify(e.payload)));
  const id = await K.invoke('plugin:event|listen', { event: 'ping', handler: ping });
  await K.invoke('plugin:event|listen', { event: 'pong', handler: pong });
  await K.invoke('plugin:event|emit', { event: 'ping', payload: { a: 1 } });
  await K.invoke('plugin:event|emit_to', { target: 'main', event: 'pong', payload: 'x' });
  await K.invoke('plugin:event|emit_to', { target: 'other', event: 'pong', payload: 'lost' });
  await K.invoke('plugin:event|unlisten', { event: 'ping', eventId: id });
  await K.invoke('plugin:event|emit', { event: 'ping', payload: 'lost' });
  const last = new Promise((resolve) => {
    const fin = K.callback(() => resolve());
    K.invoke('plugin:event|listen', { event: 'fin', handler: fin })
        .then(() => K.invoke('plugin:event|emit', { event: 'fin' }));
  });
  await last;
  report('events', got.join(';'));
  report('bad', await outcome(K.invoke('plugin:event|emit', { event: 'a b' })));
  done();
})();
)JS"},
};

// Served by the HTTP server: another origin.
inline constexpr std::string_view frame_page = R"HTML(<!doctype html><html><body><script>
const out = [];
out.push('kelo:' + typeof window.__KELO__);
try { out.push('parent:' + typeof window.parent.__KELO__); } catch (e) { out.push('parent:blocked'); }
const hs = window.webkit && window.webkit.messageHandlers;
out.push('handler:' + typeof (hs && hs.keloInvoke));
try {
  document.dispatchEvent(new CustomEvent('kelo-invoke-request',
      { detail: '1:j"frame_probe"{}' }));
  window.parent.document.dispatchEvent(new CustomEvent('kelo-invoke-request',
      { detail: '1:j"frame_probe"{}' }));
  out.push('dom:reached');
} catch (e) { out.push('dom:blocked'); }
try {
  window.parent.__KELO__.invoke('plugin:event|emit', { event: 'probe' });
  out.push('invoke:reached');
} catch (e) { out.push('invoke:blocked'); }
window.parent.postMessage(out.join(' '), '*');
</script></body></html>)HTML";

// Put into the bridge's own world for the "forged" page: posts calls without the right key.
inline constexpr std::string_view forger_script = R"JS(
document.addEventListener('forged-start', () => {
  const h = window.webkit.messageHandlers.keloInvoke;
  const tell = (v) => document.dispatchEvent(new CustomEvent('forged-result', { detail: v }));
  const body = 'j"echo"{"from":"forged"}';
  const tries = ['0'.repeat(32) + body, body, 'f'.repeat(31) + body, '0'.repeat(40) + body,
                 { key: '0', command: 'echo' }];
  for (const t of tries)
    h.postMessage(t).then((v) => tell('resolved:' + typeof v), (e) => tell('rejected'));
});
)JS";

}  // namespace harness
