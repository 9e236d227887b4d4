// Runs the steps the test's report server hands out and posts what happened back to it. The
// same script runs in the shell's page, in pages the server serves and in frames, so every step
// says where it ran.
const SERVER = "http://127.0.0.1:47810";
window.keloE2e = true;

function post(path, value) {
  // text/plain keeps the request simple: no preflight from a kelo:// page.
  return fetch(SERVER + path, { method: "POST", body: JSON.stringify(value),
                                headers: { "Content-Type": "text/plain" } });
}

function bridge() {
  return window.__KELO__;
}

// Arguments may carry {"$bytes": [..]} to send a raw byte payload instead of JSON.
function argsOf(a) {
  if (a && typeof a === "object" && Array.isArray(a.$bytes)) return new Uint8Array(a.$bytes).buffer;
  return a;
}

async function call(c) {
  const k = bridge();
  if (!k) return { ok: false, error: "no bridge" };
  try {
    return { ok: true, value: await k.invoke(c.cmd, argsOf(c.args)) };
  } catch (e) {
    return { ok: false, error: typeof e === "string" ? e : "thrown: " + String(e) };
  }
}

function until(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

const steps = {
  async calls(p) {
    const out = [];
    for (const c of p.calls) out.push(await call(c));
    return out;
  },

  // All calls issued in one go; the answers in the order they came.
  async together(p) {
    const order = [];
    await Promise.all(p.calls.map((c, i) => call(c).then((r) => order.push({ i, r }))));
    return order;
  },

  async navigate(p) {
    await post("/result", { from: location.href, step: "navigate", result: p.url });
    location.href = p.url;
    await until(p.patience || 60000);
    return "still here";  // the engine did not go there
  },

  // Goes to a page of this page's own origin made from a blob.
  async blob(p) {
    const html = '<!DOCTYPE html><meta charset="utf-8"><p>blob</p><script src="' +
                 location.origin + '/e2e.js"></script>';
    const url = URL.createObjectURL(new Blob([html], { type: "text/html" }));
    return steps.navigate({ url });
  },

  async frame(p) {
    const f = document.createElement("iframe");
    if (p.sandbox !== undefined) f.setAttribute("sandbox", p.sandbox);
    f.src = p.url;
    document.body.appendChild(f);
    return "framed";
  },

  // What a page without the right to call can reach: the global, the handlers of its own world,
  // forged bridge events on its own document and, when allowed, on its parent's.
  async probe(p) {
    const seen = { href: location.href, bridge: typeof bridge(), answers: [] };
    const onAnswer = (ev) => seen.answers.push(String(ev.detail));
    document.addEventListener("kelo-invoke-answer", onAnswer);
    try {
      if (parent !== window) parent.document.addEventListener("kelo-invoke-answer", onAnswer);
    } catch (e) { seen.parent = "closed"; }
    const handlers = window.webkit && window.webkit.messageHandlers;
    seen.handlers = handlers ? "present" : "absent";
    for (const name of ["keloInvoke", "kelo", "invoke", "ipc", "__KELO__"]) {
      try {
        const h = handlers && handlers[name];
        if (h) {
          seen["posted_" + name] = String(await Promise.race([h.postMessage("0".repeat(32) + p.forged), until(500)]));
        }
      } catch (e) { seen["posted_" + name] = "refused"; }
    }
    const docs = [document];
    try { if (parent !== window) docs.push(parent.document); } catch (e) { /* closed */ }
    for (const doc of docs) {
      for (const d of p.details) doc.dispatchEvent(new CustomEvent("kelo-invoke-request", { detail: d }));
    }
    seen.calls = [];
    for (const c of p.calls || []) seen.calls.push(await call(c));
    await until(p.linger || 0);
    return seen;
  },

  // Keeps calling while the page goes away, from the page's last events too.
  async hammer(p) {
    const k = bridge();
    const fire = () => { if (k) for (const c of p.calls) k.invoke(c.cmd, c.args).catch(() => {}); };
    for (const ev of ["beforeunload", "pagehide", "unload", "visibilitychange"]) addEventListener(ev, fire);
    await post("/result", { from: location.href, step: "hammer", result: "going" });
    setInterval(fire, 0);
    fire();
    location.href = p.url;
    for (;;) { fire(); await until(0); }
  },

  async fetches(p) {
    const out = [];
    for (const path of p.paths) {
      try {
        const r = await fetch(path);
        const body = await r.text();
        out.push({ path: path.length > 200 ? path.slice(0, 200) + "…" + path.length : path,
                   status: r.status, type: r.headers.get("Content-Type"), body });
      } catch (e) {
        out.push({ path: path.slice(0, 200), error: String(e) });
      }
    }
    return out;
  },

  // Mixed calls in rounds; after every round the server samples the shell's process.
  async soak(p) {
    let done = 0;
    const tally = {};
    while (done < p.total) {
      for (let i = 0; i < p.every && done < p.total; ++i, ++done) {
        const c = p.mix[done % p.mix.length];
        const r = await call(c);
        const key = c.cmd + (r.ok ? " ok" : " error");
        tally[key] = (tally[key] || 0) + 1;
      }
      await fetch(SERVER + "/sample?calls=" + done);
    }
    return tally;
  },
};

(async () => {
  const from = location.href;
  for (;;) {
    let step;
    try {
      step = await (await fetch(SERVER + "/step?from=" + encodeURIComponent(from))).json();
    } catch (e) {
      return;  // no server: nothing to do
    }
    if (!step || step.name === "stop") return;
    let result;
    try {
      result = await steps[step.name](step.params || {});
    } catch (e) {
      result = { thrown: String(e) };
    }
    await post("/result", { from, step: step.name, result });
  }
})();
