/*
 * Runs one arbitrary text through the domain normaliser, the callback parser and the retry-delay
 * parser, checking the form of each result.
 */
#include "BlockRules.h"
#include "FocusAPI.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>

// Typed websites and callback addresses of any content.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString domain = BlockRules::normalizeDomain(text);
    for (QChar c : domain)
        FUZZ_CHECK((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                   || c == QLatin1Char('.') || c == QLatin1Char('-'));
    FUZZ_CHECK(!domain.startsWith(QLatin1Char('.')) && !domain.endsWith(QLatin1Char('.')));
    // An empty or dotless result is allowed from the normaliser, but then the rules have to refuse
    // it.
    if (!BlockRules::refusalForDomain(domain))
        FUZZ_CHECK(!domain.isEmpty() && domain.contains(QLatin1Char('.')));

    // Both servers are tried, since each call reads the address against one server.
    for (const FocusServer &server : {FocusServer::production(), FocusServer::emulator()}) {
        if (const auto token = FocusAPI::tokenFromCallback(QUrl(text), server))
            FUZZ_CHECK(FocusAPI::isTokenShape(*token));
    }
    // Text that is no number must still give a delay of at least 1.
    const double delay = FocusAPI::retryDelay(text);
    FUZZ_CHECK(delay >= 1);
    return 0;
}
