#pragma once

#include <QString>

class QUrlQuery;

// The studio's pages, each whole and self-contained (inline style and script)
// so they work offline. Every value that comes from a request is HTML-escaped.
namespace StudioPages {

QString signIn(const QString &deviceName);
QString connected(const QString &callbackUrl);
QString blocked(const QUrlQuery &query);
QString writing();
QString notFound();

} // namespace StudioPages
