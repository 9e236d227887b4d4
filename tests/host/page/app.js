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

(async () => {
  try {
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
