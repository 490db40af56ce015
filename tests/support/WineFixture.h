#pragma once

#include <QString>

// Real Wine prefixes for tests. Wine's first boot is the slow part, so one
// prefix is made per test run and every test gets a copy of it.
class WineFixture
{
public:
    // False (and the reason) when this machine has no usable Wine.
    static bool available(QString *reason = nullptr);

    // The prefix made once for this run; empty when Wine failed. The test
    // home gets a Desktop folder first, so the prefix's Desktop links to it.
    static QString templatePrefix();

    // A fresh copy of the template prefix at `destination` (which must not
    // exist). It goes at the end of the test that made it.
    static bool copyPrefixTo(const QString &destination);

    // Each copy is 700 MB: the copies the ending test made are removed, so a
    // run holds a test's prefixes at a time rather than all of them.
    static void removeCopiesOfEndingTest();

    // A minimal Wineskin-layout wrapper at `folder`/`name`.app whose
    // Contents/Resources is a copy of the template prefix; empty on failure.
    static QString makeWrapperWithPrefix(const QString &folder, const QString &name);

    // Runs a Wine program in a prefix and waits for the prefix's wineserver to end.
    static bool runInPrefix(const QString &prefix, const QStringList &arguments, QString *output = nullptr);
};
