// Lets Firefox ESR find the Inkfence extension in /usr/share/mozilla/extensions
// at its next start, also in a profile that already exists.
pref("extensions.startupScanScopes", 8);
