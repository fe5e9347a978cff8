/*
 * Turns a browser's access state into the text, symbol, colour and button label for its row. The
 * functions keep no state and a row's pieces come from separate calls, so a change of state means
 * asking for them all again.
 */
#include "windows/BrowserAccessText.h"

using namespace Qt::StringLiterals;
using State = BrowserAccess::State;

namespace BrowserAccessText {

QString note()
{
    return u"A browser Inkfence isn't allowed to read is closed as a whole app while you're under your goal, because "
           u"Inkfence can't tell which site is open. Allowed browsers stay open; only the sites you chose are closed."_s;
}

QString state(State state, const QString &browserName)
{
    // There is no default label, so a compiler that checks switches can point out a state added
    // later without a text. NotAsked and NotInstalled share the return at the end.
    switch (state) {
    case State::Allowed:
        return u"Allowed"_s;
    case State::Denied:
        return u"Not allowed: the whole browser will be blocked"_s;
    case State::NotRunning:
        return u"Open %1 to check"_s.arg(browserName);
    case State::NotAsked:
    case State::NotInstalled:
        break;
    }
    return u"Not checked yet"_s;
}

QString symbol(State state)
{
    switch (state) {
    case State::Allowed:
        return u"checkmark.circle.fill"_s;
    case State::Denied:
        return u"exclamationmark.triangle.fill"_s;
    // NotRunning, NotAsked and NotInstalled have no symbol, and a state added later would silently
    // get none either.
    default:
        return {};
    }
}

ThemeColor color(State state)
{
    switch (state) {
    case State::Allowed:
        return ThemeColor::Success;
    case State::Denied:
        return ThemeColor::Secondary;
    default:
        return ThemeColor::TextMuted;
    }
}

QString button(State state)
{
    switch (state) {
    case State::Allowed:
        return {};
    case State::Denied:
        return u"Show How\u2026"_s;
    case State::NotRunning:
        return u"Open"_s;
    case State::NotAsked:
    case State::NotInstalled:
        break;
    }
    return u"Allow\u2026"_s;
}

} // namespace BrowserAccessText
