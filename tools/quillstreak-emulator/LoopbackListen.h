#pragma once

#include <QtGlobal>

class QAbstractHttpServer;
class QString;

// Listening on loopback only: nothing outside this machine may reach the
// emulator. Each returns the port taken, or 0 with *error set.
namespace LoopbackListen {

// 127.0.0.1 only, for an address written with that number.
quint16 ipv4(QAbstractHttpServer &server, quint16 port, QString *error);

// 127.0.0.1 and, where the machine has it, ::1 on the same port, for an
// address that says "localhost" and may resolve to either.
quint16 localhost(QAbstractHttpServer &server, quint16 port, QString *error);

} // namespace LoopbackListen
