#!/usr/bin/python3
"""make bench, the browser app: the size of what a phone downloads (the .wasm and the .js, raw
and gzip-compressed) and the time from opening the page to an enabled Login button, over fresh
loads in headless Chromium against a local sabora-server with the demo data.

Usage: browser_bench.py --server BIN --web DIR [--loads N]"""
import argparse
import gzip
import os
import statistics
import sys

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


def sizes(web):
    rows = []
    total_raw = total_gzip = 0
    for name in ("sabora.wasm", "sabora.js", "page.js", "sabora.css", "index.html"):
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
    args = parser.parse_args()
    if sabora_page.require_tools_or_none(args.web) is not None:
        return 0

    rows, raw, packed = sizes(args.web)
    print("\nbrowser app: download size")
    for name, size, gz in rows:
        print(f"  {name:<12} {size:>9} bytes  {gz:>8} gzip")
    print(f"  {'all':<12} {raw:>9} bytes  {packed:>8} gzip")

    server = sabora_page.DemoServer(args.server, args.web)
    driver = sabora_page.chromium(sabora_page.PHONE)
    times = []
    try:
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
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
        server.close()
    print(f"\nbrowser app: opening the page to an enabled Login, {args.loads} loads without cache")
    print(f"  median {statistics.median(times):.0f} ms, fastest {min(times):.0f} ms, "
          f"slowest {max(times):.0f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
