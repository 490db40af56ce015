// One registry edit as the program makes it: load the file, set one value in
// the section in the middle, write the whole file back, flushed to the disk.
// Timed from outside by registry-bench.sh, against `cp` of the same file and
// against `cp` followed by a flush of the copy, the like work.
//
//   registry-bench generate <file.reg> [MiB]   writes a registry text like Wine's
//   registry-bench run <file.reg>              the edit itself
//   registry-bench check <file.reg>            whether the edit happened

#include "model/NSWineRegistry.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kMiddleHeader[] = "[Software\\\\Marrowgate\\\\Bench\\\\Middle]";

QByteArray section(int index)
{
    const QByteArray number = QByteArray::number(index);
    QByteArray text = "[Software\\\\Classes\\\\CLSID\\\\{" + number.rightJustified(8, '0')
        + "-ECEF-11D0-AAE7-00C04FC9B304}\\\\InprocServer32] 1700000000\n#time=1d9d2b3c4e5f607\n";
    text += "@=\"C:\\\\windows\\\\system32\\\\bench" + number + ".dll\"\n";
    text += "\"ThreadingModel\"=\"Both\"\n";
    text += "\"Index\"=dword:" + QByteArray::number(index, 16).rightJustified(8, '0') + "\n";
    if (index % 4 == 0) {
        // Long binary values wrap the way Wine wraps them.
        text += "\"FilterData\"=hex:02,00,00,00,00,00,60,00,02,00,00,00,00,00,00,00,30,70,69,33,\\\n"
                "  00,00,00,00,00,00,00,00,01,00,00,00,00,00,00,00,00,00,00,00,30,74,79,33,00,\\\n"
                "  00,00,00,60,00,00,00,70,00,00,00,31,70,69,33,08,00,00,00,00,00,00,00,01\n";
    }
    return text + "\n";
}

int generate(const QString &path, qint64 mebibytes)
{
    const qint64 target = mebibytes * 1024 * 1024;
    QByteArray text = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
    text.reserve(target + 4096);
    bool middleWritten = false;
    for (int index = 0; text.size() < target; ++index) {
        if (!middleWritten && text.size() >= target / 2) {
            text += QByteArray(kMiddleHeader) + " 1700000000\n#time=1d9d2b3c4e5f607\n\"Changed\"=\"before\"\n\"Other\"=dword:00000001\n\n";
            middleWritten = true;
        }
        text += section(index);
    }
    text.chop(1); // Wine ends the file after the last entry's line break
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        std::fprintf(stderr, "registry-bench: can't write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

int run(const QString &path)
{
    const auto registry = NSWineRegistry::registriesFromFileAtPath(path);
    if (!registry) {
        std::fprintf(stderr, "registry-bench: %s is no registry file\n", qPrintable(path));
        return 2;
    }
    if (!registry->setValue(QStringLiteral("\"after\""), QStringLiteral("Changed"), QString::fromLatin1(kMiddleHeader))) {
        std::fprintf(stderr, "registry-bench: the edit of %s was refused\n", qPrintable(path));
        return 1;
    }
    if (!registry->synchronize()) {
        std::fprintf(stderr, "registry-bench: can't write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

// Outside the timing: the edit must have moved the middle section to the end.
int check(const QString &path)
{
    const auto registry = NSWineRegistry::registriesFromFileAtPath(path);
    const QString header = QString::fromLatin1(kMiddleHeader);
    const bool moved = registry && registry->registryContents().endsWith(header + QStringLiteral("\n\"Changed\"=\"after\"\n\"Other\"=dword:00000001\n"));
    if (!moved)
        std::fprintf(stderr, "registry-bench: the middle section of %s was not changed\n", qPrintable(path));
    return moved ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "generate") == 0)
        return generate(QString::fromLocal8Bit(argv[2]), argc >= 4 ? std::atoll(argv[3]) : 20);
    if (argc == 3 && std::strcmp(argv[1], "run") == 0)
        return run(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "check") == 0)
        return check(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: registry-bench generate <file.reg> [MiB]\n       registry-bench run|check <file.reg>\n");
    return 2;
}
