// Fills the blocked page from its query. Every value is set as text: the
// query comes from the address bar and must never become markup.
"use strict";

(() => {
  const query = new URLSearchParams(location.search);
  const value = (key) => {
    const v = query.get(key);
    return v === null || v === "" ? "?" : v;
  };
  const unitOf = (key) => (query.get(key) === "minutes" ? "minutes" : "words");
  const show = (id, text) => {
    document.getElementById(id).textContent = text;
  };

  const site = query.get("site");
  if (site) show("title", site + " is blocked");

  if (query.has("minutes")) {
    const left = value("minutes");
    show("progress", "It opens again in " + left + (left === "1" ? " minute." : " minutes."));
  } else if (query.has("words") || query.has("goal")) {
    show("progress", "Today: " + value("words") + " of " + value("goal") + " " + unitOf("unit") + ".");
    if (query.has("also"))
      show("also", "And: " + value("alsoDone") + " of " + value("alsoGoal") + " " + unitOf("also") + ".");
  }
})();
