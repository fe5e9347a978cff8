#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, turned into a Qt signal on the main thread through a socket pair
// (a signal handler may do nothing else safely).
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};
