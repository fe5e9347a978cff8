/*
 * Builds the studio's HTML as strings. Each public function fills in its own body fragment and
 * passes it to page(), which wraps it in the shared head, style and optional script. page()
 * escapes the title but inserts body and script as they are, so callers must escape request values
 * first, directly or through item(). The writing page's script then talks to /api/progress by
 * itself.
 */
#include "StudioPages.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace StudioPages {

namespace {

QString page(const QString &title, const QString &body, const QString &script = {})
{
    static const QString style = uR"(
body { font: 17px/1.5 system-ui, sans-serif; max-width: 40em; margin: 3em auto; padding: 0 1em; color: #222; }
h1 { font-size: 1.5em; }
button, .button { font: inherit; padding: .4em 1.2em; border-radius: .4em; border: 1px solid #2a6; background: #2a6; color: #fff; text-decoration: none; }
textarea { width: 100%; height: 60vh; font: inherit; padding: .6em; box-sizing: border-box; }
.note { color: #666; font-size: .9em; }
)"_s;
    // The three-argument arg() replaces its markers in one pass, so a "%1" inside the body stays
    // as text; chained calls would search the inserted text again.
    QString html = u"<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                   "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                   "<title>%1 · Quillstreak (local)</title><style>%2</style></head>\n<body>\n%3\n"_s
                       .arg(title.toHtmlEscaped(), style, body);
    if (!script.isEmpty())
        html += u"<script>%1</script>\n"_s.arg(script);
    return html + u"</body></html>\n"_s;
}

QString item(const QUrlQuery &query, const QString &key)
{
    // Decoding comes before escaping, so a %26 in the query becomes & and then &amp;. A missing
    // key and an empty value both come out as "?".
    const QString value = query.queryItemValue(key, QUrl::FullyDecoded);
    return value.isEmpty() ? u"?"_s : value.toHtmlEscaped();
}

} // namespace

QString signIn(const QString &deviceName)
{
    const QString device = deviceName.isEmpty() ? u"An unnamed device"_s : deviceName;
    // One arg() fills both %1 markers, in the text and in the quoted attribute. toHtmlEscaped()
    // covers double quotes too, so a device name cannot end the attribute early.
    return page(u"Connect Inkfence"_s,
                u"<h1>Connect Inkfence</h1>\n"
                "<p><strong>%1</strong> wants to read how many words you write each day.</p>\n"
                "<form method=\"post\" action=\"/focus-auth/connect\">"
                "<input type=\"hidden\" name=\"device\" value=\"%1\">"
                "<button type=\"submit\">Connect</button></form>\n"
                "<p class=\"note\">This is the local emulator; any press connects.</p>"_s
                    .arg(device.toHtmlEscaped()));
}

QString connected(const QString &callbackUrl)
{
    return page(u"Connected"_s,
                u"<h1>Connected</h1>\n<p>Returning to Inkfence. If nothing happens, "
                "<a class=\"button\" href=\"%1\">open Inkfence</a>.</p>"_s
                    .arg(callbackUrl.toHtmlEscaped()));
}

QString blocked(const QUrlQuery &query)
{
    const QString site = item(query, u"site"_s);
    QString progress;
    // A minutes item selects the timed form, and the goal items are then ignored. Otherwise
    // words=120&goal=500 gives "Today: 120 of 500 words."; an absent or unknown unit reads as
    // words.
    if (query.hasQueryItem(u"minutes"_s)) {
        progress = u"<p>It opens again in %1 minutes.</p>"_s.arg(item(query, u"minutes"_s));
    } else {
        const QString unit = query.queryItemValue(u"unit"_s) == u"minutes" ? u"minutes"_s : u"words"_s;
        progress = u"<p>Today: %1 of %2 %3.</p>"_s.arg(item(query, u"words"_s), item(query, u"goal"_s), unit);
        if (query.hasQueryItem(u"also"_s)) {
            const QString alsoUnit = query.queryItemValue(u"also"_s) == u"minutes" ? u"minutes"_s : u"words"_s;
            progress += u"<p>And: %1 of %2 %3.</p>"_s.arg(item(query, u"alsoDone"_s), item(query, u"alsoGoal"_s),
                                                       alsoUnit);
        }
    }
    return page(u"Blocked"_s,
                u"<h1>%1 is blocked</h1>\n%2\n<p><a class=\"button\" href=\"/\">Write now</a></p>"_s.arg(site,
                                                                                                       progress));
}

QString writing()
{
    // Every two seconds report() sends the change since the last accepted report. Going from 10
    // words to 13 sends words 3, netWords 3; cutting back to 8 then sends words 0, netWords -5.
    // With activeMs at 150000 and one minute reported, minutes is 1. The baselines move only after
    // send() succeeds, and by values captured before the wait, so a refused change is included in
    // the next report and typing done meanwhile still counts. busy keeps a slow request from
    // overlapping the next.
    static const QString script = uR"(
const area = document.getElementById('text');
const status = document.getElementById('status');
const countWords = text => (text.match(/\S+/g) || []).length;
let reportedWords = 0, activeMs = 0, lastInput = 0, reportedMinutes = 0, busy = false;

// Time counts as writing while keys keep coming, with pauses under a minute.
area.addEventListener('input', () => {
  const now = Date.now();
  if (lastInput && now - lastInput < 60000) activeMs += now - lastInput;
  lastInput = now;
});

function show(today) {
  status.textContent = 'Today: ' + (today.words ?? 0) + ' words, ' + (today.minutes ?? 0) + ' minutes.';
}

async function send(change) {
  const reply = await fetch('/api/progress', {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(change) });
  if (!reply.ok) throw new Error('progress refused');
  show(await reply.json());
}

async function report() {
  if (busy) return;
  const words = countWords(area.value);
  const change = { words: Math.max(words - reportedWords, 0), netWords: words - reportedWords,
                   minutes: Math.floor(activeMs / 60000) - reportedMinutes };
  if (change.netWords === 0 && change.minutes === 0) return;
  busy = true;
  try {
    await send(change);
    reportedWords = words;
    reportedMinutes += change.minutes;
  } catch (e) {
    status.textContent = 'Could not reach the emulator.';
  } finally {
    busy = false;
  }
}

fetch('/api/progress').then(r => r.json()).then(show).catch(() => {});
setInterval(report, 2000);
)"_s;
    return page(u"Write"_s,
                u"<h1>Write</h1>\n<textarea id=\"text\" autofocus placeholder=\"Words written here count towards "
                "today.\"></textarea>\n<p id=\"status\" class=\"note\"></p>"_s,
                script);
}

QString notFound()
{
    return page(u"Not found"_s, u"<h1>Not found</h1>\n<p><a href=\"/\">Write</a></p>"_s);
}

} // namespace StudioPages
