#!/usr/bin/python3
"""The browser app in headless Chromium against a real sabora-server with the demo data: the
probe, student and staff logins, a refused login and the registration pages, at one viewport
size, with the page's layout checked at every step.

Usage: browser_test.py --server BIN --app BIN --web DIR --size phone|wide [--shots DIR]
Exits 77 (skipped) only when Emscripten or Chromium is not installed."""
import argparse
import os
import sys
import traceback
import urllib.request

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sabora_page  # noqa: E402

# Runs in the page: what a user would see wrong. Phone sizes also need readable text, big tap
# targets and widgets that do not lie on each other.
LAYOUT_FAULTS = r"""
const phone = arguments[0];
const faults = [];
const vw = document.documentElement.clientWidth;
const sw = document.documentElement.scrollWidth;
if (sw > vw + 1) faults.push(`the page scrolls sideways: ${sw} > ${vw}`);
const seen = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
const boxes = [];
for (const e of document.querySelectorAll('#stage *')) {
  if (e.tagName === 'OPTION' || !seen(e)) continue;
  const r = e.getBoundingClientRect();
  if (r.width === 0 && r.height === 0) continue;
  const name = e.dataset.name || e.tagName;
  if (r.left < -1 || r.right > vw + 1)
    faults.push(`${name} runs outside the viewport: ${r.left}..${r.right} of ${vw}`);
  if (!phone) continue;
  const control = ['BUTTON', 'INPUT', 'SELECT'].includes(e.tagName);
  const size = parseFloat(getComputedStyle(e).fontSize);
  if ((control || e.textContent.trim()) && size < 14) faults.push(`${name} text is ${size}px`);
  if (control && r.height < 44) faults.push(`${name} is ${r.height}px high`);
  const floating = e.closest('.overlay, .opaque');
  if (!e.classList.contains('panel') && !floating && (control || e.textContent.trim()))
    boxes.push([name, r]);
}
for (let i = 0; i < boxes.length; ++i)
  for (let j = i + 1; j < boxes.length; ++j) {
    const [a, p] = boxes[i], [b, q] = boxes[j];
    if (p.left < q.right - 1 && q.left < p.right - 1 && p.top < q.bottom - 1 && q.top < p.bottom - 1)
      faults.push(`${a} overlaps ${b}`);
  }
for (const input of document.querySelectorAll('input[type=password]')) {
  if (input.value && (document.body.innerText.includes(input.value) ||
                      document.documentElement.outerHTML.includes(input.value)))
    faults.push(`the value of ${input.dataset.name} appears in the page`);
}
return faults;
"""

REQUESTED_ORIGINS = """
return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
  .map((e) => new URL(e.name).origin);
"""


class Page:
    def __init__(self, driver, server, size, shots, app):
        self.app = app
        self.driver = driver
        self.server = server
        self.phone = size == sabora_page.PHONE
        self.shots = shots

    def open(self):
        self.driver.delete_all_cookies()
        self.driver.get(self.server.origin + "/app/")
        self.wait(lambda d: d.execute_script("return document.body.dataset.ready === '1'"),
                  "the app's first frame")

    def wait(self, condition, what, timeout=30):
        from selenium.common.exceptions import (NoSuchElementException,
                                                StaleElementReferenceException)
        from selenium.webdriver.support.ui import WebDriverWait
        # A screen opened anew replaces its elements while the condition looks at them.
        ignored = [NoSuchElementException, StaleElementReferenceException]
        try:
            WebDriverWait(self.driver, timeout, poll_frequency=0.05,
                          ignored_exceptions=ignored).until(condition)
        except Exception:
            raise AssertionError(f"timed out waiting for {what}; the page shows:\n{self.text()}")

    def element(self, name):
        from selenium.webdriver.common.by import By
        return self.driver.find_element(By.CSS_SELECTOR, f'[data-name="{name}"]')

    def text(self):
        return self.driver.execute_script("return document.body.innerText")

    def screen(self):
        return self.driver.execute_script("return document.getElementById('stage').dataset.screen")

    def wait_screen(self, name):
        self.wait(lambda d: self.screen() == name, f"screen {name}")

    def wait_enabled(self, name):
        self.wait(lambda d: self.element(name).is_enabled() and self.element(name).is_displayed(),
                  f"{name} to be enabled")

    def expect_texts(self, *texts):
        shown = self.text()
        for t in texts:
            assert t in shown, f"{t!r} is not shown; the page shows:\n{shown}"

    def check_layout(self, where):
        faults = self.driver.execute_script(LAYOUT_FAULTS, self.phone)
        assert not faults, f"{where}: " + "; ".join(faults)
        origins = set(self.driver.execute_script(REQUESTED_ORIGINS))
        assert origins <= {self.server.origin}, f"{where}: requests went to {origins}"

    def shot(self, name):
        if self.shots and self.phone:
            os.makedirs(self.shots, exist_ok=True)
            self.driver.save_screenshot(os.path.join(self.shots, name + ".png"))

    def type(self, name, text):
        field = self.element(name)
        field.clear()
        field.send_keys(text)
        self.wait(lambda d: field.get_property("value") == text, f"{name} to hold the typing")

    def tap(self, name):
        self.wait_enabled(name)
        self.element(name).click()

    def log_in(self, user, password):
        self.open()
        self.wait_enabled("MainMenu_Manager.LoginX")
        self.tap("MainMenu_Manager.LoginX")
        self.wait_screen("LoginScreen")
        self.type("login.usernameField", user)
        self.type("login.pwField", password)
        self.check_layout("login screen, filled in")
        self.tap("login.Login")

    def choose_teacher(self):
        """On the student home: the linked teachers, then the first of them, up to the buttons
        of the student screens."""
        self.tap("ManageStudentAccount.ConfirmChoosingTeacher")
        self.tap("ManageStudentAccount.ExistingTeacher")
        hub = "ManageStudentAccount.ChooseOperationPanel"
        self.wait(lambda d: self.element(hub).is_displayed(), "the buttons of the student screens")


def driver_show(page, commands):
    """The headless driver's `show` of the screen after `commands`, against the page's server."""
    import json
    import subprocess
    script = "".join(c + "\n" for c in commands + ["show"])
    answers = subprocess.run(
        [page.app, "--headless", "--set", "ProbeAddress=" + page.server.origin + "/",
         "--set", "ServerBaseAddress=" + page.server.origin],
        input=script, capture_output=True, text=True, check=True, timeout=120).stdout
    return json.loads(answers.strip().splitlines()[-1])


def driver_labels(page, commands):
    """The visible labels' texts that the headless driver shows after `commands`, by name."""
    return {name: w["text"] for name, w in driver_show(page, commands)["widgets"].items()
            if w["kind"] == "label" and w["visible"]}


def driver_login(user, password):
    """The driver's commands that sign in from the start screen and wait for the hub."""
    return ["settle", "click MainMenu_Manager.LoginX", "frames 1", "settle",
            "type login.usernameField " + user, "type login.pwField " + password, "frames 1",
            "click login.Login", "frames 1", "settle"]


def driver_hub(page, reach):
    """A hub as the driver shows it after `reach`: its name, and each of its buttons (every
    visible one but Back) with the screen its tap opens, or None where it opens none (an
    address outside the app)."""
    hub = driver_show(page, reach)
    buttons = [name for name, w in hub["widgets"].items()
               if w["kind"] == "button" and w["visible"] and name != "back"]
    opens = {}
    for button in buttons:
        after = driver_show(page, reach + ["click " + button, "frames 1"])
        opens[button] = after["name"] if after["screen"] != hub["screen"] else None
    return hub["name"], opens


def expect_driver_labels(page, commands):
    # The page shows each label exactly as the other hosts do, shaped Arabic included.
    # Shaped text is in display order already: the browser must lay it out as it lies.
    shaped = 0
    for name, text in driver_labels(page, commands).items():
        element = page.element(name)
        assert element.get_property("textContent") == text, \
            f"{name}: the page shows {element.get_property('textContent')!r}, the driver {text!r}"
        if any(0xFE70 <= ord(c) <= 0xFEFF for c in text):
            shaped += 1
            order = page.driver.execute_script(
                "const s = getComputedStyle(arguments[0]); return [s.unicodeBidi, s.direction];",
                element)
            assert order == ["bidi-override", "ltr"], f"{name} is laid out with {order}"
    assert shaped, "no shaped label on this screen"


def start_screen_probe_enables_login(page):
    page.open()
    page.wait_enabled("MainMenu_Manager.LoginX")
    assert page.element("MainMenu_Manager.RegisterX").is_enabled()
    page.expect_texts("Sabora", "Login", "Register")
    assert "Kindly check your internet connection." not in page.text()
    expect_driver_labels(page, ["settle"])
    page.check_layout("start screen")
    page.shot("start")
    page.tap("MainMenu_Manager.LoginX")
    page.wait_screen("LoginScreen")
    page.expect_texts("Log in", "Forgot your password?")
    expect_driver_labels(page, ["settle", "click MainMenu_Manager.LoginX", "frames 2"])
    page.check_layout("login screen")
    page.shot("login")


def student_logs_in(page):
    page.log_in("demo.student", "student123")
    page.wait_screen("StudentHomeScreen")
    page.expect_texts("Your ID: 1001", "My teachers", "Link a new teacher")
    page.check_layout("student home")
    page.shot("student-home")
    page.tap("ManageStudentAccount.AddTeacher")
    page.tap("ManageStudentAccount.SwitchPanels(oloom)")
    page.wait_enabled("ManageStudentAccount.Fill_Our_Teachers")
    page.check_layout("student home, linking a teacher")
    page.tap("back")
    page.wait_enabled("ManageStudentAccount.ConfirmChoosingTeacher")
    page.choose_teacher()
    page.expect_texts("Marks", "Announcements", "Contact us")
    page.check_layout("student home, the student screens")
    page.shot("student-hub")


def staff_logs_in(page):
    page.log_in("demo.staff", "staff123")
    page.wait_screen("StaffMenuScreen")
    page.expect_texts("Staff menu")
    page.check_layout("staff menu")


def staff_sees_the_picture(page):
    page.log_in("demo.staff", "staff123")
    page.wait_screen("StaffMenuScreen")
    page.tap("MainMenu_Manager.UpdateSchedule")
    page.wait_screen("PublishScheduleScreen")
    page.tap("Upload_Images.drawImage")
    page.wait(lambda d: d.execute_script("return document.querySelector('canvas.picture')"),
              "the picture")
    # The demo picture (800 x 400), decoded from the server's Base64 in the page, in the
    # square the drawing pass gave it.
    width, height, drawn, painted = page.driver.execute_script("""
        const c = document.querySelector('canvas.picture');
        const r = c.getBoundingClientRect();
        const pixel = c.getContext('2d').getImageData(400, 200, 1, 1).data;
        return [c.width, c.height, r.width > 100 && r.height > 50, pixel[3] === 255];""")
    assert (width, height) == (800, 400), f"the picture is {width} x {height}"
    assert drawn and painted, "the picture is not drawn"
    page.check_layout("the picture")
    page.shot("picture")


def wrong_password_is_refused(page):
    page.log_in("demo.student", "wrong-pass9")
    page.wait(lambda d: page.element("login.ErrorPanel").is_displayed(), "the refusal")
    page.expect_texts("Wrong user name or password.")
    assert page.screen() == "LoginScreen"
    page.check_layout("refused login")
    page.shot("refused")


def registration_pages(page):
    from selenium.webdriver.support.ui import Select
    page.open()
    page.tap("MainMenu_Manager.RegisterX")
    page.wait_screen("RegistrationScreen")
    page.check_layout("registration, first page")
    page.shot("register-1")
    page.type("register.Name", "Web Tester")
    Select(page.element("register.Government")).select_by_index(1)
    page.type("register.Student_Mobile", "01012345678")
    page.type("register.Parent_Mobile", "01112345678")
    page.tap("register.Next1")
    page.wait(lambda d: page.element("register.School").is_displayed(), "the second page")
    page.check_layout("registration, second page")
    page.shot("register-2")
    page.type("register.School", "Web School")
    Select(page.element("register.Year")).select_by_index(1)
    Select(page.element("register.Location")).select_by_index(1)
    page.tap("register.Next2")
    page.wait(lambda d: page.element("register.UserName").is_displayed(), "the third page")
    page.type("register.Password", "secret99")
    page.check_layout("registration, third page")
    page.shot("register-3")


def settings_file_is_optional_and_checked(page):
    import shutil
    import tempfile
    web = tempfile.mkdtemp(prefix="sabora-web-conf-")
    other = None
    try:
        shutil.copytree(page.server.web_dir, web, dirs_exist_ok=True)
        os.remove(os.path.join(web, "sabora.conf"))
        other = sabora_page.DemoServer(page.server.binary, web)
        # Without the file the defaults serve.
        page.driver.get(other.origin + "/app/")
        page.wait_enabled("MainMenu_Manager.LoginX")
        with open(os.path.join(web, "sabora.conf"), "w") as conf:
            conf.write("# a school's settings\nServerBaseAddress = http://elsewhere.example\n")
        page.driver.get(other.origin + "/app/")
        page.wait(lambda d: d.execute_script("return document.body.dataset.failed === '1'"),
                  "the settings error")
        page.expect_texts("ServerBaseAddress must be on the page's own server")
        origins = set(page.driver.execute_script(REQUESTED_ORIGINS))
        assert origins == {other.origin}, f"requests went to {origins}"
    finally:
        if other:
            other.close()
        shutil.rmtree(web, ignore_errors=True)


def every_hub_screen_fits(page):
    def visit(home, button, screen):
        page.tap(button)
        page.wait_screen(screen)
        # Its opening exchanges are over once no loading overlay shows.
        page.wait(lambda d: not d.execute_script(
            "return [...document.querySelectorAll('.overlay')].some((e) => e.getClientRects().length)"),
            f"{screen} to finish loading")
        page.check_layout(screen)
        page.tap("back")
        page.wait_screen(home)

    # The hubs' buttons as the driver finds them, so a new one is visited without a list here.
    choose_teacher = ["click ManageStudentAccount.ConfirmChoosingTeacher", "settle",
                      "click ManageStudentAccount.ExistingTeacher", "frames 1"]
    home, student_hubs = driver_hub(page, driver_login("demo.student", "student123") +
                                    choose_teacher)
    assert home == "StudentHomeScreen" and any(student_hubs.values()), \
        f"the student home opens no screen: {home} {student_hubs}"
    menu, staff_hubs = driver_hub(page, driver_login("demo.staff", "staff123"))
    assert menu == "StaffMenuScreen" and any(staff_hubs.values()), \
        f"the staff menu opens no screen: {menu} {staff_hubs}"

    page.log_in("demo.student", "student123")
    page.wait_screen(home)
    # Signing out (to the start screen) is no screen of the hub's.
    for button, screen in student_hubs.items():
        if screen and screen != "StartScreen":
            page.choose_teacher()  # Back leads to the home's first choice
            visit(home, button, screen)
    page.log_in("demo.staff", "staff123")
    page.wait_screen(menu)
    for button, screen in staff_hubs.items():
        if screen and screen != "StartScreen":
            visit(menu, button, screen)


def server_serves_the_app_and_the_probe(page):
    def get(path):
        with urllib.request.urlopen(page.server.origin + path) as reply:
            return reply.headers.get("Content-Type"), reply.read()
    assert get("/app/sabora.wasm")[0] == "application/wasm"
    assert get("/app/")[0].startswith("text/html")
    assert get("/app/sabora.js")[0].startswith("text/javascript")
    status, _ = get("/")
    assert status.startswith("text/plain")


def staying_signed_in_survives_a_reload(page):
    from selenium.webdriver.support.ui import Select

    def reload():
        # The page again, its cookies kept, as a phone's browser opens it another day.
        page.driver.get(page.server.origin + "/app/")
        page.wait(lambda d: d.execute_script("return document.body.dataset.ready === '1'"),
                  "the app's first frame")

    page.open()
    page.tap("MainMenu_Manager.LoginX")
    page.wait_screen("LoginScreen")
    page.type("login.usernameField", "demo.staff")
    page.type("login.pwField", "staff123")
    Select(page.element("login.StaySignedIn")).select_by_index(1)
    page.tap("login.Login")
    page.wait_screen("StaffMenuScreen")
    session = page.driver.get_cookie("sabora_session")
    assert session and session.get("httpOnly") and "expiry" in session, session
    page.wait(lambda d: d.get_cookie("sabora_device"), "the device cookie")
    reload()
    page.wait_screen("StaffMenuScreen")
    page.tap("MainMenu_Manager.LogOut")
    page.wait_screen("StartScreen")
    page.wait(lambda d: d.get_cookie("sabora_session") is None, "the session cookie to go")
    reload()
    page.wait_enabled("MainMenu_Manager.LoginX")
    assert page.screen() == "StartScreen", page.screen()


SCENARIOS = [
    server_serves_the_app_and_the_probe,
    start_screen_probe_enables_login,
    student_logs_in,
    staff_logs_in,
    staff_sees_the_picture,
    wrong_password_is_refused,
    registration_pages,
    every_hub_screen_fits,
    staying_signed_in_survives_a_reload,
    settings_file_is_optional_and_checked,
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--web", required=True)
    parser.add_argument("--size", choices=["phone", "wide"], required=True)
    parser.add_argument("--app", required=True, help="the sabora binary, for its driver")
    parser.add_argument("--shots")
    args = parser.parse_args()
    sabora_page.require_tools(args.web)
    size = sabora_page.PHONE if args.size == "phone" else sabora_page.WIDE

    server = sabora_page.DemoServer(args.server, args.web)
    driver = sabora_page.chromium(size)
    failed = 0
    try:
        page = Page(driver, server, size, args.shots, args.app)
        for scenario in SCENARIOS:
            try:
                scenario(page)
                print(f"ok   {scenario.__name__} at {size[0]} x {size[1]}")
            except Exception:
                failed += 1
                print(f"FAIL {scenario.__name__} at {size[0]} x {size[1]}")
                traceback.print_exc()
    finally:
        sabora_page.quit(driver)
        server.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
