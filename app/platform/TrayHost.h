#pragma once

#include <QObject>

// Whatever shows status icons on this desktop. Qt looks for one only when
// the tray icon is made, so the icon is made once this says a host exists.
class TrayHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool exists() const = 0;

Q_SIGNALS:
    // Once, when a host is first found after the start.
    void appeared();
};
