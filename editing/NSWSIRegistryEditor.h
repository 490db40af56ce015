#pragma once

#include <QStringList>
#include <QTextEdit>

#include <optional>

class QComboBox;
class QTimer;

// The registry overrides of a port description as text: sections in the
// form of Wine's registry files, separated by empty lines. Each line is
// coloured by what it is (red where it is wrong), at most once a second
// while the user types.
class NSWSIRegistryEditor : public QTextEdit
{
    Q_OBJECT
public:
    explicit NSWSIRegistryEditor(QWidget *parent = nullptr);

    // The combo box that offers the wrapper's registry headers for Add.
    void setRegistryEntriesHeaders(QComboBox *comboBox) { m_registryEntriesHeaders = comboBox; }
    QComboBox *registryEntriesHeaders() const { return m_registryEntriesHeaders; }

    void loadRegistryEntriesHeadersFromPortAtPath(const QString &portPath);
    void setRegistryOverrides(const QStringList &overrides);
    void addRegistryEntry();

    // Whether the whole text follows the accepted syntax. Every quantifier
    // that could match the same text in two ways is possessive, so a long
    // wrong text is refused in linear time.
    static bool registryTextIsValid(const QString &text);
    bool registryEntriesAreValid() const { return registryTextIsValid(toPlainText()); }
    // The description's overrides; nothing when the text is not valid.
    std::optional<QStringList> registries() const;

    void reloadEditorColors();
    void timerFireMethod();
    void stopChronometer();
    QTimer *monitorTimer() const { return m_monitorTimer; }
    bool hasUncolouredChanges() const { return m_changed; }

private:
    QComboBox *m_registryEntriesHeaders = nullptr;
    QString m_portPath;
    QTimer *m_monitorTimer = nullptr;
    bool m_changed = false;
    bool m_recolouring = false;
};
