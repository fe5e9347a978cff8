#include "Config.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>

// Any file content ends in a record or in "use the defaults"; a record that
// was read writes back to a file that reads as the same record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto config = Config::fromJson(bytes);
    if (!config)
        return 0;
    const auto again = Config::fromJson(config->toFileBytes());
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *config);
    return 0;
}
