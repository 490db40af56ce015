#include "platform/ArchiveTools.h"

#include <QStandardPaths>

namespace {

const QStringList kArchiveExtensions = {
    QStringLiteral("tar"), QStringLiteral("rar"), QStringLiteral("7z"), QStringLiteral("zip"), QStringLiteral("cab"),
    QStringLiteral("arj"), QStringLiteral("gzip"), QStringLiteral("bzip2"), QStringLiteral("cpio"), QStringLiteral("rpm"),
    QStringLiteral("deb"), QStringLiteral("xz"), QStringLiteral("wim"), QStringLiteral("chm"), QStringLiteral("cramfs"),
    QStringLiteral("dmg"), QStringLiteral("fat"), QStringLiteral("hfs"), QStringLiteral("lzh"), QStringLiteral("lzma"),
    QStringLiteral("mbr"), QStringLiteral("nsis"), QStringLiteral("ntfs"), QStringLiteral("squashfs"), QStringLiteral("udf"),
    QStringLiteral("vhd"), QStringLiteral("xar"), QStringLiteral("z"),
};

}

const QStringList &ArchiveTools::archiveExtensions()
{
    return kArchiveExtensions;
}

QString ArchiveTools::nameWithoutArchiveExtensions(QString name, Qt::CaseSensitivity sensitivity)
{
    for (;;) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || !kArchiveExtensions.contains(name.mid(dot + 1), sensitivity))
            return name;
        name.truncate(dot);
    }
}

QString ArchiveTools::sevenZipProgram()
{
    for (const QString &name : {QStringLiteral("7z"), QStringLiteral("7za")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}
