// The engine compressor's packing of an engine bundle, as the tools tab runs
// it (tar, then 7-Zip at its highest level into a new archive), timed from
// outside by compress-bench.sh against `tar -cf` and `7za a -mx9` run by hand
// on the same bundle.
//
//   compress-bench generate <folder> [MiB]   writes <folder>/wswine.bundle, a mix
//                                            like an engine's: text, code, noise
//   compress-bench run <bundle> <save path>  packs it into <save path>.tar.7z
//   compress-bench check <archive> <bundle>  whether the archive holds the bundle

#include "editing/NSWswineBundleCompressor.h"
#include "model/NSFileManagerCompression.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

using Random = std::mt19937_64;

const char *const kWords[] = {"wine",    "kernel32", "ntdll",  "registry", "HKEY_LOCAL_MACHINE", "Software",
                              "Classes", "CLSID",    "dll",    "version",  "InprocServer32",     "ThreadingModel",
                              "Both",    "Apartment", "system32", "windows", "font",            "locale",
                              "codepage", "0x0409",  "msvcrt", "user32",   "gdi32",              "d3d9",
                              "export",  "import",   "symbol", "ordinal",  "stub",               "forward"};

// Text like an engine's inf, nls tables and headers: words from a small
// vocabulary, lines of varying length.
QByteArray textLike(Random &random, qint64 size)
{
    QByteArray text;
    text.reserve(size + 64);
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1);
    std::uniform_int_distribution<int> lineLength(3, 12);
    while (text.size() < size) {
        const int words = lineLength(random);
        for (int i = 0; i < words; ++i) {
            text += kWords[word(random)];
            text += i + 1 < words ? (random() % 5 == 0 ? "=" : " ") : "\n";
        }
        if (random() % 7 == 0)
            text += QByteArray::number(qulonglong(random() % 100000), 16) + "\n";
    }
    text.truncate(size);
    return text;
}

// Code like a compiled library's: short instruction-like runs that repeat
// with small changes, tables of addresses and zero padding.
QByteArray codeLike(Random &random, qint64 size)
{
    QByteArray code;
    code.reserve(size + 64);
    QByteArray pattern(48, Qt::Uninitialized);
    while (code.size() < size) {
        for (char &byte : pattern)
            byte = char(random() & 0xff);
        const int repeats = int(random() % 24) + 1;
        for (int i = 0; i < repeats; ++i) {
            pattern[int(random() % pattern.size())] = char(random() & 0xff);
            code += pattern;
        }
        if (random() % 9 == 0)
            code += QByteArray(int(random() % 512), '\0');
    }
    code.truncate(size);
    return code;
}

QByteArray noise(Random &random, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; i += 8) {
        const quint64 value = random();
        std::memcpy(bytes.data() + i, &value, size_t(std::min<qint64>(8, size - i)));
    }
    return bytes;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

int generate(const QString &folder, qint64 mebibytes)
{
    Random random(20261219);
    const QString bundle = folder + QStringLiteral("/wswine.bundle");
    const qint64 total = mebibytes * 1024 * 1024;
    qint64 written = 0;
    bool ok = write(bundle + QStringLiteral("/version"), "WS11WineCX64Bit19.0.1\n");
    // About half the bytes are code, a third text, the rest noise (the
    // already-compressed fonts, images and archives an engine carries).
    for (int index = 0; ok && written < total; ++index) {
        const qint64 size = qint64(random() % (1536 * 1024)) + 4096;
        const int kind = index % 6;
        QByteArray bytes;
        QString path;
        if (kind < 3) {
            bytes = codeLike(random, size);
            path = QStringLiteral("/lib/wine/x86_64-windows/lib%1.dll").arg(index);
        } else if (kind < 5) {
            bytes = textLike(random, size);
            path = QStringLiteral("/share/wine/data%1.inf").arg(index);
        } else {
            bytes = noise(random, size);
            path = QStringLiteral("/share/wine/fonts/font%1.ttf").arg(index);
        }
        ok = write(bundle + path, bytes);
        written += bytes.size();
    }
    if (!ok) {
        std::fprintf(stderr, "compress-bench: can't write into %s\n", qPrintable(bundle));
        return 1;
    }
    return 0;
}

int run(const QString &bundle, const QString &savePath)
{
    const Result<void> packed
        = NSWswineBundleCompressor::compressBundle(bundle, savePath, NSWswineBundleCompressor::engineNameOfBundle(bundle));
    if (!packed) {
        std::fprintf(stderr, "compress-bench: %s\n", qPrintable(packed.message()));
        return 1;
    }
    return 0;
}

// Outside the timing: both layers unpack, and the bundle is at the top.
int check(const QString &archive, const QString &bundle)
{
    QTemporaryDir scratch;
    const auto tars = NSFileManagerCompression::uncompressFileAtPath(archive, scratch.path());
    if (!tars || tars->size() != 1) {
        std::fprintf(stderr, "compress-bench: %s doesn't hold one tar\n", qPrintable(archive));
        return 1;
    }
    const QString unpacked = scratch.path() + QStringLiteral("/out");
    if (!NSFileManagerCompression::uncompressFileAtPath(tars->first(), unpacked)
        || QFileInfo(unpacked + QStringLiteral("/wswine.bundle/version")).size()
               != QFileInfo(bundle + QStringLiteral("/version")).size()) {
        std::fprintf(stderr, "compress-bench: %s doesn't hold the bundle\n", qPrintable(archive));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "generate") == 0)
        return generate(QString::fromLocal8Bit(argv[2]), argc >= 4 ? std::atoll(argv[3]) : 200);
    if (argc == 4 && std::strcmp(argv[1], "run") == 0)
        return run(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "check") == 0)
        return check(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr, "usage: compress-bench generate <folder> [MiB]\n"
                         "       compress-bench run <bundle> <save path>\n"
                         "       compress-bench check <archive> <bundle>\n");
    return 2;
}
