/*
 * Shows an IPv4 address as four digit-only line edits. OnEdited caps a value at 255, reports it
 * through OctetChanged and moves focus on after three digits. The event filter makes '.' jump to
 * the next octet and Backspace in an empty octet return to the previous one. Value and SetValue
 * convert between the edits and an Octets array.
 */
#include "dialogs/IPAddressField.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace orvane {

IPAddressField::IPAddressField(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);
    // One validator serves all four edits and accepts zero to three digits, so values up to 999
    // can reach OnEdited.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    for (int i = 0; i < 4; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("octet%1").arg(i));
        edit->setValidator(digits);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaxLength(3);
        // Each edit is wide enough for four zero-width digits plus 4 pixels.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 4);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this, i] { OnEdited(i); });
        edits_[static_cast<std::size_t>(i)] = edit;
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        layout->addWidget(edit);
    }
    layout->addStretch(1);
    // Focus given to the field goes to the first octet.
    setFocusProxy(edits_[0]);
}

IPAddressField::Octets IPAddressField::Value() const
{
    // An empty octet reads as 0, because toInt gives 0 for empty text.
    Octets octets{};
    for (std::size_t i = 0; i < 4; ++i)
        octets[i] = edits_[i]->text().toInt();
    return octets;
}

void IPAddressField::SetValue(const Octets& octets)
{
    for (std::size_t i = 0; i < 4; ++i)
        edits_[i]->setText(QString::number(std::clamp(octets[i], 0, 255)));
}

QString IPAddressField::Text() const
{
    const Octets octets = Value();
    return QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
}

int IPAddressField::IndexOf(QObject* object) const
{
    for (int i = 0; i < 4; ++i)
        if (edits_[static_cast<std::size_t>(i)] == object)
            return i;
    return -1;
}

void IPAddressField::OnEdited(int index)
{
    QLineEdit* edit = edits_[static_cast<std::size_t>(index)];
    // Typing "300" writes back "255", and OctetChanged gets 255. textEdited fires only on user
    // edits, so this setText does not re-enter OnEdited.
    int value = edit->text().toInt();
    if (value > 255) {
        value = 255;
        edit->setText(QStringLiteral("255"));
    }
    emit OctetChanged(index, value);
    // Three digits move focus to the next octet with its text selected; the last octet has no next
    // one.
    if (edit->text().size() == 3 && index < 3) {
        QLineEdit* next = edits_[static_cast<std::size_t>(index + 1)];
        next->setFocus();
        next->selectAll();
    }
}

bool IPAddressField::eventFilter(QObject* watched, QEvent* event)
{
    const int index = IndexOf(watched);
    if (index >= 0 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QLineEdit* edit = edits_[static_cast<std::size_t>(index)];
        // A period is always consumed, so it never reaches the edit. It moves on only when the
        // current octet holds text.
        if (key->key() == Qt::Key_Period && index < 3) {
            if (!edit->text().isEmpty()) {
                QLineEdit* next = edits_[static_cast<std::size_t>(index + 1)];
                next->setFocus();
                next->selectAll();
            }
            return true;
        }
        // Backspace in an empty octet moves to the end of the previous one without deleting
        // anything there.
        if (key->key() == Qt::Key_Backspace && edit->text().isEmpty() && index > 0) {
            QLineEdit* previous = edits_[static_cast<std::size_t>(index - 1)];
            previous->setFocus();
            previous->end(false);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace orvane
