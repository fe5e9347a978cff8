/*
 * Cuts the fuzzer's bytes into a status, an optional retry text and a body, passes them to the
 * reply parser, and checks the promises tied to the outcome that comes back.
 */
#include "FocusAPI.h"
#include "FuzzCheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

// Bytes: [status selector][retry-after length][retry-after text][body].
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const int statuses[] = {200, 200, 200, 429, 429, 400, 401, 204, 500, 503};
    // A first byte of 13 picks index 3, so 429; bytes 250 to 255 give 750 to 765, statuses outside
    // the table.
    const int status = data[0] < 250 ? statuses[data[0] % 10] : data[0] * 3;
    // The length is capped by what is left: with 5 bytes in all and a length byte of 10, the text
    // takes 3 and the body is empty.
    const size_t retryLength = data[1] == 0xff ? 0 : std::min<size_t>(data[1], size - 2);
    std::optional<QString> retryAfter;
    if (data[1] != 0xff)
        retryAfter = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(retryLength));
    const QByteArray body(reinterpret_cast<const char *>(data + 2 + retryLength), qsizetype(size - 2 - retryLength));

    const FetchOutcome outcome = FocusAPI::parse(status, retryAfter, body);
    if (const auto *w = std::get_if<Fetch::Words>(&outcome)) {
        FUZZ_CHECK(status == 200);
        FUZZ_CHECK(w->today.words >= 0);
        FUZZ_CHECK(!w->today.minutes || *w->today.minutes >= 0);
    } else if (const auto *t = std::get_if<Fetch::TooSoon>(&outcome)) {
        FUZZ_CHECK(status == 429);
        FUZZ_CHECK(std::isfinite(t->retryAfter) && t->retryAfter >= 1);
    } else if (const auto *f = std::get_if<Fetch::Failed>(&outcome)) {
        FUZZ_CHECK(!f->message.isEmpty() && !f->message.contains(QLatin1Char('\n')));
    }
    return 0;
}
