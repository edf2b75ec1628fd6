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

# Runs in the page: what a screen reader, a password manager or a phone's keyboard would get
# wrong. Every field and list has a name; every field says what it asks for; a text that starts
# in Arabic is marked Arabic and runs right to left (or lies exactly as the app laid it out).
SEMANTIC_FAULTS = r"""
const roles = arguments[0];
const faults = [];
const root = document.documentElement;
if (root.lang !== 'en' || root.dir !== 'ltr') faults.push(`the page is lang=${root.lang} dir=${root.dir}`);
const seen = (e) => e.getClientRects().length > 0;
for (const e of document.querySelectorAll('#stage input, #stage select')) {
  if (!seen(e)) continue;
  const name = e.dataset.name;
  const label = e.getAttribute('aria-label') || [...e.labels].map((l) => l.textContent).join(' ');
  if (!label.trim()) faults.push(`${name} has no label`);
  if (e.tagName !== 'INPUT') continue;
  if (!e.getAttribute('autocomplete')) faults.push(`${name} says nothing of autocomplete`);
  const want = roles[name];
  if (want && e.autocomplete !== want[0]) faults.push(`${name} autocomplete is ${e.autocomplete}`);
  if (want && want[1] && e.inputMode !== want[1]) faults.push(`${name} inputmode is ${e.inputMode}`);
}
const startsArabic = /^[^A-Za-z]*[\u0600-\u06FF\uFB50-\uFDFF\uFE70-\uFEFF]/;
for (const e of document.querySelectorAll('#stage .label, #stage .button, #stage option')) {
  if (!startsArabic.test(e.textContent)) continue;
  const name = e.dataset.name || e.tagName;
  const lang = e.closest('[lang]').lang;
  if (lang !== 'ar') faults.push(`${name} "${e.textContent}" is marked ${lang}`);
  const s = getComputedStyle(e);
  if (s.unicodeBidi !== 'bidi-override' && s.direction !== 'rtl')
    faults.push(`${name} "${e.textContent}" runs ${s.direction}`);
}
for (const c of document.querySelectorAll('#stage canvas'))
  if (!c.getAttribute('aria-label')) faults.push('a picture has no name');
return faults;
"""

# What password managers and phone keyboards need of the fields that have them: autocomplete,
# and inputmode where it matters.
FIELD_ROLES = {
    "login.usernameField": ["username", ""],
    "login.pwField": ["current-password", ""],
    "register.UserName": ["username", ""],
    "register.Password": ["new-password", ""],
    "register.Confirm_Password": ["new-password", ""],
    "register.Student_Mobile": ["tel-national", "tel"],
    "register.Parent_Mobile": ["off", "tel"],
    "register.Home_Number": ["off", "tel"],
    "ForgotPassword.UserName": ["username", ""],
    "ForgotPassword.sPhoneNumber": ["tel-national", "tel"],
    "ForgotPassword.ID": ["off", "numeric"],
    "ForgotPassword.NewPassword": ["new-password", ""],
    "getUser.IDField": ["off", "numeric"],
    "Registration.PhoneNumberField": ["off", "tel"],
}

REQUESTED_ORIGINS = """
return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
  .map((e) => new URL(e.name).origin);
"""


class Page:
    def __init__(self, driver, server, size, shots, app):
        self.app = app
        self.driver = driver
        self.server = server
        self.size = size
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
        faults += self.driver.execute_script(SEMANTIC_FAULTS, FIELD_ROLES)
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


def logical_of(shaped):
    """The logical text behind a one-line display form: the presentation forms back to their
    letters, in reading order (a run of digits keeps its own order)."""
    import re
    import unicodedata
    backwards = shaped[::-1]
    backwards = re.sub(r"[0-9\u0660-\u0669.]+", lambda m: m.group(0)[::-1], backwards)
    return unicodedata.normalize("NFKC", backwards)


def expect_driver_labels(page, commands):
    # The page shows each label as the other hosts do. What the app shaped reaches the browser as
    # its logical text, right to left, for the browser to shape and wrap; a shaped caption with a
    # value added after it is shown exactly as it lies.
    logical = 0
    for name, text in driver_labels(page, commands).items():
        element = page.element(name)
        shown = element.get_property("textContent")
        bidi, direction, lang = page.driver.execute_script(
            "const e = arguments[0], s = getComputedStyle(e);"
            "return [s.unicodeBidi, s.direction, e.closest('[lang]').lang];", element)
        if not any(0xFE70 <= ord(c) <= 0xFEFF for c in text):
            assert shown == text, f"{name}: the page shows {shown!r}, the driver {text!r}"
            continue
        assert lang == "ar", f"{name} holds Arabic but its language is {lang!r}"
        if shown == text:
            assert (bidi, direction) == ("bidi-override", "ltr"), f"{name} is laid out {bidi}"
        else:
            logical += 1
            assert shown == logical_of(text), \
                f"{name}: the page shows {shown!r}, the driver's text reads {logical_of(text)!r}"
            assert direction == "rtl" and bidi != "bidi-override", f"{name}: {bidi} {direction}"
    assert logical, "no shaped label on this screen reaches the page as logical text"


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
    page.shot("staff-menu")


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
    # The message leaves the Login button free; the forgotten password reads as a link.
    message, login = (page.element(n).rect for n in ("login.ErrorPanel", "login.Login"))
    assert (message["y"] >= login["y"] + login["height"] or
            login["y"] >= message["y"] + message["height"]), f"the message covers Login"
    looks = page.driver.execute_script("""
        return [arguments[0], arguments[1]].map((e) => {
          const s = getComputedStyle(e);
          return [s.backgroundColor, s.textDecorationLine];
        });""", page.element("login.Forgot_Password"), page.element("login.Login"))
    assert looks[0] == ["rgba(0, 0, 0, 0)", "underline"], f"Forgot looks like {looks[0]}"
    assert looks[1][0] != "rgba(0, 0, 0, 0)"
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


def word_tops(page, element):
    """The top of each blank-separated word of an element's text, as laid out."""
    return page.driver.execute_script("""
        const t = arguments[0].firstChild, out = [];
        let at = 0;
        for (const word of t.data.split(' ')) {
          const r = document.createRange();
          r.setStart(t, at);
          r.setEnd(t, at + word.length);
          out.push(r.getClientRects()[0].top);
          at += word.length + 1;
        }
        return out;""", element)


def arabic_hint_wraps_in_reading_order(page):
    page.open()
    page.tap("MainMenu_Manager.RegisterX")
    page.wait_screen("RegistrationScreen")
    page.tap("register.ShowWarning")
    page.wait(lambda d: page.element("register.EngPanel").is_displayed(), "the hint")
    shaped = driver_labels(page, ["settle", "click MainMenu_Manager.RegisterX", "frames 2",
                                  "click register.ShowWarning", "frames 1"])["register.EngPanel.Text"]
    hint = page.element("register.EngPanel.Text")
    assert hint.get_property("textContent") == logical_of(shaped)
    tops = word_tops(page, hint)
    # The first words on the first line, whichever lines the browser makes.
    assert tops == sorted(tops), f"the lines run out of order: {tops}"
    if page.phone:
        assert len({round(t) for t in tops}) >= 2, "the hint does not wrap at phone size"
    page.check_layout("the hint")
    page.shot("register-hint")


LONG_ANNOUNCEMENT = ("تذكير مهم لكل الطلاب: امتحان الشهر القادم يوم السبت في الساعة العاشرة صباحا "
                     "في مركز مدينة نصر، من فضلكم احضروا الكتاب والآلة الحاسبة ولا تتأخروا عن الموعد")
# Beside it, as a feed holds them: a long one in sentences, one word as long as an announcement
# may be, and a short one with separators in it, which the server sends as look-alikes.
LONG_SENTENCES = " ".join(["Revision session for the whole of chapter three, bring your notebooks "
                           "and calculators, the session runs two hours."] * 6)
ONE_WORD = "".join(f"{i:04d};" for i in range(200))
SEPARATORS = "Room change: 50% @ the centre"
SEPARATORS_SENT = "Room change: 50\uFF05 \uFF20 the centre"

# Runs in the page: each announcement of the feed, with its box and how much of it is cut off,
# and the feed's own box.
FEED_SLOTS = r"""
const feed = document.querySelector('[data-name="AnnouncementsScreen.Feed"]').getBoundingClientRect();
const slots = [...document.querySelectorAll('[data-name^="display_announcements.texts["]')]
  .filter((e) => e.textContent && e.getClientRects().length)
  .map((e) => {
    const r = e.getBoundingClientRect();
    return {name: e.dataset.name, text: e.textContent, top: r.top, bottom: r.bottom,
            cut: e.scrollHeight - e.clientHeight, size: parseFloat(getComputedStyle(e).fontSize)};
  });
return {feed: {top: feed.top, bottom: feed.bottom}, slots};
"""


def publish(page, text):
    page.wait(lambda d: not page.element("announcements.DonePanel").is_displayed(),
              "the last publishing's notice to go")
    page.type("announcements.textfield", text)
    page.tap("announcements.UploadAnnouncement")
    page.wait(lambda d: page.element("announcements.DonePanel").is_displayed(), "the publishing")


def feed_slot_whole(page, name):
    """Scrolls the feed (or the page, on a phone) to the announcement `name` and says what of it
    is out of sight."""
    page.driver.execute_script("arguments[0].scrollIntoView({block: 'nearest'})", page.element(name))
    found = page.driver.execute_script(FEED_SLOTS)
    slot = next(s for s in found["slots"] if s["name"] == name)
    top, bottom = found["feed"]["top"], found["feed"]["bottom"]
    if page.phone:
        top, bottom = 0, page.driver.execute_script("return window.innerHeight")
    faults = []
    if slot["top"] < top - 1 or slot["bottom"] > bottom + 1:
        faults.append(f"{name} lies at {slot['top']}..{slot['bottom']}, out of {top}..{bottom}")
    return faults


def long_announcement_wraps(page):
    page.log_in("demo.staff", "staff123")
    page.wait_screen("StaffMenuScreen")
    page.tap("MainMenu_Manager.AddAnnouncement")
    page.wait_screen("PublishAnnouncementScreen")
    for text in (LONG_SENTENCES, ONE_WORD, SEPARATORS, LONG_ANNOUNCEMENT):
        publish(page, text)
    page.log_in("demo.student", "student123")
    page.wait_screen("StudentHomeScreen")
    page.choose_teacher()
    page.tap("ManageStudentAccount.CheckAnnouncements")
    page.wait_screen("AnnouncementsScreen")
    page.wait(lambda d: LONG_ANNOUNCEMENT in page.text(), "the announcement")
    from selenium.webdriver.common.by import By
    slot = next(e for e in page.driver.find_elements(By.CSS_SELECTOR, ".label")
                if LONG_ANNOUNCEMENT in e.get_property("textContent"))
    height, overflow, size = page.driver.execute_script("""
        const e = arguments[0];
        return [e.getBoundingClientRect().height, e.scrollHeight - e.clientHeight,
                parseFloat(getComputedStyle(e).fontSize)];""", slot)
    tops = word_tops(page, slot)
    assert len({round(t) for t in tops}) >= 2, "the announcement does not wrap"
    assert tops == sorted(tops), f"its lines run out of order: {tops}"
    assert overflow <= 1, f"{overflow}px of it are cut off"
    assert size >= 14, f"it is shrunk to {size}px"
    page.check_layout("a long announcement")
    page.shot("announcement")

    # Every announcement is whole at the body size, clear of the others, and in sight once the
    # feed is scrolled to it.
    slots = page.driver.execute_script(FEED_SLOTS)["slots"]
    texts = [s["text"] for s in slots]
    for wanted in (LONG_SENTENCES, ONE_WORD, SEPARATORS):
        assert any(t.endswith(wanted) for t in texts), f"{wanted[:30]!r} is not in {texts}"
    faults = []
    for s in slots:
        if s["cut"] > 1:
            faults.append(f"{s['name']}: {s['cut']}px of it are cut off")
        if s["size"] < 14:
            faults.append(f"{s['name']} is shrunk to {s['size']}px")
    for a, b in zip(slots, slots[1:]):
        if b["top"] < a["bottom"] - 1:
            faults.append(f"{a['name']} runs into {b['name']}")
    for s in slots:
        faults += feed_slot_whole(page, s["name"])
    assert not faults, "; ".join(faults)
    # The page shows the separators as typed; the app and its driver keep the look-alikes.
    shown = next(s for s in texts if s.endswith(": " + SEPARATORS))
    name = next(s["name"] for s in slots if s["text"] == shown)
    labels = driver_labels(page, driver_login("demo.student", "student123") + [
        "click ManageStudentAccount.ConfirmChoosingTeacher", "frames 1", "settle",
        "click ManageStudentAccount.ExistingTeacher", "frames 1", "settle",
        "click ManageStudentAccount.CheckAnnouncements", "frames 1", "settle"])
    assert labels[name].endswith(": " + SEPARATORS_SENT), f"the driver shows {labels[name]!r}"


def enter_in_the_password_field_logs_in(page):
    from selenium.webdriver.common.keys import Keys
    page.open()
    page.tap("MainMenu_Manager.LoginX")
    page.wait_screen("LoginScreen")
    page.type("login.usernameField", "demo.student")
    page.element("login.pwField").send_keys("student123" + Keys.ENTER)
    page.wait_screen("StudentHomeScreen")


def browser_back_is_the_apps_back(page):
    from selenium.webdriver.support.ui import Select
    page.open()
    app = page.driver.current_url
    page.wait_enabled("MainMenu_Manager.LoginX")
    page.tap("MainMenu_Manager.LoginX")
    page.wait_screen("LoginScreen")
    page.tap("login.Forgot_Password")
    page.wait_screen("ForgotPasswordScreen")
    page.check_layout("forgotten password")
    page.driver.back()  # the screen's Back leads to the start screen
    page.wait_screen("StartScreen")
    assert page.driver.current_url == app
    # Back inside a screen: the registration's pages, one at a time.
    page.tap("MainMenu_Manager.RegisterX")
    page.wait_screen("RegistrationScreen")
    page.type("register.Name", "Web Tester")
    Select(page.element("register.Government")).select_by_index(1)
    page.type("register.Student_Mobile", "01012345678")
    page.type("register.Parent_Mobile", "01112345678")
    page.tap("register.Next1")
    page.wait(lambda d: page.element("register.School").is_displayed(), "the second page")
    page.driver.back()
    page.wait(lambda d: page.element("register.Name").is_displayed(), "the first page again")
    assert page.screen() == "RegistrationScreen" and page.driver.current_url == app
    page.driver.back()
    page.wait_screen("StartScreen")
    # On the start screen Back leaves the app, as from any page.
    page.driver.back()
    page.wait(lambda d: d.current_url != app, "Back to leave the app")


def loading_sign_until_the_first_frame(page):
    # With the module held back the page still says it is loading; once the app draws, it
    # no longer does.
    page.driver.execute_cdp_cmd("Network.enable", {})
    page.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*sabora.wasm"]})
    try:
        page.driver.get(page.server.origin + "/app/")
        sign = page.driver.execute_script("""
            const e = document.getElementById('loading');
            return e && e.getClientRects().length ? e.innerText : null;""")
        assert sign and "Loading" in sign, f"no loading sign: {sign!r}"
        assert page.driver.execute_script("return document.body.dataset.ready") is None
    finally:
        page.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
    page.open()
    assert page.driver.execute_script("return document.getElementById('loading')") is None


def colours_follow_the_systems_preference(page):
    page.open()
    colours = {}
    try:
        for scheme in ("light", "dark"):
            page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": scheme}]})
            colours[scheme] = page.driver.execute_script(
                "return [document.body, document.querySelector('.button')]"
                ".map((e) => getComputedStyle(e).backgroundColor + getComputedStyle(e).color)")
    finally:
        page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    assert colours["light"][0] != colours["dark"][0], colours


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


# The colours of the two series (screens/student/MarksChart.h), and how many of a canvas's
# pixels hold each: the page reads the pixels the canvas drew, at the device's density.
SERIES_PIXELS = """
const c = document.querySelector(`[data-name="${arguments[0]}"]`);
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
const near = (i, r, g, b) => Math.abs(d[i] - r) + Math.abs(d[i + 1] - g) + Math.abs(d[i + 2] - b) < 24;
let quiz = 0, exam = 0;
for (let i = 0; i < d.length; i += 4) {
  if (near(i, 0x3B, 0x82, 0xF6)) ++quiz;
  if (near(i, 0xEA, 0x58, 0x0C)) ++exam;
}
const r = c.getBoundingClientRect();
return {quiz, exam, width: r.width, height: r.height, left: r.left,
        label: c.getAttribute('aria-label'), viewport: document.documentElement.clientWidth};
"""


def all_marks_chart_is_drawn(page):
    page.log_in("demo.student", "student123")
    page.wait_screen("StudentHomeScreen")
    page.choose_teacher()
    page.tap("ManageStudentAccount.AllMarks")
    page.wait_screen("AllMarksScreen")
    page.wait(lambda d: "6th Month: quizzes 9" in (page.element("All_Marks.Table")
                                                  .get_attribute("aria-label") or ""),
              "the demo student's months in the table")
    page.check_layout("all my marks")
    page.shot("all-marks")
    for name in ("All_Marks.MarksChart", "All_Marks.Table"):
        drawn = page.driver.execute_script(SERIES_PIXELS, name)
        # Inside the page, and not shrunk so far that its 14 px text falls under 10 px.
        assert drawn["left"] >= 0 and drawn["left"] + drawn["width"] <= drawn["viewport"] + 1, drawn
        assert drawn["width"] >= 480 * 10 / 14 - 1, f"{name} drawn {drawn['width']} px wide"
        assert drawn["quiz"] > 100, f"{name}: no quiz colour drawn: {drawn}"
    chart = page.driver.execute_script(SERIES_PIXELS, "All_Marks.MarksChart")
    assert chart["exam"] > 50, f"the exam line is not drawn: {chart}"
    assert "no marks in months 5, 8, 9, 10" in chart["label"], chart["label"]


# Runs in the page: pixels of the quiz colour in one month's slot of the marks chart, in the
# chart's own coordinates (screens/student/MarksChart.cpp: the plot from x 44 to width - 48 and
# y 52 to height - 40, ten month slots), at the device's density.
QUIZ_PIXELS_IN_MONTH = """
const [name, month] = arguments;
const c = document.querySelector(`[data-name="${name}"]`);
const dpr = window.devicePixelRatio || 1, w = c.width / dpr, h = c.height / dpr;
const slot = (w - 92) / 10, left = 44 + slot * (month - 1);
const x0 = Math.round(left * dpr), x1 = Math.round((left + slot) * dpr);
const d = c.getContext('2d').getImageData(x0, Math.round(52 * dpr), x1 - x0,
                                          Math.round((h - 92) * dpr)).data;
let quiz = 0;
for (let i = 0; i < d.length; i += 4)
  if (Math.abs(d[i] - 0x3B) + Math.abs(d[i + 1] - 0x82) + Math.abs(d[i + 2] - 0xF6) < 24) ++quiz;
return quiz;
"""


def mark_sheet_reaches_the_students_chart(page):
    """Staff type a mark on the sheet, keep it through the browser's Back, and save it; the
    student finds it in the table and as a bar in the chart's month."""
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select
    page.log_in("demo.student", "student123")
    page.wait_screen("StudentHomeScreen")
    page.choose_teacher()
    page.tap("ManageStudentAccount.AllMarks")
    page.wait_screen("AllMarksScreen")
    page.wait(lambda d: "5th Month:" in (page.element("All_Marks.Table").get_attribute("aria-label")
                                         or ""), "the months in the table")
    before = page.driver.execute_script(QUIZ_PIXELS_IN_MONTH, "All_Marks.MarksChart", 5)

    page.log_in("demo.staff", "staff123")
    page.wait_screen("StaffMenuScreen")
    page.tap("MainMenu_Manager.MarkSheet")
    page.wait_screen("MarkSheetScreen")
    Select(page.element("Mark_Sheet.Keys")).select_by_visible_text("Quiz 5.1")
    page.wait(lambda d: page.element("Mark_Sheet.Ids[0]").text == "1001", "the sheet's rows")
    mark = page.element("Mark_Sheet.Marks[0]")
    assert mark.get_attribute("inputmode") == "decimal", mark.get_attribute("inputmode")
    assert mark.get_attribute("enterkeyhint") == "next", mark.get_attribute("enterkeyhint")
    page.type("Mark_Sheet.Marks[0]", "7")
    page.wait_enabled("Mark_Sheet.SaveAll")
    page.check_layout("the mark sheet, a mark typed")
    page.shot("mark-sheet")
    # Enter in the last shown mark puts the keyboard away and taps nothing.
    page.element("Mark_Sheet.Marks[0]").send_keys(Keys.ENTER)
    page.wait(lambda d: d.execute_script("return document.activeElement.dataset.name") !=
              "Mark_Sheet.Marks[0]", "Enter to leave the last mark")
    assert page.screen() == "MarkSheetScreen"
    # The browser's Back is the sheet's Back: it asks first, and Stay keeps the typing.
    page.driver.back()
    page.wait(lambda d: page.element("Mark_Sheet.LeavePanel").is_displayed(), "the question")
    assert page.element("Mark_Sheet.LeaveText").text == "Leave without saving 1 changed mark?"
    page.check_layout("the mark sheet, asking before leaving")
    page.shot("mark-sheet-leave")
    page.tap("Mark_Sheet.Stay")
    page.wait(lambda d: not page.element("Mark_Sheet.LeavePanel").is_displayed(), "Stay")
    assert page.screen() == "MarkSheetScreen"
    assert page.element("Mark_Sheet.Marks[0]").get_property("value") == "7"
    page.tap("Mark_Sheet.SaveAll")
    page.wait(lambda d: page.element("Mark_Sheet.Status").text == "Saved 1 mark, Quiz 5.1",
              "the sheet saved")

    page.log_in("demo.student", "student123")
    page.wait_screen("StudentHomeScreen")
    page.choose_teacher()
    page.tap("ManageStudentAccount.AllMarks")
    page.wait_screen("AllMarksScreen")
    page.wait(lambda d: "5th Month: quizzes 7, -, -, -" in (
        page.element("All_Marks.Table").get_attribute("aria-label") or ""), "the mark in the table")
    after = page.driver.execute_script(QUIZ_PIXELS_IN_MONTH, "All_Marks.MarksChart", 5)
    assert before == 0 and after > 50, f"month 5's quiz pixels: {before} before, {after} after"
    page.shot("all-marks-after-sheet")


def mark_sheet_exports_and_imports_csv(page):
    """Staff download the teacher's marks as a CSV file, then upload one: its changes show on
    the reloaded sheet, and a file with a bad row changes nothing and lists the row's line."""
    import tempfile
    import time
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select
    page.log_in("demo.staff", "staff123")
    page.wait_screen("StaffMenuScreen")
    page.tap("MainMenu_Manager.MarkSheet")
    page.wait_screen("MarkSheetScreen")
    Select(page.element("Mark_Sheet.Keys")).select_by_visible_text("Quiz 6.1")
    page.wait(lambda d: page.element("Mark_Sheet.Ids[0]").text == "1001", "the sheet's rows")
    new = "8" if page.element("Mark_Sheet.Current[0]").text != "8" else "9"

    with tempfile.TemporaryDirectory(prefix="sabora-csv-") as folder:
        page.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": folder})
        page.tap("Mark_Sheet.ExportMarks")
        page.wait(lambda d: page.element("Mark_Sheet.Status").text ==
                  "Every mark was saved as marks.csv.", "the export")
        saved = os.path.join(folder, "marks.csv")
        deadline = time.monotonic() + 30
        while not os.path.exists(saved) and time.monotonic() < deadline:
            time.sleep(0.05)  # the browser writes the download on its own
        with open(saved, "rb") as f:
            exported = f.read().decode("utf-8")
        assert exported.startswith("id,name,"), exported[:80]
        assert "\r\n1001," in exported, exported[:200]

        def upload(name, text):
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(text.encode("utf-8"))
            # The last pick's input stays in the page until the next pick replaces it: wait for
            # the new one, or the path goes to an input that is about to go.
            before = page.driver.find_elements(By.ID, "sabora-file-pick")

            def new_picker(d):
                now = d.find_elements(By.ID, "sabora-file-pick")
                return now[0] if now and (not before or now[0] != before[0]) else None

            page.tap("Mark_Sheet.ImportMarks")
            page.wait(new_picker, "the file picker")
            new_picker(page.driver).send_keys(path)

        upload("changed.csv", f"id,name,Quiz6_1\r\n1001,Demo,{new}\r\n")
        page.wait(lambda d: page.element("Mark_Sheet.Status").text ==
                  "Imported changed.csv: 1 changed mark.", "the import")
        page.wait(lambda d: page.element("Mark_Sheet.Current[0]").text == new, "the reload")
        page.check_layout("the mark sheet, a file imported")
        page.shot("mark-sheet-csv")

        upload("bad.csv", "id,name,Quiz6_1\r\n1001,Demo,10\r\n999999,Nobody,5\r\n")
        page.wait(lambda d: page.element("Mark_Sheet.ImportPanel").is_displayed(), "the problems")
        assert page.element("Mark_Sheet.ImportText").text == "line 3: no student with id 999999"
        assert page.element("Mark_Sheet.Status").text == \
            "Nothing was imported: bad.csv has 1 problem."
        page.check_layout("the mark sheet, a file refused")
        page.shot("mark-sheet-csv-refused")
        page.tap("Mark_Sheet.ImportDone")
        page.wait(lambda d: not page.element("Mark_Sheet.ImportPanel").is_displayed(), "OK")
        assert page.element("Mark_Sheet.Current[0]").text == new, "nothing of the bad file kept"


def server_serves_the_app_and_the_probe(page):
    def get(path):
        with urllib.request.urlopen(page.server.origin + path) as reply:
            return reply.headers.get("Content-Type"), reply.read()
    assert get("/app/sabora.wasm")[0] == "application/wasm"
    assert get("/app/")[0].startswith("text/html")
    assert get("/app/sabora.js")[0].startswith("text/javascript")
    status, _ = get("/")
    assert status.startswith("text/plain")


def sign_in_staying(page):
    """From the start screen, the demo staff member signs in with "Stay signed in" on."""
    from selenium.webdriver.support.ui import Select
    page.open()
    page.tap("MainMenu_Manager.LoginX")
    page.wait_screen("LoginScreen")
    page.type("login.usernameField", "demo.staff")
    page.type("login.pwField", "staff123")
    Select(page.element("login.StaySignedIn")).select_by_index(1)
    page.tap("login.Login")
    page.wait_screen("StaffMenuScreen")


def staying_signed_in_survives_a_reload(page):

    def reload():
        # The page again, its cookies kept, as a phone's browser opens it another day.
        page.driver.get(page.server.origin + "/app/")
        page.wait(lambda d: d.execute_script("return document.body.dataset.ready === '1'"),
                  "the app's first frame")

    sign_in_staying(page)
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



def staying_signed_in_survives_closing_the_browser(page):
    """The browser closed and opened again on its profile, as a phone's is between days: a
    lasting session lands on the hub; after "Log out", a reopen lands on the start screen."""

    driver = sabora_page.chromium(page.size)
    profile = driver.profile_dir
    try:
        own = Page(driver, page.server, page.size, None, page.app)

        def reopen():
            own.driver.quit()
            own.driver = sabora_page.chromium(page.size, profile)
            own.driver.get(page.server.origin + "/app/")
            own.wait(lambda d: d.execute_script("return document.body.dataset.ready === '1'"),
                     "the app's first frame")

        sign_in_staying(own)
        reopen()
        own.wait_screen("StaffMenuScreen")
        own.tap("MainMenu_Manager.LogOut")
        own.wait_screen("StartScreen")
        own.wait(lambda d: d.get_cookie("sabora_session") is None, "the session cookie to go")
        reopen()
        own.wait_enabled("MainMenu_Manager.LoginX")
        assert own.screen() == "StartScreen", own.screen()
    finally:
        sabora_page.quit(own.driver)


SCENARIOS = [
    server_serves_the_app_and_the_probe,
    start_screen_probe_enables_login,
    student_logs_in,
    staff_logs_in,
    staff_sees_the_picture,
    wrong_password_is_refused,
    registration_pages,
    every_hub_screen_fits,
    all_marks_chart_is_drawn,
    arabic_hint_wraps_in_reading_order,
    long_announcement_wraps,
    enter_in_the_password_field_logs_in,
    browser_back_is_the_apps_back,
    loading_sign_until_the_first_frame,
    colours_follow_the_systems_preference,
    staying_signed_in_survives_a_reload,
    staying_signed_in_survives_closing_the_browser,
    settings_file_is_optional_and_checked,
    # Last: they give the demo student marks in months 5 and 6, which the chart above shows as
    # gaps.
    mark_sheet_reaches_the_students_chart,
    mark_sheet_exports_and_imports_csv,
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
