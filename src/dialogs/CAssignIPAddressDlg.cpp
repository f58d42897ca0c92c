/*
 * Keeps no rules of its own: each edit goes to AssignIPDialogModel, and the widgets are then
 * redrawn from the model's answers. Redrawing is a chain. ShowState enables or disables the four
 * address fields and calls ShowPreview. ShowPreview refills the preview table and summary and
 * calls ShowProblems, which shows or hides the three problem labels. accept first copies what is
 * on screen into the model and then asks OnOK. The dialog closes only when OnOK returns true.
 */
#include "dialogs/CAssignIPAddressDlg.h"

#include <optional>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "commands/AssignIPDialogModel.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/IPv4AddressEdit.h"

namespace orvane {

namespace {

// Plain text, so characters such as '<' in device text show as typed and are not read as markup.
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
    // Example: a field showing "192.168..5" yields {192,168,0,5}.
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

// A blank field is "" (the devices keep their own value); a part-filled one keeps its
// blanks ("255.255..") so the rules can say it is no address.
std::string TextOf(const IPv4AddressEdit& field)
{
    // Example: "255.255.." reaches the model as that text, so its rules can refuse it rather than
    // read it as 255.255.0.0.
    return field.IsBlank() ? std::string() : field.Text().toStdString();
}

QString Change(const std::string& before, const std::string& after, bool changes)
{
    QString old = before.empty() ? QStringLiteral("?") : QString::fromStdString(before);
    if (!changes || after.empty() || after == before)
        return old;
    return old + QStringLiteral(" \u2192 ") + QString::fromStdString(after);
}

}  // namespace

CAssignIPAddressDlg::CAssignIPAddressDlg(AssignIPDialogModel& model, ICommandPrompts& prompts, QWidget* parent)
    : QDialog(parent), model_(model), prompts_(prompts),
      dhcp_(new QCheckBox(QStringLiteral("Obtain IP address via DHCP"), this)), start_(new IPv4AddressEdit(this)),
      end_(new IPv4AddressEdit(this)), netmask_(new IPv4AddressEdit(this)),
      gateway_(new IPv4AddressEdit(this)), problems_{new QLabel(this), new QLabel(this), new QLabel(this)},
      preview_(new QTableWidget(this)), summary_(new QLabel(this))
{
    setObjectName(QStringLiteral("CAssignIPAddressDlg"));
    setWindowTitle(QString::fromLatin1(kAssignIPDialogTitle));
    // Object names carry the header's ids, so the controls can be looked up by number.
    dhcp_->setObjectName(QString::number(kDhcpId));
    start_->setObjectName(QString::number(kStartId));
    end_->setObjectName(QString::number(kEndId));
    netmask_->setObjectName(QStringLiteral("netmask"));
    gateway_->setObjectName(QStringLiteral("gateway"));
    // ShowProblems casts the index to AddressField, so this order (address, netmask, gateway) must
    // follow that enum's order.
    const char* problemNames[] = {"addressProblem", "netmaskProblem", "gatewayProblem"};
    for (int i = 0; i < 3; ++i) {
        problems_[i]->setObjectName(QString::fromLatin1(problemNames[i]));
        problems_[i]->setTextFormat(Qt::PlainText);
        problems_[i]->setWordWrap(true);
        problems_[i]->setStyleSheet(QStringLiteral("color: #c00000"));
        // Hidden until ShowProblems gets a non-empty problem for the field.
        problems_[i]->setVisible(false);
    }

    const AssignIPDialogInput& input = model_.Input();
    auto* info = new QGroupBox(QStringLiteral("Camera Information"), this);
    auto* infoForm = new QFormLayout(info);
    infoForm->addRow(QStringLiteral("Model :"), InfoText(info, kModelId, input.modelText));
    infoForm->addRow(QStringLiteral("Name :"), InfoText(info, kNameId, input.nameText));
    infoForm->addRow(QStringLiteral("MAC Address :"), InfoText(info, kMacId, input.macText));
    infoForm->addRow(QStringLiteral("IP Address :"), InfoText(info, kIpId, input.ipText));

    auto* range = new QGroupBox(QStringLiteral("Assign new IP address"), this);
    auto* rangeColumn = new QVBoxLayout(range);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(start_);
    rangeRow->addWidget(new QLabel(QStringLiteral("~"), range));
    rangeRow->addWidget(end_);
    rangeRow->addStretch(1);
    rangeColumn->addLayout(rangeRow);
    rangeColumn->addWidget(problems_[0]);
    auto* networkForm = new QFormLayout;
    networkForm->addRow(QStringLiteral("Subnet mask :"), netmask_);
    // A row with an empty label puts each problem text right under the field it is about.
    networkForm->addRow(QString(), problems_[1]);
    networkForm->addRow(QStringLiteral("Gateway :"), gateway_);
    networkForm->addRow(QString(), problems_[2]);
    rangeColumn->addLayout(networkForm);

    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setColumnCount(4);
    preview_->setHorizontalHeaderLabels({QStringLiteral("Device"), QStringLiteral("Address"),
                                         QStringLiteral("Subnet mask"), QStringLiteral("Gateway")});
    preview_->horizontalHeader()->setStretchLastSection(true);
    preview_->verticalHeader()->setVisible(false);
    // The preview is read-only and takes no focus; it only mirrors Preview().
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setSelectionMode(QAbstractItemView::NoSelection);
    preview_->setFocusPolicy(Qt::NoFocus);
    summary_->setObjectName(QStringLiteral("previewSummary"));
    summary_->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(dhcp_, 0, Qt::AlignLeft);
    layout->addWidget(range);
    layout->addWidget(summary_);
    layout->addWidget(preview_, 1);
    layout->addWidget(MakeOkCancelButtons(this));
    setMinimumWidth(560);

    // The fields are filled before any signal is connected, so this start-up fill sends nothing
    // back to the model.
    SetOctets(*start_, model_.StartField());
    SetOctets(*end_, model_.EndField());
    netmask_->SetText(QString::fromStdString(model_.NetmaskText()));
    gateway_->SetText(QString::fromStdString(model_.GatewayText()));
    // The check box is likewise set before toggled is connected, so SetDhcp is not called here.
    dhcp_->setChecked(model_.Dhcp() != 0);
    // Switching to DHCP needs the device's web interface and its login.
    dhcp_->setEnabled(model_.DhcpCheckBoxEnabled());
    // One full refresh: field enablement, preview, summary and problem labels.
    ShowState();

    connect(dhcp_, &QCheckBox::toggled, this, [this](bool ticked) {
        // A DHCP toggle changes which fields are enabled, so it goes through ShowState and not
        // only ShowPreview.
        model_.SetDhcp(ticked);
        ShowState();
    });
    connect(start_, &IPv4AddressEdit::OctetChanged, this, [this](int index, int value) {
        model_.SetStartOctet(index, value);
        // The second field follows the first's network part and keeps its own last number.
        SetOctets(*end_, model_.EndField());
        ShowPreview();
    });
    connect(end_, &IPv4AddressEdit::OctetChanged, this, [this](int index, int value) {
        model_.SetEndOctet(index, value);
        ShowPreview();
    });
    connect(netmask_, &IPv4AddressEdit::OctetChanged, this, [this](int, int) {
        // Netmask and gateway reach the model as text, never as octets. Any octet edit resends the
        // whole field.
        model_.SetNetmaskText(TextOf(*netmask_));
        ShowPreview();
    });
    connect(gateway_, &IPv4AddressEdit::OctetChanged, this, [this](int, int) {
        model_.SetGatewayText(TextOf(*gateway_));
        ShowPreview();
    });
}

QLabel* CAssignIPAddressDlg::ProblemLabel(int field) const
{
    // Outside 0..2 the result is nullptr, so callers must check it.
    return field >= 0 && field < 3 ? problems_[field] : nullptr;
}

void CAssignIPAddressDlg::ShowState()
{
    const bool fields = model_.AddressFieldsEnabled();
    start_->setEnabled(fields);
    end_->setEnabled(fields);
    netmask_->setEnabled(fields);
    gateway_->setEnabled(fields);
    ShowPreview();
}

void CAssignIPAddressDlg::ShowPreview()
{
    // The rows are rebuilt from the model on every call; the table keeps no state of its own.
    const std::vector<AssignIPPreviewRow> rows = model_.Preview();
    summary_->setText(QString::fromStdString(model_.PreviewSummary()));
    preview_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const AssignIPPreviewRow& row = rows[static_cast<std::size_t>(r)];
        // One flag drives all three change cells. A device with no new address shows its old
        // netmask and gateway even when new ones are set.
        const bool moves = !row.newAddress.empty();
        QString address = Change(row.oldAddress, row.newAddress, moves);
        // DHCP takes precedence over a skip reason; a skip reason is only added when the row is
        // not DHCP.
        if (row.dhcp)
            address += QStringLiteral(" \u2192 DHCP");
        else if (!row.skipReason.empty())
            address += QStringLiteral(" (left alone: %1)").arg(QString::fromStdString(row.skipReason));
        const QString cells[] = {QString::fromStdString(row.device), address,
                                 Change(row.oldNetmask, row.newNetmask, moves),
                                 Change(row.oldGateway, row.newGateway, moves)};
        for (int c = 0; c < 4; ++c)
            preview_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    preview_->resizeColumnsToContents();
    // Problems are refreshed on every preview, so a message disappears once the model stops
    // reporting it.
    ShowProblems();
}

void CAssignIPAddressDlg::ShowProblems()
{
    for (int i = 0; i < 3; ++i) {
        const std::string& problem = model_.FieldProblem(static_cast<AddressField>(i));
        problems_[i]->setText(QString::fromStdString(problem));
        problems_[i]->setVisible(!problem.empty());
    }
}

void CAssignIPAddressDlg::accept()
{
    // What is on screen is what counts, whatever order the edits came in.
    model_.SetStartField(OctetsOf(*start_));
    model_.SetEndField(OctetsOf(*end_));
    model_.SetNetmaskText(TextOf(*netmask_));
    model_.SetGatewayText(TextOf(*gateway_));
    // The prompts object is passed so OnOK can show its own messages.
    const bool accepted = model_.OnOK(prompts_);
    // Runs whether or not OK was accepted, so a refusal's reasons appear under the fields that
    // caused it.
    ShowProblems();
    if (accepted)
        QDialog::accept();
}

}  // namespace orvane
