#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <optional>

// What differs between two wrappers: files found in only one of them,
// settings property-list keys, Wine registry values and other files. The
// comparison walks both bundles itself without following links (a prefix's
// "dosdevices/z:" points at "/"), so it can report progress and stop when
// asked.
class NSWrapperDiff
{
public:
    static constexpr const char *kIgnoreIrrelevantRegistries = "Ignore irrelevant registries";
    static constexpr const char *kIgnoreFontsRegistries = "Ignore fonts registries";
    static constexpr const char *kIgnoreExtensionsRegistries = "Ignore extensions registries";
    static constexpr const char *kIgnoreLogFiles = "Ignore log files";
    static constexpr const char *kIgnoreShortcutFiles = "Ignore shortcut files";
    static constexpr const char *kIgnoreInstallerRegistries = "Ignore installer registries";
    static constexpr const char *kCompareRegistriesOnly = "Compare registries only";

    // Stops a running comparison when set; read between files.
    using CancelFlag = std::atomic_bool;
    // The relative paths examined so far.
    using ProgressHandler = std::function<void(qint64 examinedPaths)>;
    // First-only paths, second-only paths, differing files (first path to
    // its counterpart in the second wrapper).
    using DifferencesHandler =
        std::function<void(const QStringList &firstOnly, const QStringList &secondOnly, const QMap<QString, QString> &differing)>;

    QString firstWrapperPath() const { return m_firstWrapperPath; }
    void setFirstWrapperPath(const QString &path) { m_firstWrapperPath = path; }
    QString secondWrapperPath() const { return m_secondWrapperPath; }
    void setSecondWrapperPath(const QString &path) { m_secondWrapperPath = path; }

    // The whole command, on the main thread: the two panels, the settings
    // alert, then the comparison window, which compares off the main thread.
    void compareTwoWrappers();
    // Both paths in `completionHandler`; it doesn't run when the user gives up
    // or chooses too many (told in an alert).
    void pathOfWrappersSelectedWithOpenPanelCompletionHandler(const std::function<void(const QStringList &)> &completionHandler);
    static QStringList pathOfWrappersSelectedWithOpenPanelWithTitle(const QString &title);
    // The settings the user confirmed; empty when cancelled.
    static QVariantMap askComparisonSettings();

    // Runs on the calling thread; `completionHandler` is not called when the
    // comparison was cancelled.
    static void differencesBetweenFirstWrapper(const QString &firstWrapper, const QString &secondWrapper,
                                               const QVariantMap &settings, const DifferencesHandler &completionHandler,
                                               const CancelFlag *cancel = nullptr,
                                               const ProgressHandler &progress = {});
    static bool shouldPathBeIgnored(const QString &relativePath, const QVariantMap &settings);
    static QMap<QString, QString> differsWithDifferentPathsFromFirstWrapperPaths(QStringList &firstOnly,
                                                                                 QStringList &secondOnly);
    static bool shouldRegistryBeIgnored(const QString &header, const QVariantMap &settings);
    static QStringList listDiffersBetweenWrappers(const QMap<QString, QString> &differing, const QString &firstWrapper,
                                                  const QString &secondWrapper, const QVariantMap &settings);
    // The comparison and its report lines in one call; nothing when cancelled.
    static std::optional<QStringList> reportLinesForWrappers(const QString &firstWrapper, const QString &secondWrapper,
                                                             const QVariantMap &settings,
                                                             const CancelFlag *cancel = nullptr,
                                                             const ProgressHandler &progress = {});
    // A value's text in a report line.
    static QString textForm(const QVariant &value);

private:
    QString m_firstWrapperPath;
    QString m_secondWrapperPath;
};
