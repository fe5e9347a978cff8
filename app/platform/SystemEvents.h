#pragma once

#include <QObject>

// System happenings the status engine reacts to. The platform layer emits
// them; tests emit them by hand.
class SystemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void woke();         // the computer woke from sleep
    void clockChanged(); // the wall clock or the time zone was changed
};
