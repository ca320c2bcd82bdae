// Every fuzz target's kept inputs, replayed as ordinary tests: the seed
// corpus in fuzz/corpus/<target>/ and the inputs that once crashed in
// fuzz/crashes/<target>/. A target aborts on a failed check and the
// sanitizers stop the program on a fault, so a regression fails the test of
// its target.

#include "FuzzTargetList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#define ORLIN_DECLARE_TARGET(name) extern "C" int orlinFuzzTarget_##name(const uint8_t *data, size_t size);
ORLIN_FUZZ_TARGETS(ORLIN_DECLARE_TARGET)

namespace {

struct FuzzTarget {
    const char *name;
    int (*run)(const uint8_t *data, size_t size);
};

#define ORLIN_TARGET_ENTRY(name) FuzzTarget{#name, orlinFuzzTarget_##name},
const FuzzTarget kTargets[] = {ORLIN_FUZZ_TARGETS(ORLIN_TARGET_ENTRY)};

QFileInfoList filesIn(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Runs one input the way libFuzzer hands it over: in a buffer of exactly
// its size, so a read past the end is one the address sanitizer sees.
int runInput(const FuzzTarget &target, const QByteArray &bytes)
{
    const auto buffer = std::make_unique<uint8_t[]>(size_t(bytes.size()));
    std::memcpy(buffer.get(), bytes.constData(), size_t(bytes.size()));
    return target.run(buffer.get(), size_t(bytes.size()));
}

class FuzzReplay : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplay, KeptInputsRunClean)
{
    const FuzzTarget &target = GetParam();
    const QString name = QString::fromLatin1(target.name);
    const QDir root(QStringLiteral(ORLIN_FUZZ_DIR));
    const QFileInfoList seeds = filesIn(root.filePath(QStringLiteral("corpus/") + name));
    ASSERT_FALSE(seeds.isEmpty()) << "no seed corpus for " << target.name;
    const QFileInfoList inputs = seeds + filesIn(root.filePath(QStringLiteral("crashes/") + name));
    for (const QFileInfo &input : inputs) {
        // Named before it runs: a failed check or a sanitizer ends the
        // program, and this line then says which input did it.
        std::fprintf(stderr, "replaying %s\n", qPrintable(input.filePath()));
        SCOPED_TRACE(input.filePath().toStdString());
        QFile file(input.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(runInput(target, file.readAll()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<FuzzTarget> &info) { return std::string(info.param.name); });

}  // namespace
