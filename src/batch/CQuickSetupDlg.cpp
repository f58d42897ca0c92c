#include "batch/CQuickSetupDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLineEdit* Field(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

}  // namespace

CQuickSetupDlg::CQuickSetupDlg(std::vector<SetupDeviceInfo> devices, int concurrency, QuickSetupOptions options,
                               QWidget* parent)
    : CBatchDlg(std::move(devices), tr("&Apply"), parent), m_concurrency(concurrency), m_options(options)
{
    setWindowTitle(tr("Quick Setup"));
    setObjectName("quickSetupDialog");

    m_passwordGroup = new QGroupBox(tr("New password"), this);
    m_passwordGroup->setObjectName("passwordGroup");
    m_passwordGroup->setCheckable(true);
    m_passwordGroup->setChecked(false);
    auto* passwordForm = new QFormLayout(m_passwordGroup);
    m_password = Field(m_passwordGroup, "newPassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm = Field(m_passwordGroup, "confirmPassword");
    m_confirm->setEchoMode(QLineEdit::Password);
    passwordForm->addRow(tr("Password:"), m_password);
    passwordForm->addRow(tr("Confirm:"), m_confirm);

    m_timeGroup = new QGroupBox(tr("Time"), this);
    m_timeGroup->setObjectName("timeGroup");
    m_timeGroup->setCheckable(true);
    m_timeGroup->setChecked(false);
    auto* timeForm = new QFormLayout(m_timeGroup);
    m_timeServer = Field(m_timeGroup, "timeServer");
    m_timeServer->setText("pool.ntp.org");
    m_timeZone = new QComboBox(m_timeGroup);
    m_timeZone->setObjectName("timeZone");
    m_timeZone->setEditable(true);
    for (const QByteArray& zone : QTimeZone::availableTimeZoneIds())
        m_timeZone->addItem(QString::fromLatin1(zone));
    m_timeZone->setCurrentText(QString::fromLatin1(QTimeZone::systemTimeZoneId()));
    timeForm->addRow(tr("Time server:"), m_timeServer);
    timeForm->addRow(tr("Time zone:"), m_timeZone);

    m_addressGroup = new QGroupBox(tr("Addressing"), this);
    auto* addressLayout = new QVBoxLayout(m_addressGroup);
    auto* choices = new QHBoxLayout();
    m_keep = new QRadioButton(tr("&Keep"), m_addressGroup);
    m_keep->setObjectName("addressingKeep");
    m_keep->setChecked(true);
    m_dhcp = new QRadioButton(tr("&DHCP"), m_addressGroup);
    m_dhcp->setObjectName("addressingDhcp");
    m_fixed = new QRadioButton(tr("&Fixed, one after another"), m_addressGroup);
    m_fixed->setObjectName("addressingFixed");
    choices->addWidget(m_keep);
    choices->addWidget(m_dhcp);
    choices->addWidget(m_fixed);
    choices->addStretch(1);
    addressLayout->addLayout(choices);
    auto* fixedForm = new QFormLayout();
    m_firstAddress = Field(m_addressGroup, "firstAddress");
    m_netmask = Field(m_addressGroup, "netmask");
    m_netmask->setText("255.255.255.0");
    m_gateway = Field(m_addressGroup, "gateway");
    fixedForm->addRow(tr("First address:"), m_firstAddress);
    fixedForm->addRow(tr("Subnet mask:"), m_netmask);
    fixedForm->addRow(tr("Gateway:"), m_gateway);
    addressLayout->addLayout(fixedForm);
    const auto fixedChosen = [this] {
        const bool fixed = m_fixed->isChecked();
        m_firstAddress->setEnabled(fixed);
        m_netmask->setEnabled(fixed);
        m_gateway->setEnabled(fixed);
    };
    connect(m_fixed, &QRadioButton::toggled, this, fixedChosen);
    fixedChosen();

    FormArea()->addWidget(m_passwordGroup);
    FormArea()->addWidget(m_timeGroup);
    FormArea()->addWidget(m_addressGroup);
    resize(760, 620);
}

QuickSetupSettings CQuickSetupDlg::FormSettings() const
{
    QuickSetupSettings settings;
    settings.changePassword = m_passwordGroup->isChecked();
    settings.newPassword = m_password->text().toStdString();
    settings.setTime = m_timeGroup->isChecked();
    settings.timeServer = m_timeServer->text().trimmed().toStdString();
    settings.timeZone = m_timeZone->currentText().trimmed().toStdString();
    settings.addressing = m_dhcp->isChecked()    ? QuickSetupSettings::Addressing::Dhcp
                          : m_fixed->isChecked() ? QuickSetupSettings::Addressing::Fixed
                                                 : QuickSetupSettings::Addressing::Keep;
    settings.firstAddress = m_firstAddress->text().trimmed().toStdString();
    settings.netmask = m_netmask->text().trimmed().toStdString();
    settings.gateway = m_gateway->text().trimmed().toStdString();
    return settings;
}

bool CQuickSetupDlg::PrepareRun(QString& problem)
{
    const QuickSetupSettings settings = FormSettings();
    if (settings.changePassword && m_password->text() != m_confirm->text()) {
        problem = tr("The two passwords differ.");
        return false;
    }
    const std::string check = CheckQuickSetup(settings, m_devices.size());
    if (!check.empty()) {
        problem = QString::fromStdString(check);
        return false;
    }
    m_running = settings;
    return true;
}

DeviceJob CQuickSetupDlg::MakeJob()
{
    // The job owns copies: the window may change its list while devices are worked on.
    return [devices = m_devices, settings = m_running, options = m_options](std::size_t index,
                                                                             DeviceJobContext& context) {
        return RunQuickSetup(devices[index], settings, index, options, context);
    };
}

void CQuickSetupDlg::SetFormEnabled(bool enabled)
{
    m_passwordGroup->setEnabled(enabled);
    m_timeGroup->setEnabled(enabled);
    m_addressGroup->setEnabled(enabled);
}

void CQuickSetupDlg::OnDeviceSucceeded(std::size_t index)
{
    // A later run must reach the device with its new login at its new address.
    if (index >= m_devices.size())
        return;
    m_devices[index] = AfterQuickSetup(m_devices[index], m_running, index);
    if (m_running.changePassword && m_options.loginChanged)
        m_options.loginChanged(m_devices[index]);
}

}  // namespace orvane
