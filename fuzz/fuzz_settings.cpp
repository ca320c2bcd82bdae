// The settings store's file parser, on a file's bytes, and the round trip
// of whatever it accepts: what save() writes for those values must read
// back as the same values.

#include "FuzzCheck.h"
#include "SettingsStoreText.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orlin;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QHash<QString, QVariant> values;
    if (!parseSettingsStoreBytes(bytes, &values))
        return 0;
    for (const QVariant &value : std::as_const(values))
        ORLIN_FUZZ_CHECK(value.typeId() == QMetaType::Int || value.typeId() == QMetaType::QString);

    QHash<QString, QVariant> reread;
    ORLIN_FUZZ_CHECK(parseSettingsStoreBytes(settingsStoreBytes(values), &reread));
    ORLIN_FUZZ_CHECK(reread == values);
    return 0;
}
