#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a clean quit of the event loop, so the
// listening sockets close and the process exits with status 0.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    // Must run before any thread starts, so no thread takes the signals instead.
    static void block();

    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
