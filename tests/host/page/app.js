// Reads answers of the private scheme back and shows the verdict as the page's colour:
// green when every answer is as expected, red otherwise (the reason in #state).
async function expect(path, type, text) {
  const r = await fetch(path);
  const body = await r.text();
  const got = [r.status, r.headers.get("Content-Type"), r.headers.get("Access-Control-Allow-Origin")];
  const want = [200, type, "kelo://localhost"];
  if (JSON.stringify(got) !== JSON.stringify(want)) throw new Error(path + " " + JSON.stringify(got));
  if (text !== undefined && body.trim() !== text) throw new Error(path + " body " + body);
}

async function rejects(command, args, prefix) {
  try {
    const v = await window.__KELO__.invoke(command, args);
    throw new Error(command + " answered " + JSON.stringify(v));
  } catch (e) {
    if (typeof e !== "string" || !e.startsWith(prefix)) throw new Error(command + ": " + e);
  }
}

async function answers(command, want) {
  const v = await window.__KELO__.invoke(command);
  if (JSON.stringify(v) !== JSON.stringify(want)) throw new Error(command + " " + JSON.stringify(v));
}

(async () => {
  try {
    // The invoke channel, with the shell's app information, permission tables and handler.
    if (!window.__KELO__) throw new Error("no invoke channel");
    await answers("plugin:app|version", "1.0.0");
    await answers("plugin:app|name", "KeloVivid");
    await rejects("plugin:process|exit", {}, "Command plugin:process|exit not allowed by ACL");
    await rejects("read_scale", {}, "invalid args");
    await rejects("no_such_command", {}, "Command no_such_command not found");
    // The private scheme.
    await expect("/data/marker.txt", "text/plain", "marker-3f9a");
    await expect("/data/marker.txt?x=1#y", "text/plain", "marker-3f9a");
    await expect("/some/route/of/the/app", "text/html");
    await expect("/style.css", "text/css");
    document.body.className = "ok";
  } catch (e) {
    document.body.className = "bad";
    document.getElementById("state").textContent = String(e);
  }
})();
