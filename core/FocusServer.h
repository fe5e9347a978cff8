#pragma once

#include <QString>
#include <QUrl>

// A writing-service environment with its base addresses. The application uses
// production; the emulator environment serves development and tests, and its
// addresses may be overridden by the application at start-up.
struct FocusServer {
    enum class Kind { Production, Emulator };

    Kind kind = Kind::Production;
    QUrl functionsBase;
    QUrl studio;

    static FocusServer production();
    static FocusServer emulator(const QUrl &functionsBase = {}, const QUrl &studio = {});

    QString rawValue() const;
    QString label() const;
    QString callbackScheme() const;

    bool operator==(const FocusServer &) const = default;
};

// An address with one more path component appended to its path.
QUrl appendingPath(const QUrl &base, const QString &component);
