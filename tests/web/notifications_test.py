#!/usr/bin/python3
"""Notifications in headless Chromium against a real sabora-server with the demo data: the
server's message for a subscription the test holds, delivered to the app's worker, shows as a
notification and reaches the open page's push client; a tap on one focuses or opens the app;
and the student home's offer fails gracefully where no push service answers (as here).

Usage: notifications_test.py --server BIN --web DIR
Exits 77 (skipped) only when Emscripten or Chromium is not installed."""
import argparse
import base64
import http.cookiejar
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import traceback
import urllib.parse
import urllib.request

sys.dont_write_bytecode = True  # nothing written into the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import browser_test  # noqa: E402
import sabora_page  # noqa: E402

DECRYPT = os.path.join(HERE, "..", "server", "push_decrypt.py")

# Runs in the page: the worker's notifications, as [title, body, tag, icon].
NOTIFICATIONS = """
const done = arguments[arguments.length - 1];
navigator.serviceWorker.ready.then((r) => r.getNotifications())
  .then((ns) => done(ns.map((n) => [n.title, n.body, n.tag, n.icon])), (e) => done(String(e)));
"""

# Runs in the page: the console's lines from now on, kept for the test.
KEEP_CONSOLE = """
window.testLines = [];
const log = console.log;
console.log = (...parts) => { window.testLines.push(parts.join(' ')); log(...parts); };
"""

# Runs in the worker: what a tap's handler asks of the browser is written to a cache the test
# reads (a synthetic event may neither open nor focus a window itself); then the tap.
TAP = """{
const note = (text) => caches.open('test-taps').then((c) => c.put('/tap', new Response(text)));
Clients.prototype.openWindow = (url) => note('open ' + url).then(() => null);
WindowClient.prototype.focus = function () { return note('focus ' + this.url).then(() => this); };
self.registration.getNotifications().then(([n]) =>
  self.dispatchEvent(new NotificationEvent('notificationclick', { notification: n })))
  .catch((e) => note('failed ' + e));
}"""

TAPPED = """
const done = arguments[arguments.length - 1];
caches.open('test-taps').then((c) => c.match('/tap')).then((r) => r ? r.text() : null).then(done);
"""


class PushService:
    """A push service on 127.0.0.1 that keeps every message posted to it."""

    def __init__(self):
        self.received = []
        self.arrived = threading.Condition()
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                with service.arrived:
                    service.received.append((self.path, body, self.headers.get("Authorization")))
                    service.arrived.notify_all()
                self.send_response(201)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"

    def wait_for(self, count, timeout=30):
        with self.arrived:
            return self.arrived.wait_for(lambda: len(self.received) >= count, timeout)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Client:
    """The app's exchanges with the server, as a signed-in account."""

    def __init__(self, origin, user, password):
        self.origin = origin
        self.opener = urllib.request.build_opener(
            urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()))
        self.id = self.post("Verify_Credentials.php",
                            [("UserName", user), ("Password", password)]).split("%")[0]

    def post(self, endpoint, fields):
        data = urllib.parse.urlencode(fields).encode()
        with self.opener.open(f"{self.origin}/{endpoint}", data, timeout=30) as reply:
            return reply.read().decode()


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


class Session:
    def __init__(self, driver, server, push):
        self.driver = driver
        self.server = server
        self.push = push
        self.page = browser_test.Page(driver, server, sabora_page.PHONE, None, None)
        self.worker = None
        self.session = None

    def open(self):
        self.page.open()
        self.page.wait(lambda d: d.execute_script("return !!navigator.serviceWorker.controller"),
                       "the worker to take the page")
        self.driver.execute_script(KEEP_CONSOLE)

    def cdp(self, command, params=None):
        return self.driver.execute_cdp_cmd(command, params or {})

    def grant_notifications(self):
        self.cdp("Browser.grantPermissions",
                 {"origin": self.server.origin, "permissions": ["notifications"]})

    def deliver(self, text):
        """Hands the worker a push, as the browser's push service would, until the worker has
        shown it (the browser may learn of the worker's registration a little later); the
        notifications shown then."""
        self.cdp("ServiceWorker.enable")

        def shown(_):
            # A fresh profile holds one registration, the app's; its id is not told to pages.
            for registration in range(4):
                self.cdp("ServiceWorker.deliverPushMessage",
                         {"origin": self.server.origin, "registrationId": str(registration),
                          "data": text})
            notes = self.driver.execute_async_script(NOTIFICATIONS)
            return notes if any(n[1] == text for n in notes) else None

        from selenium.webdriver.support.ui import WebDriverWait
        return WebDriverWait(self.driver, 30, poll_frequency=0.5).until(shown)

    def in_worker(self, script):
        """Runs the script in the app's worker."""
        worker = [t for t in self.cdp("Target.getTargets")["targetInfos"]
                  if t["type"] == "service_worker" and t["url"].startswith(self.server.origin)]
        assert worker, "the app has no worker"
        if self.worker != worker[0]["targetId"]:
            self.worker = worker[0]["targetId"]
            self.session = self.cdp("Target.attachToTarget",
                                    {"targetId": self.worker, "flatten": False})["sessionId"]
        self.cdp("Target.sendMessageToTarget", {"sessionId": self.session, "message": json.dumps(
            {"id": 1, "method": "Runtime.evaluate", "params": {"expression": script}})})


def subscription_keys():
    """A browser's side of a subscription: its private key, point and secret (base64url)."""
    from cryptography.hazmat.primitives import serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    key = ec.generate_private_key(ec.SECP256R1())
    point = key.public_key().public_bytes(serialization.Encoding.X962,
                                          serialization.PublicFormat.UncompressedPoint)
    private = key.private_numbers().private_value.to_bytes(32, "big")
    return b64url(private), b64url(point), b64url(os.urandom(16))


def decrypt(body, private, auth):
    with tempfile.NamedTemporaryFile(suffix=".bin") as f:
        f.write(body)
        f.flush()
        return subprocess.run(["/usr/bin/python3", DECRYPT, f.name, private, auth],
                              capture_output=True, text=True, check=True).stdout


def the_servers_message_shows_and_reaches_the_open_page(s):
    # The server's side for real: a subscription of the test's own (subscribing in this
    # browser never settles here), an announcement, and what the push service got.
    private, point, secret = subscription_keys()
    student = Client(s.server.origin, "demo.student", "student123")
    endpoint = s.push.origin + "/sub/demo"
    saved = student.post("Save_Subscription.php", [("ID", student.id), ("endpoint", endpoint),
                                                   ("p256dh", point), ("auth", secret)])
    assert saved == "Saved", saved
    staff = Client(s.server.origin, "demo.staff", "staff123")
    published = staff.post("Upload_Announcements.php",
                           [("announcement", "Lesson moved%24-12-2025"), ("AdminID", staff.id)])
    assert published == "Published.", published
    assert s.push.wait_for(1), "the push service got nothing"
    path, body, authorization = s.push.received[-1]
    assert path == "/sub/demo" and authorization.startswith("vapid t="), (path, authorization)
    text = decrypt(body, private, secret)
    assert text == "New announcement from Teacher Alpha", text

    s.open()
    s.grant_notifications()
    shown = s.deliver(text)
    assert shown == [["Sabora", text, "sabora-announcement",
                      s.server.origin + "/app/icon-192.png"]], shown
    line = "Received a new Message from :" + s.server.origin
    s.page.wait(lambda d: line in d.execute_script("return window.testLines"),
                "the push client's message event")


def a_tap_on_a_notification_focuses_or_opens_the_app(s):
    s.open()
    s.grant_notifications()
    assert s.deliver("New mark from Teacher Alpha")[0][2] == "sabora-mark"
    s.in_worker(TAP)
    s.page.wait(lambda d: d.execute_async_script(TAPPED), "the tap's handler")
    assert s.driver.execute_async_script(TAPPED) == "focus " + s.server.origin + "/app/"
    # With no window of the app open, the tap opens one.
    s.deliver("New resource from Teacher Alpha")
    s.driver.get(s.server.origin + "/")  # outside the app's folder
    s.driver.execute_async_script(
        "const done = arguments[0]; caches.delete('test-taps').then(() => done())")
    s.in_worker(TAP)
    s.page.wait(lambda d: d.execute_async_script(TAPPED), "the tap's handler")
    assert s.driver.execute_async_script(TAPPED) == "open " + s.server.origin + "/app/"


def the_offer_fails_gracefully_where_no_push_service_answers(s):
    page = s.page
    page.log_in("demo.student", "student123")
    page.wait_screen("StudentHomeScreen")
    s.grant_notifications()
    page.wait(lambda d: page.element("ManageStudentAccount.Notify").is_displayed(),
              "the offer of notifications")
    page.tap("ManageStudentAccount.Notify")
    page.wait(lambda d: "Could not subscribe" in page.element(
        "ManageStudentAccount.Notify").text, "the offer to say it could not subscribe", 60)
    assert page.element("ManageStudentAccount.Notify").is_enabled()


SCENARIOS = [
    the_servers_message_shows_and_reaches_the_open_page,
    a_tap_on_a_notification_focuses_or_opens_the_app,
    the_offer_fails_gracefully_where_no_push_service_answers,
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--web", required=True)
    args = parser.parse_args()
    sabora_page.require_tools(args.web)

    push = PushService()
    server = sabora_page.DemoServer(args.server, args.web, ["--allow-local-push"])
    failed = 0
    try:
        for scenario in SCENARIOS:
            driver = sabora_page.chromium(sabora_page.PHONE)  # a fresh profile each
            try:
                scenario(Session(driver, server, push))
                print(f"ok   {scenario.__name__}")
            except Exception:
                failed += 1
                print(f"FAIL {scenario.__name__}")
                traceback.print_exc()
            finally:
                sabora_page.quit(driver)
    finally:
        server.close()
        push.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
