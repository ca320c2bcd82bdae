// The store's file format on bytes in memory (used by the fuzz target):
// the same reading and writing as a store on a file.

#include "settings/SettingsStore.h"
#include "settings/SettingsStoreText.h"
#include "TestImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orlin;

TEST(SettingsStoreText, ReadsAndWritesTheBytesOfAStoreFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("store.reg");
    SettingsStore store(path);
    ASSERT_TRUE(store.open());
    store.writeInt("JPEG_Q", 90);
    store.writeInt("Negative", -5);
    store.writeString("Tricky", QStringLiteral("a \"quoted\" C:\\path\\ with\nnew line and ümlaut ✓"));
    ASSERT_TRUE(store.save());
    const QByteArray saved = orlin::test::readFile(path);

    QHash<QString, QVariant> values;
    ASSERT_TRUE(parseSettingsStoreBytes(saved, &values));
    EXPECT_EQ(values.size(), 3);
    EXPECT_EQ(values.value("JPEG_Q"), QVariant::fromValue(qint32(90)));
    EXPECT_EQ(values.value("Negative"), QVariant::fromValue(qint32(-5)));
    EXPECT_EQ(values.value("Tricky").toString(), QStringLiteral("a \"quoted\" C:\\path\\ with\nnew line and ümlaut ✓"));
    EXPECT_EQ(settingsStoreBytes(values), saved);

    EXPECT_FALSE(parseSettingsStoreBytes("[\\Software\\Tarnwick\\OrlinIndx\\1.3]\n\"Open\"=\"never closed\n", &values));
}
