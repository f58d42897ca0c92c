#include "dialogs/CAssignIPAddressDlg.h"

#include <optional>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commands/AssignIPDialogModel.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/IPv4AddressEdit.h"

namespace orvane {

namespace {

QLabel* InfoText(QWidget* parent, int id, const std::string& text)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(QString::number(id));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A blank number reads as 0, as the rules want it.
AssignIPDialogModel::Octets OctetsOf(const IPv4AddressEdit& field)
{
    AssignIPDialogModel::Octets octets{};
    for (int i = 0; i < IPv4AddressEdit::kOctets; ++i)
        octets[static_cast<std::size_t>(i)] = field.Octet(i).value_or(0);
    return octets;
}

void SetOctets(IPv4AddressEdit& field, const AssignIPDialogModel::Octets& octets)
{
    for (int i = 0; i < IPv4AddressEdit::kOctets; ++i)
        field.SetOctet(i, octets[static_cast<std::size_t>(i)]);
}

}  // namespace

CAssignIPAddressDlg::CAssignIPAddressDlg(AssignIPDialogModel& model, ICommandPrompts& prompts, QWidget* parent)
    : QDialog(parent), model_(model), prompts_(prompts),
      dhcp_(new QCheckBox(QStringLiteral("Obtain IP address via DHCP"), this)), start_(new IPv4AddressEdit(this)),
      end_(new IPv4AddressEdit(this))
{
    setObjectName(QStringLiteral("CAssignIPAddressDlg"));
    setWindowTitle(QString::fromLatin1(kAssignIPDialogTitle));
    dhcp_->setObjectName(QString::number(kDhcpId));
    start_->setObjectName(QString::number(kStartId));
    end_->setObjectName(QString::number(kEndId));

    const AssignIPDialogInput& input = model_.Input();
    auto* info = new QGroupBox(QStringLiteral("Camera Information"), this);
    auto* infoForm = new QFormLayout(info);
    infoForm->addRow(QStringLiteral("Model :"), InfoText(info, kModelId, input.modelText));
    infoForm->addRow(QStringLiteral("Name :"), InfoText(info, kNameId, input.nameText));
    infoForm->addRow(QStringLiteral("MAC Address :"), InfoText(info, kMacId, input.macText));
    infoForm->addRow(QStringLiteral("IP Address :"), InfoText(info, kIpId, input.ipText));

    auto* range = new QGroupBox(QStringLiteral("Assign new IP address"), this);
    auto* rangeRow = new QHBoxLayout(range);
    rangeRow->addWidget(start_);
    rangeRow->addWidget(new QLabel(QStringLiteral("~"), range));
    rangeRow->addWidget(end_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(dhcp_);
    layout->addWidget(range);
    layout->addWidget(MakeOkCancelButtons(this));

    SetOctets(*start_, model_.StartField());
    SetOctets(*end_, model_.EndField());
    dhcp_->setChecked(model_.Dhcp() != 0);
    // Switching to DHCP needs the device's web interface and its login.
    dhcp_->setEnabled(model_.DhcpCheckBoxEnabled());
    ShowState();

    connect(dhcp_, &QCheckBox::toggled, this, [this](bool ticked) {
        model_.SetDhcp(ticked);
        ShowState();
    });
    connect(start_, &IPv4AddressEdit::OctetChanged, this, [this](int index, int value) {
        model_.SetStartOctet(index, value);
        // The second field follows the first's network part and keeps its own last number.
        SetOctets(*end_, model_.EndField());
    });
    connect(end_, &IPv4AddressEdit::OctetChanged, this,
            [this](int index, int value) { model_.SetEndOctet(index, value); });
}

void CAssignIPAddressDlg::ShowState()
{
    const bool fields = model_.AddressFieldsEnabled();
    start_->setEnabled(fields);
    end_->setEnabled(fields);
}

void CAssignIPAddressDlg::accept()
{
    // What is on screen is what counts, whatever order the edits came in.
    model_.SetStartField(OctetsOf(*start_));
    model_.SetEndField(OctetsOf(*end_));
    if (model_.OnOK(prompts_))
        QDialog::accept();
}

}  // namespace orvane
