#pragma once

// An IPv4 address field of four numbers, 0 to 255 each, in the manner of the
// classic address control: three digits or a dot move on to the next number,
// Backspace in an empty number moves back, and a value above 255 becomes 255.
//
// Threads: user-interface thread only.

#include <array>

#include <QFrame>
#include <QString>

class QLineEdit;

namespace orvane {

class IPAddressField final : public QFrame {
    Q_OBJECT
public:
    using Octets = std::array<int, 4>;

    explicit IPAddressField(QWidget* parent = nullptr);

    // The four numbers; a blank one reads as 0.
    Octets Value() const;
    // Fills all four numbers without telling anyone.
    void SetValue(const Octets& octets);
    QString Text() const;

    QLineEdit* OctetEdit(int index) const { return edits_[static_cast<std::size_t>(index)]; }

signals:
    // The user changed number `index`; `value` is 0 once it was cleared.
    void OctetChanged(int index, int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnEdited(int index);
    int IndexOf(QObject* object) const;

    std::array<QLineEdit*, 4> edits_{};
};

}  // namespace orvane
