#!/usr/bin/python3
"""The installed app in headless Chromium at 390 x 844, against a real sabora-server with the
demo data: the page is installable (its manifest, icons and worker), it opens without a
network and says so, and a new build's worker takes over whole, or not at all.

Usage: installable_test.py --server BIN --web DIR"""
import argparse
import hashlib
import json
import os
import shutil
import struct
import sys
import tempfile
import traceback
import urllib.request

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sabora_page  # noqa: E402

# What the worker must keep for the app to open offline; its list (written into sw.js by
# scripts/build-web.sh) may hold more.
NEEDED = {"index.html", "sabora.css", "page.js", "sabora.js", "sabora.wasm",
          "manifest.webmanifest", "icon-192.png", "icon-512.png"}

OFFLINE_LINE = """
const line = document.getElementById('offline');
return line && line.getClientRects().length > 0 ? line.innerText : null;
"""

# The worker's caches, what they hold, and whether it controls the page.
WORKER_STATE = """
const done = arguments[arguments.length - 1];
(async () => {
  const names = (await caches.keys()).sort();
  const held = [];
  for (const name of names)
    for (const request of await (await caches.open(name)).keys()) held.push(request.url);
  return {names, held: held.sort(), controlled: !!navigator.serviceWorker.controller};
})().then(done);
"""


def shell_files(web):
    with open(os.path.join(web, "sw.js")) as f:
        for line in f:
            if line.startswith("const SHELL = ["):
                return [name.strip(" '") for name in line.split("[")[1].split("]")[0].split(",")]
    raise AssertionError("sw.js names no shell")


def shell_version(web):
    """The hash scripts/build-web.sh gives the shell's files, computed here anew."""
    lines = ""
    for name in shell_files(web):
        with open(os.path.join(web, name), "rb") as f:
            lines += hashlib.sha256(f.read()).hexdigest() + "  " + name + "\n"
    return hashlib.sha256(lines.encode()).hexdigest()[:16]


def worker_version(web):
    with open(os.path.join(web, "sw.js")) as f:
        for line in f:
            if line.startswith("const VERSION = '"):
                return line.split("'")[1]
    raise AssertionError("sw.js names no version")


class Session:
    def __init__(self, driver, server):
        self.driver = driver
        self.server = server

    def open(self):
        self.driver.get(self.server.origin + "/app/")
        self.wait("return document.body.dataset.ready === '1'", "the app's first frame")

    def wait(self, script, what, timeout=30):
        from selenium.webdriver.support.ui import WebDriverWait
        try:
            WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(
                lambda d: d.execute_script(script))
        except Exception:
            text = self.driver.execute_script("return document.body.innerText")
            raise AssertionError(f"timed out waiting for {what}; the page shows:\n{text}")

    def workers(self):
        return self.driver.execute_async_script(WORKER_STATE)

    def wait_controlled(self):
        self.wait("return !!navigator.serviceWorker.controller", "the worker to take the page")

    def cdp(self, command, params=None):
        return self.driver.execute_cdp_cmd(command, params or {})


# Has the browser look for a new worker now; the state its install ends in ('redundant' when it
# failed), or null when the worker did not change.
UPDATE = """
const done = arguments[arguments.length - 1];
(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update();
  const worker = registration.installing;
  if (!worker) return null;
  await new Promise((ended) => {
    const check = () => { if (worker.state !== 'installing') ended(); };
    worker.addEventListener('statechange', check);
    check();
  });
  return worker.state;
})().then(done, (error) => done('update failed: ' + error));
"""


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    return struct.unpack(">II", data[16:24])


def the_page_is_installable(s):
    s.open()
    s.wait_controlled()
    s.open()
    errors = s.cdp("Page.getInstallabilityErrors")["installabilityErrors"]
    assert errors == [], f"installability errors: {errors}"
    manifest = s.cdp("Page.getAppManifest")
    assert not manifest.get("errors"), f"manifest errors: {manifest['errors']}"
    assert manifest["url"] == s.server.origin + "/app/manifest.webmanifest", manifest["url"]
    fields = json.loads(manifest["data"])
    assert fields["name"] == "Sabora" and fields["short_name"]
    assert fields["scope"] == "/app/" and fields["start_url"].startswith("/app/")
    assert fields["display"] == "standalone"
    with open(os.path.join(s.server.web_dir, "sabora.css")) as css:
        page_colours = css.read()
    for key in ("theme_color", "background_color"):
        assert fields[key] in page_colours, f"{key} {fields[key]} is not one of the page's colours"
    with urllib.request.urlopen(manifest["url"]) as reply:
        assert reply.headers["Content-Type"] == "application/manifest+json"
    sizes = set()
    for icon in fields["icons"]:
        with urllib.request.urlopen(s.server.origin + "/app/" + icon["src"]) as reply:
            assert reply.headers["Content-Type"] == "image/png"
            width, height = png_size(reply.read())
        assert icon["sizes"] == f"{width}x{height}", f"{icon['src']} is {width}x{height}"
        sizes.add(width)
    assert {192, 512} <= sizes, f"icon sizes {sizes}"
    s.wait("return document.querySelector('[data-name=\"MainMenu_Manager.LoginX\"]')"
           ".disabled === false", "the probe's answer")
    state = s.workers()
    assert state["names"] == ["sabora-shell-" + shell_version(s.server.web_dir)], state
    # The app's files and its settings, never an answer of the server's endpoints (the probe).
    shell = shell_files(s.server.web_dir)
    assert NEEDED <= set(shell), f"the worker does not keep {NEEDED - set(shell)}"
    kept = sorted(s.server.origin + "/app/" + name for name in shell + ["sabora.conf"])
    assert state["held"] == kept, state["held"]
    assert worker_version(s.server.web_dir) == shell_version(s.server.web_dir)
    assert s.driver.execute_script(OFFLINE_LINE) is None, "the offline line shows online"


def it_opens_offline_and_says_so(s):
    s.open()
    s.wait_controlled()
    s.open()  # once more, controlled from its first request
    s.cdp("Network.enable")
    s.cdp("Network.emulateNetworkConditions", {
        "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    try:
        s.open()
        s.wait("return document.getElementById('stage').dataset.screen === 'StartScreen'",
               "the start screen")
        s.wait("return !document.getElementById('offline').hidden", "the offline line")
        line = s.driver.execute_script(OFFLINE_LINE)
        assert line and "offline" in line, f"the offline line reads {line!r}"
    finally:
        s.cdp("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    s.wait("return document.getElementById('offline').hidden", "the line to go once online")


def it_opens_with_the_server_gone(s):
    """No request of the shell reaches the network: with the server stopped the app still
    opens, and the probe's failure shows the line although the browser thinks it is online."""
    web = copy_of(s.server.web_dir)
    other = sabora_page.DemoServer(s.server.binary, web)
    try:
        t = Session(s.driver, other)
        t.open()
        t.wait_controlled()
        other.close()
        t.open()
        t.wait("return !document.getElementById('offline').hidden", "the offline line")
        assert t.driver.execute_script("return navigator.onLine")
    finally:
        other.close()
        shutil.rmtree(web, ignore_errors=True)


def copy_of(web):
    folder = tempfile.mkdtemp(prefix="sabora-web-build-")
    shutil.copytree(web, folder, dirs_exist_ok=True)
    return folder


def rebuild(web, version=None):
    """What a new build changes: page.js (it marks the window) and so sw.js's version."""
    with open(os.path.join(web, "page.js"), "a") as page:
        page.write("\nwindow.saboraBuild = (window.saboraBuild || 0) + 1;\n")
    old = worker_version(web)
    new = version or shell_version(web)
    path = os.path.join(web, "sw.js")
    with open(path) as f:
        worker = f.read()
    with open(path, "w") as f:
        f.write(worker.replace(old, new))


def a_new_build_takes_over_whole(s):
    web = copy_of(s.server.web_dir)
    other = sabora_page.DemoServer(s.server.binary, web)
    try:
        t = Session(s.driver, other)
        t.open()
        t.wait_controlled()
        first = worker_version(web)
        assert t.workers()["names"] == ["sabora-shell-" + first]

        # A worker whose files do not hash to its version (a server caught between two
        # builds) never takes over: the old build's cache stays, whole.
        rebuild(web, version="0123456789abcdef")
        t.open()
        state = t.driver.execute_async_script(UPDATE)
        assert state == "redundant", f"the mismatched build's worker ended {state}"
        assert t.workers()["names"] == ["sabora-shell-" + first], t.workers()
        assert t.driver.execute_script("return window.saboraBuild") is None, \
            "the page ran the half-served build"

        # The sound new build installs whole, takes over once the page has started, drops the
        # old cache, and the next open runs it.
        rebuild(web)
        second = worker_version(web)
        t.open()
        state = t.driver.execute_async_script(UPDATE)
        assert state in (None, "installed", "activating", "activated"), \
            f"the new build's worker ended {state}"
        t.wait("return caches.keys().then((n) => n.length === 1 && n[0] === "
               f"'sabora-shell-{second}')", "the new build's cache alone")
        t.open()
        assert t.driver.execute_script("return window.saboraBuild") == 2, \
            "the next open did not run the new build"
    finally:
        other.close()
        shutil.rmtree(web, ignore_errors=True)


SCENARIOS = [
    the_page_is_installable,
    it_opens_offline_and_says_so,
    it_opens_with_the_server_gone,
    a_new_build_takes_over_whole,
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--web", required=True)
    args = parser.parse_args()
    sabora_page.require_tools(args.web)

    server = sabora_page.DemoServer(args.server, args.web)
    failed = 0
    try:
        for scenario in SCENARIOS:
            # A fresh profile each: no worker or cache left by the one before.
            driver = sabora_page.chromium(sabora_page.PHONE)
            try:
                scenario(Session(driver, server))
                print(f"ok   {scenario.__name__}")
            except Exception:
                failed += 1
                print(f"FAIL {scenario.__name__}")
                traceback.print_exc()
            finally:
                sabora_page.quit(driver)
    finally:
        server.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
