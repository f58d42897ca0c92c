#pragma once

// An IPv4 address field of four octets, each 0 to 255 or blank, that behaves like
// the classic address control: typing three digits or a dot moves to the next
// octet (a dot typed right after three digits moved on is taken as part of that
// move, so "127.10.0.51" typed over any content gives exactly that address),
// Backspace in an empty octet and the arrow keys at an octet's edge move back and
// forth, a value above 255 becomes 255, and pasting dotted text fills the octets
// from the current one on. Entering the field from elsewhere (a click, Tab) selects the
// whole address (the window's first focus too): what is typed then replaces it, so
// "10.99.200.1" typed after a click on a field that showed 192.168.0.64 gives
// 10.99.200.1; a second click places the cursor.
// Tab leaves the field, as it leaves any other field. The one address field of the
// window: the toolbar's IP filter and every dialog use it.
//
// Threads: user-interface thread only.

#include <array>
#include <cstdint>
#include <optional>

#include <QFrame>
#include <QString>

class QLineEdit;

namespace orvane {

class IPv4AddressEdit final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kOctets = 4;

    explicit IPv4AddressEdit(QWidget* parent = nullptr);

    // The address with blank octets read as 0 (first octet most significant), and the
    // number of filled octets.
    int GetAddress(std::uint32_t& address) const;
    // All four octets filled.
    void SetAddress(std::uint32_t address);
    void ClearAddress();
    bool IsBlank() const;

    std::optional<int> Octet(int index) const;
    // Sets one octet (clamped to 0..255; none blanks it) without telling anyone.
    void SetOctet(int index, std::optional<int> value);

    // "a.b.c.d" when all four octets are filled, else the filled octets with blanks
    // left empty ("192.168..").
    QString Text() const;
    // Fills the field from dotted text; anything that is not four octets of 0 to 255
    // clears it. Tells no one.
    void SetText(const QString& text);

    // The line edit of one octet, for focus handling and tests.
    QLineEdit* OctetEdit(int index) const;

signals:
    // The user changed an octet: its index and new value, -1 once it was cleared.
    void OctetChanged(int index, int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnEdited(int index);
    void FocusOctet(int index, bool atEnd);
    // Dotted text pasted into octet `index`: true when it was taken (or refused whole).
    bool Paste(int index, const QString& text);
    int IndexOf(QObject* object) const;
    // The whole address selected: the next digit typed starts a new address.
    void SelectWholeAddress();
    // Clears every octet, telling OctetChanged, and puts the cursor in the first.
    void ClearForTyping();

    std::array<QLineEdit*, kOctets> edits_{};
    // The octet that three typed digits just moved the cursor to, or -1.
    int advancedTo_ = -1;
    // The whole address is selected (SelectWholeAddress) and no key was typed since.
    bool wholeSelected_ = false;
    // One of the numbers has the focus (kept by their focus events).
    bool focusInside_ = false;
    // A click came since the whole address was selected on entering the field.
    bool clickedSinceEntered_ = false;
};

}  // namespace orvane
