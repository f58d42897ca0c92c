/*
 * Builds the IP filter tool row and keeps the last range that passed Apply as two texts. Checking
 * the box enables the fields and runs Apply, while unchecking disables them and tells the frame at
 * once. Apply keeps a range only when both fields are complete and the end is not below the start;
 * otherwise it rewrites both fields with the kept texts. Edits to the start field rewrite the end
 * field, and Restore replays a check-box click after setting the texts.
 */
#include "ui/CToolIPFilterWnd.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/IPv4AddressEdit.h"
#include "views/FrameMessages.h"

namespace orvane {

CToolIPFilterWnd::CToolIPFilterWnd(QWidget* parent)
    : ToolWindow(parent), enable_(new QCheckBox(this)), from_(new IPv4AddressEdit(this)),
      to_(new IPv4AddressEdit(this)), apply_(new QPushButton(QStringLiteral("Apply"), this))
{
    setObjectName(QStringLiteral("CToolIPFilterWnd"));
    // Each object name is its control id as a number, so a control can be found by its id.
    enable_->setObjectName(QString::number(kEnableId));
    from_->setObjectName(QString::number(kFromId));
    to_->setObjectName(QString::number(kToId));
    apply_->setObjectName(QString::number(kApplyId));
    apply_->setDefault(true);
    apply_->setAutoDefault(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    layout->addWidget(enable_);
    layout->addWidget(new QLabel(QStringLiteral("IP Filter: "), this));
    layout->addWidget(from_);
    layout->addWidget(new QLabel(QStringLiteral("~"), this));
    layout->addWidget(to_);
    layout->addWidget(apply_);

    connect(enable_, &QCheckBox::clicked, this, [this] { OnEnableClicked(); });
    connect(apply_, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(from_, &IPv4AddressEdit::OctetChanged, this, &CToolIPFilterWnd::OnFromOctetChanged);
    // Return in an address field applies, as the default button of a dialog would.
    for (IPv4AddressEdit* field : {from_, to_}) {
        for (int i = 0; i < IPv4AddressEdit::kOctets; ++i) {
            connect(field->OctetEdit(i), &QLineEdit::returnPressed, this, [this] { OnApply(); });
        }
    }
    WatchEscape(from_);
    WatchEscape(to_);
    WatchEscape(enable_);
    WatchEscape(apply_);
    // The row starts disabled, matching the unchecked box and enabled_ being false.
    SetFieldsEnabled(false);
}

void CToolIPFilterWnd::SetFieldsEnabled(bool enabled)
{
    from_->setEnabled(enabled);
    to_->setEnabled(enabled);
    apply_->setEnabled(enabled);
}

void CToolIPFilterWnd::Notify()
{
    if (frame_ != nullptr)
        frame_->OnIPFilterChanged();
}

void CToolIPFilterWnd::OnEnableClicked()
{
    if (enable_->isChecked()) {
        SetFieldsEnabled(true);
        // enabled_ is set before OnApply so that a frame told from there already reads the filter
        // as on.
        enabled_ = true;
        // If the current fields do not form a valid range, OnApply only reverts them and the frame
        // is not told of the switch.
        OnApply();
    } else {
        SetFieldsEnabled(false);
        enabled_ = false;
        Notify();
    }
}

void CToolIPFilterWnd::OnApply()
{
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    const int fromFilled = from_->GetAddress(from);
    const int toFilled = to_->GetAddress(to);
    // GetAddress returns how many octets are filled. For example, a start with three of four
    // octets gives 3, so the range is refused.
    if (fromFilled == IPv4AddressEdit::kOctets && toFilled == IPv4AddressEdit::kOctets && to >= from) {
        fromText_ = from_->Text().toStdString();
        toText_ = to_->Text().toStdString();
        Notify();
        return;
    }
    // Before the first successful Apply the kept texts are empty, so a refused range clears both
    // fields.
    from_->SetText(QString::fromStdString(fromText_));
    to_->SetText(QString::fromStdString(toText_));
}

void CToolIPFilterWnd::Restore(bool enabled, const std::string& from, const std::string& to)
{
    // The start first: typing it moves the end, which is then set as kept.
    from_->SetText(QString::fromStdString(from));
    to_->SetText(QString::fromStdString(to));
    if (!enabled)
        return;
    enable_->setChecked(true);
    // This reuses the click path, so Restore enables the fields, sets enabled_ and tells the frame
    // exactly as a user's click would.
    OnEnableClicked();
}

void CToolIPFilterWnd::OnFromOctetChanged(int index, int value)
{
    // A cleared octet arrives as -1 and leaves the end field untouched.
    if (value < 0 || value > 255 || index < 0 || index >= IPv4AddressEdit::kOctets)
        return;
    // The end of the range follows the start: the same network, up to its last host.
    for (int i = 0; i < IPv4AddressEdit::kOctets; ++i)
        to_->SetOctet(i, to_->Octet(i).value_or(0));
    // For example, typing 10 into octet 0 of the start sets the end's octet 0 to 10, while a
    // change to octet 3 sets the end's octet 3 to 255.
    to_->SetOctet(index, index < 3 ? value : 255);
}

}  // namespace orvane
