// The shell's own page script.

#include "shell/bridge_script.h"

#include "shell/js_string.h"

namespace shell {

namespace {

constexpr const char *kBridge = R"JS(
  var fetchFn = window.fetch.bind(window);
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var encode = encodeURIComponent;
  var StringFn = String;
  var PromiseFn = Promise;

  // The objects that hold the key have no prototype: reading an option they lack consults no
  // property that page code may have defined on Object.prototype.
  var invoke = function (name, args) {
    return new PromiseFn(function (resolve, reject) {
      fetchFn(BASE + encode(StringFn(name)), {
        __proto__: null,
        method: 'POST',
        headers: { __proto__: null, 'Content-Type': 'application/json', 'Shell-Invoke-Key': KEY },
        body: stringify(args === undefined ? {} : args)
      }).then(function (response) {
        return response.text().then(function (text) {
          if (response.status === 200) resolve(parse(text));
          else reject(text);
        });
      }).catch(reject);
    });
  };

  Object.defineProperty(window, '__SHELL_IPC__', {
    value: Object.freeze({ invoke: invoke }),
    writable: false,
    configurable: false,
    enumerable: false
  });

  // Names the bridge object, by which a page script recognises this replacement.
  window.print = function () {
    return window.__SHELL_IPC__.invoke('plugin:webview|print', {});
  };
)JS";

constexpr const char *kZoomKeys = R"JS(
  var zoom = 1;
  var askZoom = function (value) {
    value = Math.min(10, Math.max(0.2, Math.round(value * 10) / 10));
    invoke('plugin:webview|set_webview_zoom', { value: value }).then(function () {
      zoom = value;
    }, function () {});
  };
  window.addEventListener('keydown', function (event) {
    if (!event.ctrlKey) return;
    if (event.key === '-') askZoom(zoom - 0.2);
    else if (event.key === '=' || event.key === '+') askZoom(zoom + 0.2);
    else if (event.key === '0') askZoom(1);
  });
  window.addEventListener('wheel', function (event) {
    if (!event.ctrlKey) return;
    event.preventDefault();
    if (event.deltaY < 0) askZoom(zoom + 0.2);
    else if (event.deltaY > 0) askZoom(zoom - 0.2);
  }, { capture: true, passive: false });
)JS";

} // namespace

std::string bridge_script(const BridgeScriptOptions &options) {
  // Only the top document gets the bridge: a parent page can reach into a sub-frame's window before
  // its scripts run (the window of a frame's first document is kept for the next one), and put
  // its own fetch there. `top` cannot be redefined by page code.
  std::string script = "(function () {\n  'use strict';\n  if (window !== window.top) return;\n";
  script += "  var KEY = " + js_string_literal(options.invoke_key) + ";\n";
  script += "  var BASE = " + js_string_literal(options.ipc_base) + ";\n";
  script += kBridge;
  if (options.zoom_keys)
    script += kZoomKeys;
  script += "})();\n";
  return script;
}

} // namespace shell
