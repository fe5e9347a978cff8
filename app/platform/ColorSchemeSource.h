#pragma once

#include <QObject>

enum class ColorSchemePreference { None, Dark, Light };

// Where the desktop says whether it prefers light or dark windows.
class ColorSchemeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual ColorSchemePreference preference() const = 0;

Q_SIGNALS:
    void preferenceChanged();
};
