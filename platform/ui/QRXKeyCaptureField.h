#pragma once

#include <QLineEdit>

#include <cstdint>

class QRXKeyCaptureField;

// Told of the key a capture field recorded.
class QRXKeyCaptureFieldDelegate
{
public:
    virtual ~QRXKeyCaptureFieldDelegate() = default;
    virtual void keyCaptureField(QRXKeyCaptureField *field, std::uint32_t didChangedKeyUsageKeycode) = 0;
};

// A field that records one key: the next key pressed while it has the focus
// becomes its key, kept as the key's HID usage on the keyboard page (the
// number the keyboard itself reports), and is shown by its name. Its clear
// button sets it to no key.
class QRXKeyCaptureField : public QLineEdit
{
    Q_OBJECT

public:
    // No key: all bits set.
    static constexpr std::uint32_t noKeyUsage = 0xFFFFFFFFu;

    explicit QRXKeyCaptureField(QWidget *parent = nullptr);

    QRXKeyCaptureFieldDelegate *delegate() const { return m_delegate; }
    void setDelegate(QRXKeyCaptureFieldDelegate *delegate) { m_delegate = delegate; }

    std::uint32_t keyUsage() const { return m_keyUsage; }
    // Shows the key without telling the delegate.
    void setKeyUsage(std::uint32_t keyUsage);

    // The HID usage of a Qt key as typed (the keypad's keys carry the keypad
    // modifier); noKeyUsage for a key no keyboard usage stands for.
    static std::uint32_t keyUsageForQtKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The key's name; empty for no key, the number for a usage of no known key.
    static QString nameOfKeyUsage(std::uint32_t keyUsage);

    // Records the key as the user's choice and tells the delegate.
    void recordKeyUsage(std::uint32_t keyUsage);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRXKeyCaptureFieldDelegate *m_delegate = nullptr;
    std::uint32_t m_keyUsage = noKeyUsage;
};
