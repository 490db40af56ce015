#include "platform/ui/QRXKeyCaptureField.h"

#include "platform/Localization.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QStyle>

#include <array>
#include <utility>

namespace {

struct KeyUsage
{
    int key;
    std::uint32_t usage;
    bool keypad;
};

// Qt keys and the usages of the HID keyboard page. A shifted symbol is the
// key it is typed with on a US layout, as the keyboard reports that key.
const auto kKeyUsages = std::to_array<KeyUsage>({
    {Qt::Key_Return, 0x28, false}, {Qt::Key_Escape, 0x29, false}, {Qt::Key_Backspace, 0x2A, false},
    {Qt::Key_Tab, 0x2B, false}, {Qt::Key_Backtab, 0x2B, false}, {Qt::Key_Space, 0x2C, false},
    {Qt::Key_Minus, 0x2D, false}, {Qt::Key_Underscore, 0x2D, false}, {Qt::Key_Equal, 0x2E, false},
    {Qt::Key_Plus, 0x2E, false}, {Qt::Key_BracketLeft, 0x2F, false}, {Qt::Key_BraceLeft, 0x2F, false},
    {Qt::Key_BracketRight, 0x30, false}, {Qt::Key_BraceRight, 0x30, false}, {Qt::Key_Backslash, 0x31, false},
    {Qt::Key_Bar, 0x31, false}, {Qt::Key_Semicolon, 0x33, false}, {Qt::Key_Colon, 0x33, false},
    {Qt::Key_Apostrophe, 0x34, false}, {Qt::Key_QuoteDbl, 0x34, false}, {Qt::Key_QuoteLeft, 0x35, false},
    {Qt::Key_AsciiTilde, 0x35, false}, {Qt::Key_Comma, 0x36, false}, {Qt::Key_Less, 0x36, false},
    {Qt::Key_Period, 0x37, false}, {Qt::Key_Greater, 0x37, false}, {Qt::Key_Slash, 0x38, false},
    {Qt::Key_Question, 0x38, false}, {Qt::Key_CapsLock, 0x39, false},
    {Qt::Key_Exclam, 0x1E, false}, {Qt::Key_At, 0x1F, false}, {Qt::Key_NumberSign, 0x20, false},
    {Qt::Key_Dollar, 0x21, false}, {Qt::Key_Percent, 0x22, false}, {Qt::Key_AsciiCircum, 0x23, false},
    {Qt::Key_Ampersand, 0x24, false}, {Qt::Key_Asterisk, 0x25, false}, {Qt::Key_ParenLeft, 0x26, false},
    {Qt::Key_ParenRight, 0x27, false},
    {Qt::Key_Print, 0x46, false}, {Qt::Key_ScrollLock, 0x47, false}, {Qt::Key_Pause, 0x48, false},
    {Qt::Key_Insert, 0x49, false}, {Qt::Key_Home, 0x4A, false}, {Qt::Key_PageUp, 0x4B, false},
    {Qt::Key_Delete, 0x4C, false}, {Qt::Key_End, 0x4D, false}, {Qt::Key_PageDown, 0x4E, false},
    {Qt::Key_Right, 0x4F, false}, {Qt::Key_Left, 0x50, false}, {Qt::Key_Down, 0x51, false},
    {Qt::Key_Up, 0x52, false}, {Qt::Key_NumLock, 0x53, false},
    {Qt::Key_Help, 0x75, false}, {Qt::Key_Menu, 0x76, false},
    {Qt::Key_Control, 0xE0, false}, {Qt::Key_Shift, 0xE1, false}, {Qt::Key_Alt, 0xE2, false},
    {Qt::Key_Meta, 0xE3, false}, {Qt::Key_AltGr, 0xE6, false},
    // The keypad.
    {Qt::Key_Slash, 0x54, true}, {Qt::Key_Asterisk, 0x55, true}, {Qt::Key_Minus, 0x56, true},
    {Qt::Key_Plus, 0x57, true}, {Qt::Key_Enter, 0x58, true}, {Qt::Key_Enter, 0x58, false},
    {Qt::Key_1, 0x59, true}, {Qt::Key_2, 0x5A, true}, {Qt::Key_3, 0x5B, true}, {Qt::Key_4, 0x5C, true},
    {Qt::Key_5, 0x5D, true}, {Qt::Key_6, 0x5E, true}, {Qt::Key_7, 0x5F, true}, {Qt::Key_8, 0x60, true},
    {Qt::Key_9, 0x61, true}, {Qt::Key_0, 0x62, true}, {Qt::Key_Period, 0x63, true}, {Qt::Key_Equal, 0x67, true},
    // The keypad's keys with Num Lock off.
    {Qt::Key_End, 0x59, true}, {Qt::Key_Down, 0x5A, true}, {Qt::Key_PageDown, 0x5B, true},
    {Qt::Key_Left, 0x5C, true}, {Qt::Key_Clear, 0x5D, true}, {Qt::Key_Right, 0x5E, true},
    {Qt::Key_Home, 0x5F, true}, {Qt::Key_Up, 0x60, true}, {Qt::Key_PageUp, 0x61, true},
    {Qt::Key_Insert, 0x62, true}, {Qt::Key_Delete, 0x63, true},
});

// The usages of the keys that run in order: letters, digits, function keys.
struct KeyRange
{
    int firstKey;
    int lastKey;
    std::uint32_t firstUsage;
};

const auto kKeyRanges = std::to_array<KeyRange>({
    {Qt::Key_A, Qt::Key_Z, 0x04},
    {Qt::Key_1, Qt::Key_9, 0x1E},
    {Qt::Key_0, Qt::Key_0, 0x27},
    {Qt::Key_F1, Qt::Key_F12, 0x3A},
    {Qt::Key_F13, Qt::Key_F24, 0x68},
});

// The Qt key to name a usage by: the first key of the table that gives it.
int qtKeyOfUsage(std::uint32_t usage, bool *keypad)
{
    for (const KeyRange &range : kKeyRanges) {
        if (usage >= range.firstUsage && usage <= range.firstUsage + std::uint32_t(range.lastKey - range.firstKey)) {
            *keypad = false;
            return range.firstKey + int(usage - range.firstUsage);
        }
    }
    for (const KeyUsage &row : kKeyUsages) {
        if (row.usage == usage) {
            *keypad = row.keypad;
            return row.key;
        }
    }
    return 0;
}

} // namespace

QRXKeyCaptureField::QRXKeyCaptureField(QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setAlignment(Qt::AlignCenter);
    setPlaceholderText(MGLocalized("Press a key"));
    QAction *clear = addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    clear->setToolTip(MGLocalized("No key"));
    connect(clear, &QAction::triggered, this, [this] { recordKeyUsage(noKeyUsage); });
}

std::uint32_t QRXKeyCaptureField::keyUsageForQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (keypad) {
        for (const KeyUsage &row : kKeyUsages) {
            if (row.keypad && row.key == key)
                return row.usage;
        }
    }
    for (const KeyRange &range : kKeyRanges) {
        if (key >= range.firstKey && key <= range.lastKey)
            return range.firstUsage + std::uint32_t(key - range.firstKey);
    }
    for (const KeyUsage &row : kKeyUsages) {
        if (!row.keypad && row.key == key)
            return row.usage;
    }
    return noKeyUsage;
}

QString QRXKeyCaptureField::nameOfKeyUsage(std::uint32_t keyUsage)
{
    if (keyUsage == noKeyUsage)
        return QString();
    bool keypad = false;
    const int key = qtKeyOfUsage(keyUsage, &keypad);
    if (key == 0)
        return MGLocalized("Key %1").arg(keyUsage);
    const QString name = QKeySequence(key).toString(QKeySequence::NativeText);
    return keypad ? MGLocalized("Keypad %1").arg(name) : name;
}

void QRXKeyCaptureField::setKeyUsage(std::uint32_t keyUsage)
{
    m_keyUsage = keyUsage;
    setText(nameOfKeyUsage(keyUsage));
}

void QRXKeyCaptureField::recordKeyUsage(std::uint32_t keyUsage)
{
    setKeyUsage(keyUsage);
    if (m_delegate)
        m_delegate->keyCaptureField(this, keyUsage);
}

bool QRXKeyCaptureField::event(QEvent *event)
{
    // Tab and Backtab are keys to record too, not a move to the next field.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void QRXKeyCaptureField::keyPressEvent(QKeyEvent *event)
{
    const std::uint32_t usage = keyUsageForQtKey(event->key(), event->modifiers());
    event->accept();
    if (usage != noKeyUsage && !event->isAutoRepeat())
        recordKeyUsage(usage);
}
