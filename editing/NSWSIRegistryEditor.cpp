#include "editing/NSWSIRegistryEditor.h"

#include "model/NSPortManager.h"
#include "model/NSWineRegistry.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

namespace {

const QString kHeaderLine = QStringLiteral("\\[[^\\[\\]\\n]*+\\](?: [0-9 ]*+)?");
const QString kTimeLine = QStringLiteral("#time=[a-f0-9]*+ *+");
// A hex value goes on over the following lines that hold hex digits.
const QString kValueLine = QStringLiteral("(?:\"[^\"]*+\"|@)=(?:dword:[0-9a-f]{8}|(?:str\\(2\\):)?\"[^\"]*+\"|"
                                          "hex:[0-9a-f,\\\\ ]*+(?:\\n(?= *+[0-9a-f,\\\\])[0-9a-f,\\\\ ]*+)*+) *+");
const QString kBlankRun = QStringLiteral("[ \\n]*+");

const QRegularExpression &wholeLine(const QString &pattern)
{
    static QHash<QString, QRegularExpression> expressions;
    auto found = expressions.find(pattern);
    if (found == expressions.end())
        found = expressions.insert(pattern, QRegularExpression(QStringLiteral("\\A(?:%1)\\z").arg(pattern)));
    return *found;
}

const QRegularExpression &headerInText()
{
    static const QRegularExpression expression(QStringLiteral("\\[[^\\[\\]\\n]*\\]"));
    return expression;
}

QColor lineColour(const char *name)
{
    return QColor(QString::fromLatin1(name));
}

} // namespace

NSWSIRegistryEditor::NSWSIRegistryEditor(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_recolouring)
            m_changed = true;
    });
    // A timer of the main loop fires in modal runs as well.
    m_monitorTimer = new QTimer(this);
    m_monitorTimer->setInterval(1000);
    connect(m_monitorTimer, &QTimer::timeout, this, &NSWSIRegistryEditor::timerFireMethod);
    m_monitorTimer->start();
}

bool NSWSIRegistryEditor::registryTextIsValid(const QString &text)
{
    static const QRegularExpression expression = [] {
        const QString section = kBlankRun + kHeaderLine + QStringLiteral("(?:\\n%1)?").arg(kTimeLine)
                                + QStringLiteral("(?:\\n%1)*+").arg(kValueLine);
        return QRegularExpression(QStringLiteral("\\A(?:%1(?:\\n *+\\n%2%1)*+)?%2\\z").arg(section, kBlankRun));
    }();
    return expression.match(text).hasMatch();
}

void NSWSIRegistryEditor::loadRegistryEntriesHeadersFromPortAtPath(const QString &portPath)
{
    m_portPath = portPath;
    if (!m_registryEntriesHeaders)
        return;
    m_registryEntriesHeaders->clear();
    if (portPath.isEmpty())
        return;
    const std::unique_ptr<NSPortManager> port = NSPortManager::managerForWrapperAtPath(portPath);
    NSWineRegistry *registry = port ? port->prefix().userRegistry() : nullptr;
    if (registry && registry->reloadContents()) {
        QRegularExpressionMatchIterator matches = headerInText().globalMatch(registry->registryContents());
        while (matches.hasNext())
            m_registryEntriesHeaders->addItem(matches.next().captured(0));
    }
    m_registryEntriesHeaders->setCurrentText(QString());
}

void NSWSIRegistryEditor::setRegistryOverrides(const QStringList &overrides)
{
    setPlainText(overrides.join(QStringLiteral("\n\n")));
    reloadEditorColors();
}

void NSWSIRegistryEditor::addRegistryEntry()
{
    const QString header = m_registryEntriesHeaders ? m_registryEntriesHeaders->currentText() : QString();
    if (header.isEmpty()) {
        QRXAlert::showAlertOfType(2, MGLocalized("Select a registry from the list before pressing 'Add'."));
        return;
    }
    QString lines;
    if (!m_portPath.isEmpty()) {
        const std::unique_ptr<NSPortManager> port = NSPortManager::managerForWrapperAtPath(m_portPath);
        NSWineRegistry *registry = port ? port->prefix().userRegistry() : nullptr;
        if (registry && registry->reloadContents())
            lines = registry->registryEntriesWithHeader(header);
    }
    setPlainText(QStringLiteral("%1\n\n%2\n%3").arg(toPlainText(), header, lines));
    reloadEditorColors();
}

std::optional<QStringList> NSWSIRegistryEditor::registries() const
{
    const QString text = toPlainText();
    if (!registryTextIsValid(text))
        return std::nullopt;
    const std::unique_ptr<NSWineRegistry> registry = NSWineRegistry::registriesFromString(text);
    QStringList overrides;
    QRegularExpressionMatchIterator matches = headerInText().globalMatch(text);
    while (matches.hasNext()) {
        const QString header = matches.next().captured(0);
        overrides << QStringLiteral("%1\n%2").arg(header, registry ? registry->registryEntriesWithHeader(header) : QString());
    }
    return overrides;
}

void NSWSIRegistryEditor::reloadEditorColors()
{
    const QTextCursor selection = textCursor();
    const int anchor = selection.anchor();
    const int position = selection.position();

    m_recolouring = true;
    QTextCharFormat plain;
    plain.setFont(QFont(QStringLiteral("Helvetica"), 12));
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(plain);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        auto paint = [&](int from, int length, const QColor &colour) {
            if (length <= 0)
                return;
            QTextCursor part(block);
            part.setPosition(block.position() + from);
            part.setPosition(block.position() + from + length, QTextCursor::KeepAnchor);
            QTextCharFormat format = plain;
            format.setForeground(colour);
            part.setCharFormat(format);
        };
        if (line.trimmed().isEmpty())
            continue;
        if (wholeLine(kHeaderLine).match(line).hasMatch()) {
            const int open = int(line.indexOf(QLatin1Char('[')));
            const int close = int(line.indexOf(QLatin1Char(']')));
            paint(open, 1, lineColour("purple"));
            paint(open + 1, close - open - 1, lineColour("blue"));
            paint(close, 1, lineColour("purple"));
            paint(close + 1, int(line.size()) - close - 1, lineColour("cyan"));
        } else if (wholeLine(kTimeLine).match(line).hasMatch()) {
            paint(0, int(line.size()), lineColour("grey"));
        } else if (wholeLine(kValueLine).match(line).hasMatch()) {
            const int equals = int(line.indexOf(QLatin1Char('=')));
            paint(0, equals, lineColour("green"));
            paint(equals, 1, lineColour("black"));
            paint(equals + 1, int(line.size()) - equals - 1, lineColour("orange"));
        } else {
            paint(0, int(line.size()), lineColour("red"));
        }
    }
    cursor.endEditBlock();
    m_recolouring = false;

    QTextCursor restored(document());
    restored.setPosition(qMin(anchor, document()->characterCount() - 1));
    restored.setPosition(qMin(position, document()->characterCount() - 1), QTextCursor::KeepAnchor);
    setTextCursor(restored);
    m_changed = false;
}

void NSWSIRegistryEditor::timerFireMethod()
{
    if (m_changed)
        reloadEditorColors();
}

void NSWSIRegistryEditor::stopChronometer()
{
    m_monitorTimer->stop();
}
