#pragma once

#include "model/ModelServices.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/WineFixture.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>
#include <QVariantMap>

#include <gtest/gtest.h>

// A Wineskin wrapper as the master wrapper gives it: the real launcher, an
// Info.plist, the settings application with its custom-EXE template, the menu
// folder with the quit script, and a prefix made by Wine. Empty when Wine
// couldn't make the prefix.
// An icon as the EXE records carry it: a PNG of one colour, in Base64.
inline QString pngBase64(const QColor &colour, int size = 32)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

inline QString makeWineskinWrapper(const QString &folder, const QString &name)
{
    const QString wrapper = WineFixture::makeWrapperWithPrefix(folder, name);
    if (wrapper.isEmpty())
        return {};
    QFile::copy(QStringLiteral(MG_WINESKIN_LAUNCHER), wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9.1")},
                                                      {QStringLiteral("CFBundleIconFile"), QStringLiteral("Wineskin")},
                                                      {QStringLiteral("CFBundleName"), QStringLiteral("Master")},
                                                      {QStringLiteral("Program Flags"), QStringLiteral("-master")}}));
    const QString customExe = wrapper + QStringLiteral("/Wineskin.app/Contents/Resources/CustomEXE.app/Contents");
    QDir().mkpath(customExe + QStringLiteral("/MacOS"));
    EXPECT_TRUE(PropertyList::writeToFile(customExe + QStringLiteral("/Info.plist.cexe"),
                                          QVariantMap{{QStringLiteral("CFBundleIconFile"), QStringLiteral("Wineskin")},
                                                      {QStringLiteral("Program Name and Path"), QStringLiteral("/nothing.exe")},
                                                      {QStringLiteral("Program Flags"), QStringLiteral("-template")}}));
    QDir().mkpath(wrapper + QStringLiteral("/Contents/Resources/WineskinMenuScripts"));
    const QString quit = wrapper + QStringLiteral("/Contents/Resources/WineskinMenuScripts/WineskinQuitScript");
    EXPECT_TRUE(AtomicFile::writeData(quit, "#!/bin/bash\nwineskinAppChoice=1\nexit 0\n"));
    QFile::setPermissions(quit, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                    | QFileDevice::ExeOther);
    return wrapper;
}

// The dependency catalogue as the catalogue client answers it, in the
// catalogue's own JSON, for as long as the test's RegisteredHooks::Scope.
inline void useDependencyCatalogue(const QByteArray &json)
{
    QJsonParseError error;
    const QVariantList records = QJsonDocument::fromJson(json, &error).toVariant().toList();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ModelServices::setDependencyRecords([records] { return records; });
}

// No dependency catalogue at all: the model finds no records.
inline void forgetDependencyCatalogue()
{
    ModelServices::setDependencyRecords({});
}
