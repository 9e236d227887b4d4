/*
 * Builds the JavaScript that links a page to the native side. A call starts in the page script,
 * which numbers it and sends it as a document event; the isolated script swaps the number for the
 * key, posts the rest to the native handler and puts the number back in front of the answer.
 * Native events enter through event_delivery_script and __keloDeliver, and reach the same page
 * listener as answers do.
 */
#include "ipc/bridge.hpp"

#include <nlohmann/json.hpp>

namespace fw::ipc {
namespace {

// Answers and events travel as "<id>:<answer>" and "!<handler>:<json>" on kelo-invoke-answer.
constexpr std::string_view isolated_template = R"JS((function () {
  'use strict';
  var key = '@KEY@';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.@HANDLER@;
  if (!handler) return;
  var doc = document;
  var Event = CustomEvent;
  function toPage(text) { doc.dispatchEvent(new Event('kelo-invoke-answer', { detail: text })); }
  Object.defineProperty(window, '__keloDeliver', { value: toPage });
  doc.addEventListener('kelo-invoke-request', function (ev) {
    var d = ev.detail;
    if (typeof d !== 'string') return;
    var sep = d.indexOf(':');
    if (sep <= 0) return;
    var id = d.slice(0, sep);
    handler.postMessage(key + d.slice(sep + 1)).then(function (answer) {
      if (typeof answer === 'string') toPage(id + ':' + answer);
    }, function () {});
  });
})();
)JS";

// invoke('greet', {a: 1}) as the first call sends 1:j"greet"{"a":1}; binary arguments use b and
// base64. The answer "1:o5" resolves call 1 with 5, and a letter other than o rejects with the
// remaining text. The promise is stored before the dispatch because listeners run synchronously.
// Built-ins are captured up front so that later changes by the page do not reach these calls, and
// base64 works in chunks because one call can take only so many arguments.
constexpr std::string_view page_source = R"JS((function () {
  'use strict';
  var doc = document;
  var apply = Reflect.apply;
  var addListener = EventTarget.prototype.addEventListener;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var Event = CustomEvent;
  var P = Promise;
  var stringify = JSON.stringify, parse = JSON.parse;
  var AB = ArrayBuffer, U8 = Uint8Array, isView = ArrayBuffer.isView;
  var fromCharCode = String.fromCharCode, toBase64 = btoa;
  var indexOf = String.prototype.indexOf, slice = String.prototype.slice;
  var pending = Object.create(null);
  var callbacks = Object.create(null);
  var nextCall = 1, nextCallback = 1;

  function base64(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 0x8000)
      s += apply(fromCharCode, null, apply(U8.prototype.subarray, bytes, [i, i + 0x8000]));
    return toBase64(s);
  }

  apply(addListener, doc, ['kelo-invoke-answer', function (ev) {
    var d = ev.detail;
    if (typeof d !== 'string') return;
    var sep = apply(indexOf, d, [':']);
    if (sep <= 0) return;
    var value;
    if (d[0] === '!') {
      var fn = callbacks[apply(slice, d, [1, sep])];
      if (!fn) return;
      try { value = parse(apply(slice, d, [sep + 1])); } catch (e) { return; }
      fn(value);
      return;
    }
    var id = apply(slice, d, [0, sep]);
    var p = pending[id];
    if (!p) return;
    delete pending[id];
    var rest = apply(slice, d, [sep + 2]);
    if (d[sep + 1] !== 'o') { p.reject(rest); return; }
    try { value = parse(rest); } catch (e) { p.reject('the answer is not JSON'); return; }
    p.resolve(value);
  }]);

  function invoke(command, args) {
    return new P(function (resolve, reject) {
      if (typeof command !== 'string') { reject('the command must be a string'); return; }
      var kind = 'j', body;
      if (args instanceof AB) {
        kind = 'b'; body = base64(new U8(args));
      } else if (isView(args)) {
        kind = 'b'; body = base64(new U8(args.buffer, args.byteOffset, args.byteLength));
      } else {
        try { body = stringify(args === undefined ? {} : args); } catch (e) { reject(String(e)); return; }
        if (typeof body !== 'string') { reject('the arguments are not JSON'); return; }
      }
      var id = String(nextCall++);
      pending[id] = { resolve: resolve, reject: reject };
      apply(dispatch, doc, [new Event('kelo-invoke-request',
                                      { detail: id + ':' + kind + stringify(command) + body })]);
    });
  }

  function callback(fn) {
    if (typeof fn !== 'function') throw new TypeError('a callback must be a function');
    var id = nextCallback++;
    callbacks[id] = fn;
    return id;
  }

  function unregisterCallback(id) { delete callbacks[id]; }

  Object.defineProperty(window, '@GLOBAL@', {
    value: Object.freeze({ invoke: invoke, callback: callback,
                           unregisterCallback: unregisterCallback }),
    writable: false, configurable: false, enumerable: false
  });
})();
)JS";

// Continues after the inserted text, so a replacement that contains the pattern is not expanded
// again. `from` must not be empty: it would match at every position and the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

// The key lands unescaped between single quotes, so it must hold no quote, backslash or line
// break; hex digits meet that.
std::string isolated_script(std::string_view key_hex) {
  std::string s(isolated_template);
  replace_all(s, "@HANDLER@", bridge_handler);
  replace_all(s, "@KEY@", key_hex);
  return s;
}

// Built on the first call and then shared, which works because it holds nothing that differs
// between views.
const std::string& page_script() {
  static const std::string s = [] {
    std::string t(page_source);
    replace_all(t, "@GLOBAL@", bridge_global);
    return t;
  }();
  return s;
}

// Handler 7 with {"a":1} gives the text !7:{"a":1}. The page listener cuts at the first colon, so
// colons inside the JSON do no harm.
std::string event_delivery_script(std::uint64_t handler, std::string_view event_json) {
  std::string text = "!" + std::to_string(handler) + ":";
  text += event_json;
  // Dumping the text as a JSON string escapes quotes and line breaks, which makes it one
  // JavaScript literal. dump throws when the text is not valid UTF-8.
  return "__keloDeliver(" + nlohmann::json(text).dump() + ");";
}

}  // namespace fw::ipc
