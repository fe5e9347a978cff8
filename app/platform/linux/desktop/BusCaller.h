#pragma once

class QDBusConnection;
class QDBusMessage;

// Whether a call on the session bus comes from the user running Inkfence:
// a session bus is the user's own, but a misconfigured one may not be.
bool callerIsOurUser(const QDBusConnection &connection, const QDBusMessage &message);
