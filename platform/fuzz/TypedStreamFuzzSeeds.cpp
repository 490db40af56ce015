// Writes the seed corpus of typedstream-reader-fuzzer into the folder given:
// small archives of every class the reader knows, made by the test writer.

#include "tests/support/TypedStreamWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <cstdio>

namespace {

QVariantMap description()
{
    return {
        {QStringLiteral("Creator"), QStringLiteral("Someone")},
        {QStringLiteral("Creation Date"),
         QDateTime(QDate(2012, 7, 1), QTime(10, 0, 0, 500), QTimeZone::utc())},
        {QStringLiteral("Description"), QVariant::fromValue(LegacyAttributedText{QStringLiteral("A port – ✓")})},
        {QStringLiteral("Dependency ID"), 2},
        {QStringLiteral("Size"), qint64(1) << 40},
        {QStringLiteral("Version"), 2.5},
        {QStringLiteral("Hidden"), true},
        {QStringLiteral("Icon"), QVariant::fromValue(TypedStreamWriter::Image{QByteArray("\x89PNG\r\n", 6)})},
        {QStringLiteral("Data"), QByteArray("\x00\x84\x86", 3)},
        {QStringLiteral("EXEs"), QVariantList{QVariantMap{{QStringLiteral("Path"), QStringLiteral("game.exe")}},
                                              QStringLiteral("game.exe"), QVariantList{}}},
    };
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QList<QPair<QString, QByteArray>> seeds = {
        {QStringLiteral("description"), TypedStreamWriter::archive(description())},
        {QStringLiteral("description-mutable"), TypedStreamWriter::archive(description(), {true, false})},
        {QStringLiteral("description-shared"), TypedStreamWriter::archive(description(), {false, true})},
        {QStringLiteral("string"), TypedStreamWriter::archive(QStringLiteral("text"))},
        {QStringLiteral("numbers"), TypedStreamWriter::archive(QVariantList{0, -111, 70000, qint64(-1) << 50, 0.1,
                                                                            -0.0, false})},
        {QStringLiteral("data"), TypedStreamWriter::archive(QByteArray(200, 'x'))},
        {QStringLiteral("date"), TypedStreamWriter::archive(QDateTime(QDate(1990, 1, 1), QTime(0, 0), QTimeZone::utc()))},
        {QStringLiteral("attributed"),
         TypedStreamWriter::archive(QVariant::fromValue(LegacyAttributedText{QStringLiteral("Hello")}))},
    };
    for (const auto &[name, bytes] : seeds) {
        QFile file(folder.filePath(name));
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "couldn't write the seed %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
