// The page side of the browser host: it builds and updates the elements the WebAssembly side
// asks for, and sends taps, typing and picks back to it. Nothing here keeps app state.
'use strict';
(function () {
  const Kind = { label: 0, field: 1, dropdown: 2, button: 3, panel: 4, chart: 5 };
  const kWideMinScale = 0.875; // below this the canvas's body text would be under 14 px
  let stage = null;
  let host = 0;       // the host object, handed back with every input
  let generation = 0; // the widget tree the elements mirror; stale input is dropped
  let elements = [];
  let pictures = [];

  // How a text is laid out (the mirror's Reading): left to right; right to left from its
  // logical order, which the browser shapes, wraps and reads out itself; or exactly as it lies,
  // for display-order text the app shaped and then added to.
  const Reading = { ltr: 0, rtl: 1, asLaidOut: 2 };
  function setReading(e, reading) {
    e.classList.toggle('visual', reading === Reading.asLaidOut);
    if (reading === Reading.ltr) {
      e.removeAttribute('lang');
      e.dir = 'ltr';
    } else {
      e.lang = 'ar';
      e.dir = reading === Reading.rtl ? 'rtl' : 'ltr';
    }
  }
  // Option texts come as they are: logical Arabic (a name from the server) or letters the app
  // shaped, which stay as they lie.
  const kLogicalArabic = /^[^A-Za-z\uFB50-\uFEFF]*[\u0621-\u064A\u0671-\u06D3]/;
  const kShaped = /[\uFB50-\uFEFF]/;
  function optionReading(text) {
    return kShaped.test(text) ? Reading.asLaidOut
      : kLogicalArabic.test(text) ? Reading.rtl : Reading.ltr;
  }

  // The browser's Back is the app's Back. While a screen past the first is shown, one history
  // entry of ours lies above the page's own; going back onto the page's entry taps the screen's
  // Back button through the app and lays a new entry down. On the start screen Back leaves the
  // app, as it would leave any page.
  let screenName = '';
  function armed() { return history.state && history.state.sabora === 'screen'; }
  function arm() { history.pushState({ sabora: 'screen' }, ''); }
  function browserBack() {
    if (!host || !stage) return;
    if (screenName === 'StartScreen') {
      history.back();
      return;
    }
    const back = elements.findIndex((e) => e && e.dataset.name === 'back');
    if (back >= 0) send('sabora_click', [], [back]);
    arm();
  }

  // Until the app draws its first frame the page's own markup says it is loading.
  function loaded() { document.getElementById('loading')?.remove(); }

  function send(name, types, values) {
    Module.ccall(name, null, ['number', 'number', 'number'].concat(types),
                 [host, generation, values[0]].concat(values.slice(1)));
  }

  function fit() {
    if (!stage) return;
    const vw = document.documentElement.clientWidth;
    const vh = window.innerHeight;
    const scale = Math.min(vw / 1024, vh / 600);
    const wide = scale >= kWideMinScale;
    document.body.classList.toggle('wide', wide);
    document.body.classList.toggle('narrow', !wide);
    if (wide) {
      const left = Math.max(0, (vw - 1024 * scale) / 2);
      const top = Math.max(0, (vh - 600 * scale) / 2);
      stage.style.transform = `translate(${left}px, ${top}px) scale(${scale})`;
    } else {
      stage.style.transform = '';
    }
  }

  function make(id, kind, masked) {
    let e;
    switch (kind) {
      case Kind.label:
        e = document.createElement('div');
        e.className = 'w label';
        break;
      case Kind.field:
        e = document.createElement('input');
        e.type = masked ? 'password' : 'text';
        e.className = 'w field';
        e.dir = 'auto';
        e.spellcheck = false;
        e.autocomplete = masked ? 'current-password' : 'off'; // the mirror's description refines it
        e.setAttribute('autocapitalize', 'off');
        e.addEventListener('input', () => send('sabora_type', ['string'], [id, e.value]));
        break;
      case Kind.dropdown:
        e = document.createElement('select');
        e.className = 'w dropdown';
        e.addEventListener('change', () => send('sabora_select', ['number'], [id, e.selectedIndex]));
        break;
      case Kind.button:
        e = document.createElement('button');
        e.type = 'button';
        e.className = 'w button';
        e.addEventListener('click', () => send('sabora_click', [], [id]));
        break;
      case Kind.chart:
        e = document.createElement('canvas');
        e.className = 'w chart';
        e.setAttribute('role', 'img');
        break;
      default:
        e = document.createElement('div');
        e.className = 'w panel';
    }
    return e;
  }

  window.SaboraPage = {
    attach(hostPointer) {
      host = hostPointer;
      stage = document.getElementById('stage');
      window.addEventListener('resize', fit);
      window.addEventListener('popstate', browserBack);
      fit();
    },
    reset(newGeneration, newScreen) {
      generation = newGeneration;
      screenName = newScreen;
      stage.replaceChildren();
      elements = [];
      pictures = [];
      stage.dataset.screen = screenName;
      if (screenName !== 'StartScreen' && !armed()) arm();
      window.scrollTo(0, 0);
    },
    create(id, kind, parent, name, masked, opaque, overlay) {
      const e = make(id, kind, masked);
      e.dataset.name = name;
      if (opaque) e.classList.add('opaque');
      if (overlay) e.classList.add('overlay');
      elements[id] = e;
      (parent >= 0 ? elements[parent] : stage).appendChild(e);
    },
    frame(id, x, y, w, h, order) {
      const s = elements[id].style;
      s.setProperty('--x', x + 'px');
      s.setProperty('--y', y + 'px');
      s.setProperty('--w', w + 'px');
      s.setProperty('--h', h + 'px');
      s.setProperty('--order', order);
    },
    style(id, align, size, bold) {
      const s = elements[id].style;
      s.setProperty('--align', ['start', 'center', 'end'][align]); // the reader's start
      s.setProperty('--justify', ['flex-start', 'center', 'flex-end'][align]);
      s.setProperty('--size', size);
      s.setProperty('--weight', bold ? 'bold' : 'normal');
    },
    text(id, text) {
      const e = elements[id];
      if (e instanceof HTMLInputElement) {
        if (e.value !== text) e.value = text; // a property, never an attribute
      } else if (e instanceof HTMLCanvasElement) {
        e.setAttribute('aria-label', text);
      } else {
        e.textContent = text;
      }
    },
    placeholder(id, text) { elements[id].placeholder = text; },
    reading(id, reading) { setReading(elements[id], reading); },
    room(id, height) { elements[id].style.setProperty('--room', height + 'px'); },
    // A feed of cards (a panel that flows): the style sheet stacks them and lets it scroll.
    flows(id, gap) {
      elements[id].classList.add('flow');
      elements[id].style.setProperty('--gap', gap + 'px');
    },
    // What the element is, beyond its text: its name, what a field asks for, the button Enter
    // taps in it, and whether a button is a side errand shown as a link.
    describe(id, label, autocomplete, inputMode, link, enter, column, next) {
      const e = elements[id];
      if (label) e.setAttribute('aria-label', label);
      if (link) e.classList.add('link');
      if (!(e instanceof HTMLInputElement)) return;
      e.autocomplete = autocomplete || 'off';
      if (inputMode) e.inputMode = inputMode;
      if (column) {
        // A column of fields (the mark sheet's marks): Enter moves down to the field below while
        // one is shown, and otherwise puts the keyboard away; it taps no button.
        e.enterKeyHint = next >= 0 ? 'next' : 'done';
        e.addEventListener('keydown', (event) => {
          if (event.key !== 'Enter' || event.isComposing) return;
          event.preventDefault();
          const below = next >= 0 ? elements[next] : null;
          if (below && !below.closest('.hidden') && !below.disabled) {
            below.focus();
            below.select();
          } else {
            e.blur();
          }
        });
        return;
      }
      if (enter < 0) return;
      e.enterKeyHint = 'go';
      e.addEventListener('keydown', (event) => {
        if (event.key !== 'Enter' || event.isComposing) return;
        event.preventDefault();
        send('sabora_click', [], [enter]); // the door taps it only while it can be tapped
      });
    },
    shown(id, shown) { elements[id].classList.toggle('hidden', !shown); },
    enabled(id, enabled) { elements[id].disabled = !enabled; },
    focus(id) { elements[id].focus(); },
    options(id, joined, count) {
      const e = elements[id];
      const texts = count ? joined.split('\x1f') : [];
      e.replaceChildren(...texts.map((t) => {
        const o = document.createElement('option');
        o.textContent = t;
        setReading(o, optionReading(t));
        return o;
      }));
    },
    selected(id, index) { elements[id].selectedIndex = index; },
    picture(slot, pixels, width, height, changed, x, y, w, h) {
      let c = pictures[slot];
      if (!c) {
        c = document.createElement('canvas');
        c.className = 'picture';
        c.setAttribute('role', 'img');
        const title = stage.querySelector('[data-name="title"]');
        c.setAttribute('aria-label', title ? `${title.textContent}: picture` : 'Picture');
        stage.appendChild(c);
        pictures[slot] = c;
        changed = 1;
      }
      if (changed) {
        c.width = width;
        c.height = height;
        const data = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4).slice(),
                                   width, height);
        c.getContext('2d').putImageData(data, 0, 0);
      }
      const s = c.style;
      s.setProperty('--x', x + 'px');
      s.setProperty('--y', y + 'px');
      s.setProperty('--w', w + 'px');
      s.setProperty('--h', h + 'px');
      s.setProperty('--order', Math.round(y) * 2048 + Math.round(x));
    },
    // A chart's shapes (Mirror.h, shapesText), drawn at the device's pixel density.
    shapes(id, width, height, encoded) {
      const c = elements[id];
      const dpr = window.devicePixelRatio || 1;
      c.width = Math.max(1, Math.round(width * dpr));
      c.height = Math.max(1, Math.round(height * dpr));
      const g = c.getContext('2d');
      g.setTransform(dpr, 0, 0, dpr, 0, 0);
      g.clearRect(0, 0, width, height);
      g.textBaseline = 'middle';
      for (const record of encoded.split('\x1e')) {
        const f = record.split('\x1f');
        if (f[0] === 'r') {
          g.fillStyle = f[5];
          g.fillRect(+f[1], +f[2], +f[3], +f[4]);
        } else if (f[0] === 'l') {
          g.strokeStyle = f[6];
          g.lineWidth = +f[5];
          g.beginPath();
          g.moveTo(+f[1], +f[2]);
          g.lineTo(+f[3], +f[4]);
          g.stroke();
        } else if (f[0] === 't') {
          g.font = `${+f[3]}px "DejaVu Sans", sans-serif`;
          g.textAlign = ['left', 'center', 'right'][+f[4]];
          g.fillStyle = f[5];
          g.fillText(f.slice(6).join(''), +f[1], +f[2]);
        }
      }
    },
    picturesEnd(count) {
      while (pictures.length > count) pictures.pop().remove();
    },
    // The app has drawn its first frame; tests and the benchmark wait on this.
    ready() {
      loaded();
      document.body.dataset.ready = '1';
    },
    fail(reason) {
      const e = document.createElement('p');
      e.className = 'failure';
      e.textContent = reason;
      stage.replaceChildren(e);
      loaded();
      document.body.dataset.failed = '1';
    },
  };
})();

// The installed app: a service worker keeps the app's files so it opens without a network,
// and a line says when the server cannot be reached (no network, or a request that got no
// answer). Where the browser has no workers (plain http from another machine) it stays a page.
(function () {
  let failed = false; // the last request the worker saw got no answer
  function showOffline() {
    const line = document.getElementById('offline');
    if (line) line.hidden = navigator.onLine && !failed;
  }
  window.addEventListener('online', () => { failed = false; showOffline(); });
  window.addEventListener('offline', showOffline);
  document.addEventListener('DOMContentLoaded', showOffline);
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.addEventListener('message', (event) => {
    if (!event.data || event.data.sabora !== 'network') return;
    failed = !event.data.reached;
    showOffline();
  });
  navigator.serviceWorker.startMessages();

  // A new build's worker takes over once this page holds all of its own files (the app has
  // started), so no page runs one build's script with another's module; the next open shows
  // the new build.
  function letWaitingTakeOver(registration) {
    if (registration.waiting) registration.waiting.postMessage('take over');
  }
  function register() {
    navigator.serviceWorker.register('sw.js', { scope: './' }).then((registration) => {
      letWaitingTakeOver(registration);
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        worker.addEventListener('statechange', () => letWaitingTakeOver(registration));
      });
    }, (error) => console.log('the app cannot be kept for offline use: ' + error));
  }
  const started = () => document.body.dataset.ready || document.body.dataset.failed;
  function whenStarted() {
    if (started()) return register();
    new MutationObserver((_, observer) => {
      if (!started()) return;
      observer.disconnect();
      register();
    }).observe(document.body, { attributes: true, attributeFilter: ['data-ready', 'data-failed'] });
  }
  if (document.body) whenStarted();
  else document.addEventListener('DOMContentLoaded', whenStarted);
})();

// Notifications: on the student's tap (never on load) this browser subscribes to the school's
// server, with the key the server gave; the worker shows what arrives and tells an open page,
// whose push client (BrowserPush.cpp) reads the events and the progress from here each frame.
(function () {
  const SUBSCRIBE_MS = 15000; // a push service that never answers: the subscription fails
  const Offer = { unsupported: 0, available: 1, subscribed: 2, refused: 3 };
  const supported = 'serviceWorker' in navigator && 'PushManager' in window &&
    'Notification' in window;
  let offer = Offer.unsupported;
  let progress = ['failed'];
  const events = []; // 't' and a subscription's endpoint, 'm' and a message's sender
  let endpoint = ''; // this browser's subscription, as last seen

  function keyBytes(text) {
    const b64 = text.replace(/-/g, '+').replace(/_/g, '/');
    const raw = atob(b64 + '='.repeat((4 - b64.length % 4) % 4));
    return Uint8Array.from(raw, (c) => c.charCodeAt(0));
  }
  function withTimeout(promise) {
    return Promise.race([promise, new Promise((_, reject) => setTimeout(
      () => reject(new Error('the push service did not answer')), SUBSCRIBE_MS))]);
  }
  async function subscribe(key) {
    const permission = await Notification.requestPermission();
    if (permission !== 'granted') {
      if (permission === 'denied') offer = Offer.refused;
      return ['refused'];
    }
    const registration = await withTimeout(navigator.serviceWorker.ready);
    const s = await withTimeout(registration.pushManager.subscribe(
      { userVisibleOnly: true, applicationServerKey: keyBytes(key) }));
    const keys = s.toJSON().keys || {};
    endpoint = s.endpoint;
    events.push('t' + s.endpoint);
    return ['done', s.endpoint, keys.p256dh || '', keys.auth || ''];
  }

  if (supported) {
    offer = Notification.permission === 'denied' ? Offer.refused : Offer.available;
    // A browser subscribed before: no offer, and its subscription is the token.
    navigator.serviceWorker.ready
      .then((registration) => registration.pushManager.getSubscription())
      .then((s) => {
        if (!s || Notification.permission !== 'granted') return;
        offer = Offer.subscribed;
        endpoint = s.endpoint;
        events.push('t' + s.endpoint);
      })
      .catch(() => {});
    navigator.serviceWorker.addEventListener('message', (event) => {
      if (event.data && event.data.sabora === 'push') events.push('m' + location.origin);
    });
  }

  window.SaboraPush = {
    held: '',
    offer() { return offer; },
    subscribe(key) {
      progress = ['waiting'];
      subscribe(key).then((p) => { progress = p; }, (error) => {
        console.log('notifications could not be turned on: ' + error);
        progress = ['failed'];
      });
    },
    endpoint() { return endpoint; },
    // On log out: the next account on this browser must not get the last one's news.
    unsubscribe() {
      endpoint = '';
      if (offer === Offer.subscribed) offer = Offer.available;
      if (!supported) return;
      navigator.serviceWorker.ready
        .then((registration) => registration.pushManager.getSubscription())
        .then((s) => s && s.unsubscribe())
        .catch((error) => console.log('the subscription could not be ended: ' + error));
    },
    take() { return events.shift() || ''; },
    progressText() { return progress.join('\x1f'); },
  };
})();

// The user's files: a text the app saves is a download of a Blob under the name it gives, and
// a pick is a file input the app's tap opens (a tap is what lets a page open the picker); the
// chosen file is read as UTF-8 text and kept until the app's side (BrowserFiles.cpp) takes it.
(function () {
  let picked = ['none']; // state, the file's name, its text
  let input = null; // the newest pick's; an older one's answer is dropped

  window.SaboraFiles = {
    held: '',
    save(name, type, text) {
      try {
        const url = URL.createObjectURL(new Blob([text], { type }));
        const a = document.createElement('a');
        a.href = url;
        a.download = name;
        a.hidden = true;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
        return 1;
      } catch (error) {
        console.log('the file could not be saved: ' + error);
        return 0;
      }
    },
    pick(accept, maxBytes) {
      if (input) input.remove();
      const mine = document.createElement('input');
      input = mine;
      mine.type = 'file';
      mine.accept = accept;
      mine.id = 'sabora-file-pick';
      mine.hidden = true;
      picked = ['waiting'];
      mine.addEventListener('change', () => {
        const file = mine.files && mine.files[0];
        if (mine !== input) return;
        if (!file) picked = ['cancelled'];
        else if (file.size > maxBytes) picked = ['toolarge', file.name];
        else file.text().then((text) => { if (mine === input) picked = ['done', file.name, text]; },
          () => { if (mine === input) picked = ['failed', file.name]; });
      });
      document.body.appendChild(mine);
      mine.click();
    },
    taken() {
      const out = picked;
      if (picked[0] !== 'waiting') picked = ['none'];
      return out.join('\x1f');
    },
  };
})();
