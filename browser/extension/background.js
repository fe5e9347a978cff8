// Inkfence's half of the browser bridge. It reaches Inkfence through the
// native host, says whether it may read tabs, and when asked points every tab
// on a blocked host at the blocked page. It runs as Chromium's service worker
// and is kept free of the DOM so that Firefox can run it as an event page.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;

const hostName = "com.quillstreak.inkfence";
// A redirect starting with this goes to the extension's own copy of the
// blocked page, which works offline.
const localPageMarker = "inkfence-extension:";
// A scan's domains stay in force this long, so that an address typed between
// two scans is sent away before the next one.
const keepScanMs = 5000;
const firstRetryMs = 250;
const lastRetryMs = 5000;

let port = null;
let appConnected = false;
let retryMs = firstRetryMs;
let retryTimer = null;
let lastScan = null; // { domains, to, until }
let forgetTimer = null;

// The host of an address as the browser's own URL parser reads it: no user
// name or password, no port; one trailing dot dropped, lower case (an
// international name comes in its ASCII form). Empty for an address
// without "://", or one the parser refuses.
function hostOf(url) {
  if (typeof url !== "string" || !url.includes("://")) return "";
  let host;
  try {
    host = new URL(url).hostname;
  } catch {
    return "";
  }
  if (host.endsWith(".")) host = host.slice(0, -1);
  return host.toLowerCase();
}

function isBlocked(host, domains) {
  if (host === "") return false;
  const h = host.toLowerCase();
  return domains.some((d) => h === d || h.endsWith("." + d));
}

function targetOf(redirect) {
  return redirect.startsWith(localPageMarker)
    ? api.runtime.getURL("") + redirect.slice(localPageMarker.length)
    : redirect;
}

// A tab that is loading already shows its next address here.
function urlOf(tab) {
  return tab.pendingUrl || tab.url || "";
}

// True when the tab was sent to the blocked page.
async function redirectIfBlocked(tabId, url, domains, to) {
  // A tab already on the blocked page stays, even if that page's own host is
  // among the domains: no loop.
  if (typeof url !== "string" || url.startsWith(to)) return false;
  const host = hostOf(url);
  if (!isBlocked(host, domains)) return false;
  try {
    await api.tabs.update(tabId, { url: to + host });
    await rememberSentAway(tabId, url, to + host);
    return true;
  } catch {
    return false; // the tab closed meanwhile
  }
}

// The addresses this profile's tabs were sent away from today, so that
// they come back once blocking ends: at most 200, the newest kept.
const sentAwayKey = "sentAway";
const maxSentAway = 200;

function today() {
  return new Date().toDateString();
}

async function sentAway() {
  try {
    const stored = (await api.storage.local.get(sentAwayKey))[sentAwayKey];
    return stored && stored.day === today() && Array.isArray(stored.tabs) ? stored.tabs : [];
  } catch {
    return [];
  }
}

// One change of the record at a time: a scan sends many tabs away at once,
// and each change reads the record before it writes it.
let sentAwayChanges = Promise.resolve();

function rememberSentAway(tab, url, page) {
  sentAwayChanges = sentAwayChanges.then(async () => {
    const tabs = (await sentAway()).filter((t) => t.tab !== tab);
    tabs.push({ tab, url, page });
    try {
      await api.storage.local.set({ [sentAwayKey]: { day: today(), tabs: tabs.slice(-maxSentAway) } });
    } catch {
      // Nothing comes back then; nothing else is lost.
    }
  });
  return sentAwayChanges;
}

// Blocking is over: every tab still on the page it was sent to goes back;
// a tab closed since, or moved on, stays as it is.
async function release(request) {
  await setRules([], "");
  lastScan = null;
  await sentAwayChanges;
  let count = 0;
  for (const { tab, url, page } of await sentAway()) {
    try {
      const now = await api.tabs.get(tab);
      if (urlOf(now).startsWith(page)) {
        await api.tabs.update(tab, { url });
        count += 1;
      }
    } catch {
      // That tab is gone.
    }
  }
  try {
    await api.storage.local.remove(sentAwayKey);
  } catch {
    // Kept for the day; a release later finds the tabs moved on.
  }
  return { op: "released", id: request.id, count };
}

async function mayReadTabs() {
  try {
    return await api.permissions.contains({ permissions: ["tabs"] });
  } catch {
    return false;
  }
}

// Without it the tabs of private windows are out of sight, and a blocked
// site stays open in them: Inkfence then treats the browser as unreadable.
async function mayReadPrivateWindows() {
  try {
    return (await api.extension.isAllowedIncognitoAccess()) === true;
  } catch {
    return false;
  }
}

// A stable id of the browser profile this extension runs in, made once and
// kept in the profile's own storage: Inkfence keeps one link per profile of
// each running browser.
let profileId = null;
function profile() {
  profileId ??= (async () => {
    try {
      const stored = await api.storage.local.get("profileId");
      if (typeof stored.profileId === "string" && stored.profileId !== "") return stored.profileId;
      const made = crypto.randomUUID();
      await api.storage.local.set({ profileId: made });
      return made;
    } catch {
      return "";
    }
  })();
  return profileId;
}

// The browser windows this profile shows, private ones included where the
// extension may see them: Inkfence compares them with the windows on the
// screen, and a window no linked profile accounts for is one it cannot read.
async function windowCount() {
  try {
    return (await api.windows.getAll({ windowTypes: ["normal"] })).length;
  } catch {
    return -1;
  }
}

function remember(domains, to) {
  lastScan = { domains, to, until: Date.now() + keepScanMs };
  clearTimeout(forgetTimer);
  forgetTimer = setTimeout(() => {
    lastScan = null;
    setRules([], "");
  }, keepScanMs);
}

// The browser's own rules send a navigation to a blocked site away before
// its request goes out: the site never sees the visit. One rule for each
// domain (and its subdomains), for pages and frames; the blocked page gets
// the host, as the tab scan gives it. Kept for the browser's session only,
// and taken away when the scan is forgotten or blocking ends.
let rulesKey = "";
let rulesHold = false;
const hostPattern = "^[a-zA-Z][a-zA-Z0-9+.-]*://(?:[^/?#@]*@)?([^/?#:]+?)\\.?(?:[:/?#].*)?$";

// One change of the rules at a time, in the order asked: a scan's rules
// written after a release's removal would outlast blocking.
let rulesChange = Promise.resolve();
function setRules(domains, to) {
  rulesChange = rulesChange.then(() => applyRules(domains, to));
  return rulesChange;
}

async function applyRules(domains, to) {
  const dnr = api.declarativeNetRequest;
  const key = JSON.stringify([domains, to]);
  if (!dnr?.updateSessionRules || key === rulesKey) return;
  rulesKey = key;
  const rules = domains.map((domain, i) => ({
    id: i + 1,
    priority: 1,
    action: { type: "redirect", redirect: { regexSubstitution: to + "\\1" } },
    condition: { regexFilter: hostPattern, requestDomains: [domain], resourceTypes: ["main_frame", "sub_frame"] },
  }));
  try {
    const old = await dnr.getSessionRules();
    await dnr.updateSessionRules({ removeRuleIds: old.map((r) => r.id), addRules: rules });
    // Only where the extension may reach every site do the rules act.
    rulesHold = rules.length > 0 && (await api.permissions.contains({ origins: ["<all_urls>"] }));
  } catch {
    rulesHold = false;
    rulesKey = "";
  }
}

function freshScan() {
  return lastScan !== null && Date.now() < lastScan.until ? lastScan : null;
}

async function scan(request) {
  const { id, domains, redirect } = request;
  if (!Array.isArray(domains) || typeof redirect !== "string")
    return { op: "scanned", id, error: "bad-request" };
  if (!(await mayReadTabs())) return { op: "scanned", id, error: "cannot-read" };
  const blocked = domains.filter((d) => typeof d === "string" && d !== "").map((d) => d.toLowerCase());
  const to = targetOf(redirect);
  remember(blocked, to);
  await setRules(blocked, to);
  const tabs = await api.tabs.query({});
  const changed = await Promise.all(tabs.map((tab) => redirectIfBlocked(tab.id, urlOf(tab), blocked, to)));
  return {
    op: "scanned",
    id,
    count: changed.filter(Boolean).length,
    privateWindows: await mayReadPrivateWindows(),
    profile: await profile(),
    windows: await windowCount(),
  };
}

function post(to, message) {
  try {
    to.postMessage(message);
  } catch {
    // The port closed; its disconnect handler reconnects.
  }
}

async function sayReady(to) {
  post(to, {
    op: "ready",
    canRead: await mayReadTabs(),
    privateWindows: await mayReadPrivateWindows(),
    profile: await profile(),
    windows: await windowCount(),
    version: api.runtime.getManifest().version,
  });
}

async function receive(from, message) {
  retryMs = firstRetryMs; // the host is alive: a later drop retries quickly again
  if (message === null || typeof message !== "object") return;
  if (message.op === "status") {
    appConnected = message.connected === true;
    if (appConnected) await sayReady(from);
  } else if (message.op === "release") {
    post(from, await release(message));
  } else if (message.op === "scan") {
    let reply;
    try {
      reply = await scan(message);
    } catch {
      reply = { op: "scanned", id: message.id, error: "failed" };
    }
    post(from, reply);
  }
}

function scheduleRetry() {
  if (retryTimer !== null) return;
  retryTimer = setTimeout(connect, retryMs);
  retryMs = Math.min(retryMs * 2, lastRetryMs);
}

function connect() {
  retryTimer = null;
  let p;
  try {
    p = api.runtime.connectNative(hostName);
  } catch {
    scheduleRetry();
    return;
  }
  port = p;
  appConnected = false;
  p.onMessage.addListener((message) => receive(p, message));
  p.onDisconnect.addListener(() => {
    void api.runtime.lastError; // read, so that it is not reported as unchecked
    if (port === p) {
      port = null;
      appConnected = false;
    }
    scheduleRetry();
  });
}

// Listeners are registered at the top so that the browser wakes the worker
// for them.
// The start of a navigation is the earliest moment to send a tab away:
// nothing of the blocked page has been asked for or shown yet.
api.webNavigation?.onBeforeNavigate.addListener((details) => {
  // Only the tab's own page: frames inside it and pages being prerendered
  // are not what the tab shows.
  if (details.frameId !== 0) return;
  const kept = freshScan();
  if (kept === null) return;
  // The browser's rules send it away before its request goes out; what is
  // left here is to note where it was going.
  const host = hostOf(details.url);
  if (rulesHold && isBlocked(host, kept.domains) && !details.url.startsWith(kept.to))
    rememberSentAway(details.tabId, details.url, kept.to + host);
  else redirectIfBlocked(details.tabId, details.url, kept.domains, kept.to);
});
// In case the navigation was missed (the worker was still starting).
api.tabs.onUpdated.addListener((tabId, change, tab) => {
  const kept = freshScan();
  if (kept === null) return;
  // A navigation shows first as "loading" with the address it is going to;
  // the new address itself is only reported once the page commits.
  const url = typeof change.url === "string" ? change.url : change.status === "loading" ? tab.pendingUrl : undefined;
  if (typeof url === "string") redirectIfBlocked(tabId, url, kept.domains, kept.to);
});
api.tabs.onCreated.addListener((tab) => {
  const kept = freshScan();
  if (kept !== null) redirectIfBlocked(tab.id, urlOf(tab), kept.domains, kept.to);
});
const tellAgain = () => {
  if (port !== null && appConnected) sayReady(port);
};
api.permissions.onAdded.addListener(tellAgain);
api.permissions.onRemoved.addListener(tellAgain);
// Only there so that the browser starts the worker when it starts.
api.runtime.onStartup.addListener(() => {});
api.runtime.onInstalled.addListener(() => {});

// Session rules outlive the worker that made them, and its timer that was
// to take them away: the next scan puts back what still holds.
setRules([], "");

connect();
