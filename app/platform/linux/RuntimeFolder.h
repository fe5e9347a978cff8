#pragma once

#include <QString>

// Inkfence's private folder in the user's runtime directory
// ($XDG_RUNTIME_DIR/app/com.quillstreak.inkfence): the single-instance socket
// and the browser bridge's socket live there. Empty when the user has no
// runtime directory.
QString appRuntimeFolder();
