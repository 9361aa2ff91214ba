"""A panel page that runs what the test sends it: it long-polls /komut on the test panel and
evaluates each answer, so a test can act inside the page without an inspector."""

import queue

from .panel import REPORT_SCRIPT, Response

# Reports {"hazir": location.href} once it listens; `extra` goes into the body before the loop.
def command_page(extra=""):
    return f"""<!doctype html><html><head><meta charset="utf-8"><title>Panel</title>
{REPORT_SCRIPT}</head><body style="margin:0">{extra}
<script>
(async function () {{
  __report({{hazir: location.href}});
  for (;;) {{
    try {{
      const r = await fetch('/komut', {{cache: 'no-store'}});
      if (r.status === 200) {{
        const kod = await r.text();
        try {{ (0, eval)(kod); }} catch (e) {{ __report({{hata: String(e)}}); }}
      }}
    }} catch (e) {{
      await new Promise(function (done) {{ setTimeout(done, 100); }});
    }}
  }}
}})();
</script></body></html>"""


class PageCommands:
    """Serves /komut on the panel: each script given to run() goes to the next poll."""

    def __init__(self, panel):
        self._queue = queue.Queue()
        panel.route("/komut", handler=self._next)

    def _next(self, _request):
        try:
            script = self._queue.get(timeout=5)
        except queue.Empty:
            return Response(204, b"", {"Cache-Control": "no-store"})
        return Response(200, script.encode(), {"Content-Type": "text/javascript", "Cache-Control": "no-store"})

    def run(self, script):
        self._queue.put(script)


def link_click(href, target=None, download=None):
    """Script that follows a link as a click on it would."""
    extra = f"a.target = {target!r};" if target else ""
    if download is not None:
        extra += f"a.download = {download!r};"
    return (f"(function () {{ const a = document.createElement('a'); a.href = {href!r}; {extra}"
            "document.body.appendChild(a); a.click(); a.remove(); })();")


def window_answers(page, panel, app, name, timeout=5):
    """Shows, within `timeout` seconds, that the application's main thread still answers the page:
    a title-channel request (an unknown one, which is only logged) is logged, and a panel frame
    loads, which it can only once the main thread has allowed its navigation."""
    mark = app.mark()
    panel.route(f"/yanit-{name}", f"<!doctype html>{REPORT_SCRIPT}<script>__report({{yanit: {name!r}}})</script>")
    page.run(f"(function () {{ window.__DUNRO_KOVREM_MASAUSTU__.iste({name!r});"
             f"const f = document.createElement('iframe'); f.src = '/yanit-{name}';"
             "document.body.appendChild(f); })();")
    panel.wait_report({"yanit": name}, timeout=timeout)
    app.wait_log(rf"\[warning\] dunro_kovrem_lib: bilinmeyen kabuk isteği: {name}$", after=mark, timeout=timeout)
