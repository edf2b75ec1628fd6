#!/usr/bin/python3
"""make bench, the browser app: the size of what a phone downloads (the .wasm and the .js, raw
and gzip-compressed), the time from opening the page to an enabled Login button over fresh
loads, and, on an emulated fast 3G network, a first open (nothing kept) to the start screen
and a repeat open with the service worker and the browser's cache warm, with the bytes each
took on the wire; in headless Chromium against a local sabora-server with the demo data.

Usage: browser_bench.py --server BIN --web DIR [--loads N] [--slow-loads N]"""
import argparse
import gzip
import os
import socket
import statistics
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sabora_page  # noqa: E402

# Notes, against the page's own clock (0 is the start of navigation), when Login first becomes
# enabled.
WATCH_LOGIN = r"""
new MutationObserver((_, observer) => {
  const login = document.querySelector('[data-name="MainMenu_Manager.LoginX"]');
  if (login && !login.disabled) {
    window.saboraLoginEnabledAt = performance.now();
    observer.disconnect();
  }
}).observe(document, {subtree: true, childList: true, attributes: true});
"""


# DevTools' own "Fast 3G" (its throughputs carry a 0.9 allowance for packet overhead).
FAST_3G = {"offline": False, "latency": 562.5, "downloadThroughput": 1.6e6 / 8 * 0.9,
           "uploadThroughput": 750e3 / 8 * 0.9}


class CountingProxy:
    """A TCP relay in front of the server that counts the bytes each way: what the phone
    sends and downloads, headers included, the service worker's own requests too."""

    def __init__(self, port):
        self.target = port
        # Seconds each reply is held back: the round trip of requests the browser's emulation
        # does not slow (the service worker's own).
        self.latency = 0.0
        self.lock = threading.Lock()
        self.down = self.up = 0
        self.last = time.monotonic()
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.origin = f"http://127.0.0.1:{self.listener.getsockname()[1]}"
        threading.Thread(target=self._accept, daemon=True).start()

    def reset(self):
        with self.lock:
            self.down = self.up = 0

    def counts(self):
        with self.lock:
            return self.down, self.up

    def quiet_for(self, seconds):
        with self.lock:
            return time.monotonic() - self.last >= seconds

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(("127.0.0.1", self.target))
            threading.Thread(target=self._pipe, args=(client, server, False), daemon=True).start()
            threading.Thread(target=self._pipe, args=(server, client, True), daemon=True).start()

    def _pipe(self, source, sink, down):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if down and self.latency and data.startswith(b"HTTP/"):
                    time.sleep(self.latency)
                with self.lock:
                    if down:
                        self.down += len(data)
                    else:
                        self.up += len(data)
                    self.last = time.monotonic()
                sink.sendall(data)
        except OSError:
            pass
        finally:
            for s in (source, sink):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def close(self):
        self.listener.close()


# Notes, against the page's own clock, when the start screen is first drawn.
WATCH_START = r"""
new MutationObserver((_, observer) => {
  if (document.body && document.body.dataset.ready === '1') {
    window.saboraStartShownAt = performance.now();
    observer.disconnect();
  }
}).observe(document, {subtree: true, attributes: true, attributeFilter: ['data-ready']});
"""


def open_page(driver, origin):
    """Opens the app; the times to its start screen and to an enabled Login, in ms."""
    from selenium.webdriver.support.ui import WebDriverWait
    driver.get(origin + "/app/")
    WebDriverWait(driver, 60, poll_frequency=0.02).until(
        lambda d: d.execute_script("return window.saboraLoginEnabledAt !== undefined"))
    return driver.execute_script("return [window.saboraStartShownAt, window.saboraLoginEnabledAt]")


def settle(proxy):
    """Waits until nothing went over the wire for 5 s: the worker's install, and the browser's
    look for a new worker, come a few seconds after the page's start."""
    while not proxy.quiet_for(5.0):
        time.sleep(0.1)


def slow_opens(server_port, loads):
    """First and repeat opens on fast 3G, each pair in a fresh browser profile."""
    from selenium.webdriver.support.ui import WebDriverWait
    first, repeat, installed = [], [], []
    for _ in range(loads):
        proxy = CountingProxy(server_port)
        driver = sabora_page.chromium(sabora_page.PHONE)
        try:
            driver.execute_cdp_cmd("Network.enable", {})
            driver.execute_cdp_cmd("Network.emulateNetworkConditions", FAST_3G)
            for script in (WATCH_LOGIN, WATCH_START):
                driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})
            times = open_page(driver, proxy.origin)
            down, up = proxy.counts()
            first.append((times, down, up))
            # The worker installs once the app has started; it serves the next open.
            WebDriverWait(driver, 60, poll_frequency=0.05).until(
                lambda d: d.execute_script("return !!navigator.serviceWorker.controller"))
            settle(proxy)
            installed.append(proxy.counts()[0])
            proxy.reset()
            proxy.latency = FAST_3G["latency"] / 1000
            times = open_page(driver, proxy.origin)
            settle(proxy)
            down, up = proxy.counts()
            repeat.append((times, down, up))
        finally:
            sabora_page.quit(driver)
            proxy.close()
    return first, repeat, installed


def report_opens(title, opens):
    start = [t[0][0] for t in opens]
    login = [t[0][1] for t in opens]
    down = [t[1] for t in opens]
    up = [t[2] for t in opens]
    print(f"  {title}: start screen median {statistics.median(start):.0f} ms "
          f"(slowest {max(start):.0f}), Login enabled median {statistics.median(login):.0f} ms; "
          f"downloaded {statistics.median(down) / 1000:.1f} KB, "
          f"sent {statistics.median(up) / 1000:.1f} KB")


def sizes(web):
    rows = []
    total_raw = total_gzip = 0
    for name in ("sabora.wasm", "sabora.js", "page.js", "sabora.css", "index.html",
                 "manifest.webmanifest", "icon-192.png", "icon-512.png", "sw.js"):
        data = open(os.path.join(web, name), "rb").read()
        packed = len(gzip.compress(data, 9))
        rows.append((name, len(data), packed))
        total_raw += len(data)
        total_gzip += packed
    return rows, total_raw, total_gzip


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--web", required=True)
    parser.add_argument("--loads", type=int, default=10)
    parser.add_argument("--slow-loads", type=int, default=3)
    args = parser.parse_args()
    if sabora_page.require_tools_or_none(args.web) is not None:
        return 0

    rows, raw, packed = sizes(args.web)
    print("\nbrowser app: download size")
    for name, size, gz in rows:
        print(f"  {name:<20} {size:>9} bytes  {gz:>8} gzip")
    print(f"  {'all':<20} {raw:>9} bytes  {packed:>8} gzip")

    server = sabora_page.DemoServer(args.server, args.web)
    driver = sabora_page.chromium(sabora_page.PHONE)
    times = []
    try:
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        # Fresh loads: the worker the first load installs keeps out of the later ones.
        driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH_LOGIN})
        from selenium.webdriver.support.ui import WebDriverWait
        for _ in range(args.loads):
            driver.delete_all_cookies()
            driver.get(server.origin + "/app/")
            WebDriverWait(driver, 30, poll_frequency=0.02).until(
                lambda d: d.execute_script("return window.saboraLoginEnabledAt !== undefined"))
            times.append(driver.execute_script("return window.saboraLoginEnabledAt"))
    finally:
        sabora_page.quit(driver)
    try:
        first, repeat, installed = slow_opens(server.port, args.slow_loads)
    finally:
        server.close()
    print(f"\nbrowser app: opening the page to an enabled Login, {args.loads} loads without cache")
    print(f"  median {statistics.median(times):.0f} ms, fastest {min(times):.0f} ms, "
          f"slowest {max(times):.0f} ms")
    print(f"\nbrowser app on fast 3G (latency 562.5 ms, 1.6 Mbit/s down, 750 kbit/s up), "
          f"{args.slow_loads} fresh profiles")
    report_opens("first open", first)
    print(f"  first open with everything after it (manifest, icons, the worker and its install): "
          f"downloaded {statistics.median(installed) / 1000:.1f} KB")
    report_opens("repeat open, worker warm", repeat)
    print("  (the emulation does not slow the worker's own requests to the server: for the "
          "repeat open the relay holds each reply back by the latency instead)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
