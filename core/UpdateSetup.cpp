#include "UpdateSetup.h"

std::optional<UpdateSetup> UpdateSetup::from(const QString &feedText, const QString &keyText)
{
    // QUrl lower-cases the scheme it reads, so "HTTPS:" is caught on the text.
    if (!feedText.startsWith(QStringLiteral("https:")))
        return std::nullopt;
    const QUrl feed(feedText, QUrl::StrictMode);
    if (!feed.isValid() || feed.scheme() != QStringLiteral("https") || feed.host().isEmpty())
        return std::nullopt;
    const auto key = QByteArray::fromBase64Encoding(keyText.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != 32)
        return std::nullopt;
    return UpdateSetup{feed, key.decoded};
}
