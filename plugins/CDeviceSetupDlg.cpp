#include "CDeviceSetupDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QLineEdit* Field(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

}  // namespace

CDeviceSetupDlg::CDeviceSetupDlg(std::unique_ptr<IDeviceSetupBackend> backend, const QString& title,
                                 const std::vector<std::pair<std::string, std::string>>& knownFacts, QWidget* parent)
    : QDialog(parent), m_backend(std::move(backend))
{
    setWindowTitle(title);
    setObjectName("deviceSetupDialog");
    auto* layout = new QVBoxLayout(this);

    auto* identityBox = new QGroupBox(tr("Device"), this);
    m_identity = new QFormLayout(identityBox);
    for (const auto& [name, value] : knownFacts)
        m_identity->addRow(Q(name) + ":", new QLabel(Q(value), identityBox));
    layout->addWidget(identityBox);

    auto* settingsBox = new QGroupBox(tr("Settings"), this);
    auto* settings = new QFormLayout(settingsBox);
    m_hostName = Field(settingsBox, "hostName");
    settings->addRow(tr("Host name:"), m_hostName);
    m_cameraName = Field(settingsBox, "cameraName");
    if (m_backend->HasCameraName())
        settings->addRow(tr("Camera name:"), m_cameraName);
    else
        m_cameraName->hide();
    m_dhcp = new QCheckBox(tr("Obtain the address from DHCP"), settingsBox);
    m_dhcp->setObjectName("dhcp");
    settings->addRow(QString(), m_dhcp);
    m_address = Field(settingsBox, "address");
    settings->addRow(tr("Address:"), m_address);
    m_netmask = Field(settingsBox, "netmask");
    settings->addRow(tr("Subnet mask:"), m_netmask);
    m_gateway = Field(settingsBox, "gateway");
    if (m_backend->HasGateway())
        settings->addRow(tr("Gateway:"), m_gateway);
    else
        m_gateway->hide();
    layout->addWidget(settingsBox);
    connect(m_dhcp, &QCheckBox::toggled, this, [this](bool dhcp) {
        m_address->setEnabled(!dhcp && m_dhcp->isEnabled());
        m_netmask->setEnabled(!dhcp && m_dhcp->isEnabled());
        m_gateway->setEnabled(!dhcp && m_dhcp->isEnabled());
    });

    m_state = new QLabel(this);
    m_state->setObjectName("stateLabel");
    m_state->setWordWrap(true);
    layout->addWidget(m_state);

    auto* buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(tr("&Apply"), QDialogButtonBox::ApplyRole);
    m_apply->setObjectName("applyButton");
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName("closeButton");
    connect(m_apply, &QPushButton::clicked, this, &CDeviceSetupDlg::Apply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    SetEditable(false);
    SetState("reading", tr("Reading the device's settings..."));
    Run([this] {
        DeviceSetupValues values;
        std::string error;
        const bool ok = m_backend->Read(values, error);
        QMetaObject::invokeMethod(
            this, [this, ok, values, error = Q(error)] { OnRead(ok, values, error); }, Qt::QueuedConnection);
    });
}

CDeviceSetupDlg::~CDeviceSetupDlg()
{
    m_backend->Abort();
    if (m_worker.joinable())
        m_worker.join();
}

void CDeviceSetupDlg::Run(std::function<void()> work)
{
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::thread(std::move(work));
}

void CDeviceSetupDlg::SetState(const char* state, const QString& text, bool error)
{
    setProperty("state", QString::fromLatin1(state));
    m_state->setStyleSheet(error ? "color: #c00000" : QString());
    m_state->setText(text);
}

void CDeviceSetupDlg::SetEditable(bool editable)
{
    m_hostName->setEnabled(editable);
    m_cameraName->setEnabled(editable);
    m_dhcp->setEnabled(editable);
    const bool fixed = editable && !m_dhcp->isChecked();
    m_address->setEnabled(fixed);
    m_netmask->setEnabled(fixed);
    m_gateway->setEnabled(fixed);
    m_apply->setEnabled(editable);
}

void CDeviceSetupDlg::OnRead(bool ok, const DeviceSetupValues& values, const QString& error)
{
    if (!ok) {
        SetState("failed", error, true);
        return;
    }
    m_values = values;
    for (const auto& [name, value] : values.identity)
        if (!value.empty())
            m_identity->addRow(Q(name) + ":", new QLabel(Q(value), this));
    m_hostName->setText(Q(values.hostName));
    m_cameraName->setText(Q(values.cameraName));
    m_dhcp->setChecked(values.dhcp);
    m_address->setText(Q(values.address));
    m_netmask->setText(Q(values.netmask));
    m_gateway->setText(Q(values.gateway));
    SetEditable(true);
    SetState("ready", tr("Change the settings and press Apply."));
}

DeviceSetupValues CDeviceSetupDlg::FormValues() const
{
    DeviceSetupValues values = m_values;
    values.hostName = m_hostName->text().trimmed().toStdString();
    values.cameraName = m_cameraName->text().toStdString();
    values.dhcp = m_dhcp->isChecked();
    values.address = m_address->text().trimmed().toStdString();
    values.netmask = m_netmask->text().trimmed().toStdString();
    values.gateway = m_gateway->text().trimmed().toStdString();
    return values;
}

void CDeviceSetupDlg::Apply()
{
    const DeviceSetupValues after = FormValues();
    if (const std::string problem = CheckSetupValues(after); !problem.empty()) {
        SetState("ready", Q(problem), true);
        return;
    }
    if (after == m_values) {
        SetState("ready", tr("Nothing was changed."));
        return;
    }
    SetEditable(false);
    SetState("saving", tr("Writing the settings to the device..."));
    Run([this, before = m_values, after] {
        std::string error;
        const bool ok = m_backend->Write(before, after, error);
        QMetaObject::invokeMethod(
            this, [this, ok, after, error = Q(error)] { OnWritten(ok, after, error); }, Qt::QueuedConnection);
    });
}

void CDeviceSetupDlg::OnWritten(bool ok, const DeviceSetupValues& values, const QString& error)
{
    SetEditable(true);
    if (!ok) {
        SetState("failed", error, true);
        return;
    }
    m_values = values;
    m_saved = true;
    SetState("saved", tr("Saved."));
}

}  // namespace orvane
