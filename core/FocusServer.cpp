/*
 * Supplies the addresses, names and callback scheme of the two environments, chosen by `kind`, and
 * joins path components onto such addresses.
 */
#include "FocusServer.h"

#include "ServiceConfig.h"

FocusServer FocusServer::production()
{
    return {Kind::Production, QUrl(QString::fromLatin1(ServiceConfig::productionFunctions)),
            QUrl(QString::fromLatin1(ServiceConfig::productionStudio))};
}

FocusServer FocusServer::emulator(const QUrl &functionsBase, const QUrl &studio)
{
    // Each address falls back on its own, so overriding one leaves the other at its built-in
    // value.
    return {Kind::Emulator,
            functionsBase.isEmpty() ? QUrl(QString::fromLatin1(ServiceConfig::emulatorFunctions)) : functionsBase,
            studio.isEmpty() ? QUrl(QString::fromLatin1(ServiceConfig::emulatorStudio)) : studio};
}

QString FocusServer::rawValue() const
{
    return kind == Kind::Production ? QStringLiteral("production") : QStringLiteral("emulator");
}

QString FocusServer::label() const
{
    return kind == Kind::Production ? QStringLiteral("Quillstreak") : QStringLiteral("Local emulator");
}

QString FocusServer::callbackScheme() const
{
    return kind == Kind::Production ? QStringLiteral("quillstreak-focus") : QStringLiteral("quillstreak-focus-dev");
}

QUrl appendingPath(const QUrl &base, const QString &component)
{
    QUrl url = base;
    QString path = url.path();
    // Exactly one slash is added when the path lacks it: "/api" and "/api/" both become "/api/x",
    // and an empty path becomes "/x". A query in the base address stays.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + component);
    return url;
}
