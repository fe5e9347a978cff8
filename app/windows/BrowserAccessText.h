#pragma once

#include "enforcement/BrowserAccess.h"
#include "kit/ThemeColor.h"

#include <QString>

// What a row of the browser access list says and offers in each state.
namespace BrowserAccessText {

// The paragraph under the rows.
QString note();
// "Allowed", "Not allowed: the whole browser will be blocked", "Open Chromium to check", "Not checked yet".
QString state(BrowserAccess::State state, const QString &browserName);
// The symbol before the state's text; empty when it has none.
QString symbol(BrowserAccess::State state);
ThemeColor color(BrowserAccess::State state);
// "Show How…", "Open", "Allow…"; empty when the state needs no button.
QString button(BrowserAccess::State state);

} // namespace BrowserAccessText
