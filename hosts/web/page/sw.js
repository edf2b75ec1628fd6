// The app's service worker: it keeps the app's own files (its shell) so the app opens without a
// network, and lets everything else (the server's endpoints) go to the network, never cached.
// scripts/build-web.sh writes the shell's list and its version, a hash of those files, into
// the copy it builds, so this file changes whenever any of them does and the browser installs
// the new build beside the old one.
'use strict';
const VERSION = '@SHELL_VERSION@';
const SHELL = [@SHELL_FILES@];
const SETTINGS = 'sabora.conf'; // read at every open: from the network, the kept copy offline
const SETTINGS_WAIT_MS = 3000;
const PREFIX = 'sabora-shell-';
const CACHE = PREFIX + VERSION;
const BASE = new URL('./', self.location).href; // the worker's folder, /app/

async function hex(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// The version the build computed: the SHA-256 of sha256sum's lines for the shell's files.
async function versionOf(responses) {
  let lines = '';
  for (let i = 0; i < SHELL.length; ++i)
    lines += (await hex(await responses[i].clone().arrayBuffer())) + '  ' + SHELL[i] + '\n';
  return (await hex(new TextEncoder().encode(lines))).slice(0, 16);
}

// The whole new shell is fetched, checked to be of this build and kept before this worker may
// take over; a server caught between two builds fails the install, and the old worker stays.
async function install() {
  // 'no-cache': revalidated with the server (a 304 for what the page just downloaded).
  const responses = await Promise.all(
    SHELL.map((name) => fetch(new Request(BASE + name, { cache: 'no-cache' }))));
  if (responses.some((r) => !r.ok)) throw new Error('the app\'s files are not all there');
  if (await versionOf(responses) !== VERSION) throw new Error('the server holds another build');
  const cache = await caches.open(CACHE);
  try {
    await Promise.all(responses.map((r, i) => cache.put(BASE + SHELL[i], r)));
  } catch (e) {
    await caches.delete(CACHE); // no half-kept build (the device's storage is full, say)
    throw e;
  }
  try {
    const settings = await fetch(new Request(BASE + SETTINGS, { cache: 'no-cache' }));
    if (settings.ok) await cache.put(BASE + SETTINGS, settings);
  } catch (e) {
    // No settings file is no fault: the app has its defaults.
  }
}

async function activate() {
  const names = await caches.keys();
  const old = names.filter((n) => n.startsWith(PREFIX) && n !== CACHE);
  await Promise.all(old.map((n) => caches.delete(n)));
  await self.clients.claim();
}

self.addEventListener('install', (event) => event.waitUntil(install()));
self.addEventListener('activate', (event) => event.waitUntil(activate()));
// A page that holds all of its own files already says when this worker may take over: never
// while a page is still loading one build's script, which must not meet another's module.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

// What the page shows as its offline line: whether the server answered the last request.
async function tell(clientId, reached) {
  const client = clientId && await self.clients.get(clientId);
  if (client) client.postMessage({ sabora: 'network', reached });
}

async function fromShell(name, request) {
  const cache = await caches.open(CACHE);
  return (await cache.match(BASE + name)) || fetch(request);
}

// The settings file comes from the network, so a changed one counts at the next open; the kept
// copy serves when there is no network, or when the network has not answered in a few seconds
// (the fresh one is kept for the open after).
async function settingsFile(event) {
  const cache = await caches.open(CACHE);
  const network = fetch(event.request).then(async (response) => {
    if (response.ok) await cache.put(BASE + SETTINGS, response.clone());
    return response;
  });
  event.waitUntil(network.catch(() => tell(event.clientId, false)));
  const kept = await cache.match(BASE + SETTINGS);
  if (!kept) return network;
  const slow = new Promise((resolve) => setTimeout(() => resolve(kept), SETTINGS_WAIT_MS));
  return Promise.race([network.catch(() => kept), slow]);
}

async function throughNetwork(event) {
  try {
    const response = await fetch(event.request);
    tell(event.clientId, true);
    return response;
  } catch (e) {
    tell(event.clientId, false); // no network, or no server: the request never got an answer
    throw e;
  }
}

// The shell file a request names, or nothing: the page under its folder's own address too.
function shellName(request) {
  if (request.method !== 'GET' || !request.url.startsWith(BASE)) return null;
  const url = new URL(request.url);
  if (url.search) return null;
  const name = url.href.slice(BASE.length);
  if (name === '' && request.mode === 'navigate') return 'index.html';
  return SHELL.includes(name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (new URL(request.url).origin !== self.location.origin) return;
  const name = shellName(request);
  if (name) event.respondWith(fromShell(name, request));
  else if (request.method === 'GET' && request.url === BASE + SETTINGS)
    event.respondWith(settingsFile(event));
  else event.respondWith(throughNetwork(event));
});

// Notifications: each message from the school's server is shown as the device's own (one at a
// time per kind: a newer one replaces the older), and an open page hears of it too. A tap on
// one brings the app forward, or opens it.
const NOTIFY_KINDS = [
  ['New mark', 'mark'], ['New announcement', 'announcement'],
  ['New answer key', 'answer-key'], ['New resource', 'resource'],
];
function notificationTag(text) {
  const kind = NOTIFY_KINDS.find(([start]) => text.startsWith(start));
  return 'sabora-' + (kind ? kind[1] : 'news');
}
async function showPush(text) {
  await self.registration.showNotification('Sabora', {
    body: text, icon: BASE + 'icon-192.png', tag: notificationTag(text),
  });
  for (const client of await self.clients.matchAll({ type: 'window' }))
    client.postMessage({ sabora: 'push' });
}
async function openApp() {
  const windows = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  const open = windows.find((w) => w.url.startsWith(BASE));
  return open ? open.focus() : self.clients.openWindow(BASE);
}
self.addEventListener('push', (event) => {
  const text = event.data ? event.data.text() : '';
  event.waitUntil(showPush(text || 'News from your teacher'));
});
self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  event.waitUntil(openApp());
});
