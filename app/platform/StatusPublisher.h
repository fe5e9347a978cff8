#pragma once

#include <QString>

// What Inkfence shows of today, for bars, scripts and desktops without a
// tray: the tray's title and the figures behind it.
struct StatusReport {
    bool blocking = false;
    QString title;        // the tray's title
    quint64 words = 0;    // today's words
    quint64 goal = 0;     // the words goal; 0: none
    quint64 minutes = 0;  // today's minutes of writing
    quint64 minutesGoal = 0;
    qint64 sprintEnds = 0; // a clock sprint's end, in seconds since 1970; 0: none
    QString stage;         // "words", "minutes" or "met"
    bool operator==(const StatusReport &) const = default;
};

// Makes the report readable where the desktop lets programs read it.
class StatusPublisher {
public:
    virtual ~StatusPublisher() = default;
    virtual void publish(const StatusReport &report) = 0;
};
