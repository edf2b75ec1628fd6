"""A real sabora-server with the demo data and the built page in headless Chromium, for the
browser tests and the page's benchmark."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77  # ctest's SKIP_RETURN_CODE

PICTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                       "demo-picture.png")

PHONE = (390, 844)
WIDE = (1024, 600)


def require_tools(web_dir):
    """Exits with SKIP when Emscripten or Chromium is not installed, and fails when they are
    but the page was not built."""
    missing = [tool for tool in ("emcc", "chromium", "chromedriver") if not shutil.which(tool)]
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        sys.exit(SKIP)
    try:
        import selenium  # noqa: F401
    except ImportError:
        print("skipped: python3-selenium is not installed")
        sys.exit(SKIP)
    for name in ("index.html", "sabora.js", "sabora.wasm"):
        if not os.path.isfile(os.path.join(web_dir, name)):
            sys.exit(f"the page is not built: {web_dir}/{name} is missing (make web)")


def require_tools_or_none(web_dir):
    """For the benchmark: a reason to measure nothing when the tools are not installed."""
    try:
        require_tools(web_dir)
    except SystemExit as stop:
        if stop.code == SKIP:
            return "skipped"
        raise
    return None


class DemoServer:
    """sabora-server on 127.0.0.1 and a free port, over a throw-away SQLite store with the demo
    data, serving the page under /app/."""

    def __init__(self, binary, web_dir, options=()):
        self.binary = binary
        self.web_dir = web_dir
        self.work = tempfile.mkdtemp(prefix="sabora-web-")
        db = "sqlite:" + os.path.join(self.work, "demo.db")
        subprocess.run([binary, "admin", "--db", db, "--hash-cost", "min", "demo"], check=True,
                       stdout=subprocess.DEVNULL)
        self.log = open(os.path.join(self.work, "server.log"), "w+")
        self.process = subprocess.Popen(
            [binary, "serve", "--db", db, "--listen", "127.0.0.1:0", "--hash-cost", "min",
             "--threads", "16", "--picture", PICTURE, "--web", web_dir, *options],
            stdout=subprocess.DEVNULL, stderr=self.log)
        self.port = self._port()
        self.origin = f"http://127.0.0.1:{self.port}"

    def _port(self):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            self.log.seek(0)
            found = re.search(r"serving on 127\.0\.0\.1:(\d+)", self.log.read())
            if found:
                return int(found.group(1))
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        self.log.seek(0)
        raise RuntimeError("the server did not start: " + self.log.read())

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.work, ignore_errors=True)


def chromium(size, profile=None):
    """Headless Chromium with a fresh profile (or `profile`, a closed browser's, to reopen it)
    and no traffic of its own, its viewport `size` CSS pixels (a phone's is a touch device)."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    profile = profile or tempfile.mkdtemp(prefix="sabora-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-dev-shm-usage", f"--user-data-dir={profile}",
                 f"--window-size={size[0]},{size[1]}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to run as root otherwise
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": size[0], "height": size[1], "deviceScaleFactor": 1,
        "mobile": size == PHONE})
    driver.profile_dir = profile
    return driver


def quit(driver):
    driver.quit()
    shutil.rmtree(driver.profile_dir, ignore_errors=True)
