/*
 * Builds the quick setup window from three groups that go into the base class's form area: a new
 * password, a time server and zone, and addressing (keep, DHCP, or fixed addresses). The password
 * and time groups are checkable and start unchecked, so by default only the addressing choice,
 * which defaults to Keep, is sent. FormSettings reads the widgets into a QuickSetupSettings.
 * PrepareRun validates those settings and stores them in running_. MakeJob copies running_ into
 * the job, and OnDeviceSucceeded uses the same running_ to update a device's entry once it has
 * taken the settings.
 */
#include "batch/CQuickSetupDlg.h"

#include <utility>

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

// Helper that creates a line edit under the given parent and sets its object name.
QLineEdit* Field(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

}  // namespace

CQuickSetupDlg::CQuickSetupDlg(std::vector<SetupDeviceInfo> devices, int concurrency, QuickSetupOptions options,
                               QWidget* parent)
    : CBatchDlg(std::move(devices), tr("&Apply"), parent), concurrency_(concurrency), options_(std::move(options))
{
    setWindowTitle(tr("Quick Setup"));
    setObjectName("quickSetupDialog");

    passwordGroup_ = new QGroupBox(tr("New password"), this);
    passwordGroup_->setObjectName("passwordGroup");
    // An unchecked checkable group disables its fields, and FormSettings turns its checked state
    // into changePassword.
    passwordGroup_->setCheckable(true);
    passwordGroup_->setChecked(false);
    auto* passwordForm = new QFormLayout(passwordGroup_);
    password_ = Field(passwordGroup_, "newPassword");
    password_->setEchoMode(QLineEdit::Password);
    confirm_ = Field(passwordGroup_, "confirmPassword");
    confirm_->setEchoMode(QLineEdit::Password);
    passwordForm->addRow(tr("Password:"), password_);
    passwordForm->addRow(tr("Confirm:"), confirm_);

    timeGroup_ = new QGroupBox(tr("Time"), this);
    timeGroup_->setObjectName("timeGroup");
    timeGroup_->setCheckable(true);
    timeGroup_->setChecked(false);
    auto* timeForm = new QFormLayout(timeGroup_);
    timeServer_ = Field(timeGroup_, "timeServer");
    // Only the initial text; the user may replace it, and FormSettings trims the result.
    timeServer_->setText("pool.ntp.org");
    timeZone_ = new QComboBox(timeGroup_);
    timeZone_->setObjectName("timeZone");
    // Editable, so a zone missing from the list can be typed in; the system zone is preselected.
    timeZone_->setEditable(true);
    for (const QByteArray& zone : QTimeZone::availableTimeZoneIds())
        timeZone_->addItem(QString::fromLatin1(zone));
    timeZone_->setCurrentText(QString::fromLatin1(QTimeZone::systemTimeZoneId()));
    timeForm->addRow(tr("Time server:"), timeServer_);
    timeForm->addRow(tr("Time zone:"), timeZone_);

    addressGroup_ = new QGroupBox(tr("Addressing"), this);
    auto* addressLayout = new QVBoxLayout(addressGroup_);
    auto* choices = new QHBoxLayout();
    keep_ = new QRadioButton(tr("&Keep"), addressGroup_);
    keep_->setObjectName("addressingKeep");
    keep_->setChecked(true);
    dhcp_ = new QRadioButton(tr("&DHCP"), addressGroup_);
    dhcp_->setObjectName("addressingDhcp");
    fixed_ = new QRadioButton(tr("&Fixed, one after another"), addressGroup_);
    fixed_->setObjectName("addressingFixed");
    choices->addWidget(keep_);
    choices->addWidget(dhcp_);
    choices->addWidget(fixed_);
    choices->addStretch(1);
    addressLayout->addLayout(choices);
    auto* fixedForm = new QFormLayout();
    firstAddress_ = Field(addressGroup_, "firstAddress");
    netmask_ = Field(addressGroup_, "netmask");
    netmask_->setText("255.255.255.0");
    gateway_ = Field(addressGroup_, "gateway");
    fixedForm->addRow(tr("First address:"), firstAddress_);
    fixedForm->addRow(tr("Subnet mask:"), netmask_);
    fixedForm->addRow(tr("Gateway:"), gateway_);
    addressLayout->addLayout(fixedForm);
    // Enables the three fixed-address fields only while Fixed is chosen.
    const auto fixedChosen = [this] {
        const bool fixed = fixed_->isChecked();
        firstAddress_->setEnabled(fixed);
        netmask_->setEnabled(fixed);
        gateway_->setEnabled(fixed);
    };
    connect(fixed_, &QRadioButton::toggled, this, fixedChosen);
    // Called once here because the initial Keep selection never toggles fixed_, so the fields
    // would otherwise start enabled.
    fixedChosen();

    FormArea()->addWidget(passwordGroup_);
    FormArea()->addWidget(timeGroup_);
    FormArea()->addWidget(addressGroup_);
    resize(760, 620);
}

QuickSetupSettings CQuickSetupDlg::FormSettings() const
{
    QuickSetupSettings settings;
    settings.changePassword = passwordGroup_->isChecked();
    // Unlike the other fields, the password is not trimmed, so leading or trailing spaces are part
    // of it.
    settings.newPassword = password_->text().toStdString();
    settings.setTime = timeGroup_->isChecked();
    settings.timeServer = timeServer_->text().trimmed().toStdString();
    settings.timeZone = timeZone_->currentText().trimmed().toStdString();
    // When neither DHCP nor Fixed is checked, the choice falls through to Keep.
    settings.addressing = dhcp_->isChecked()    ? QuickSetupSettings::Addressing::Dhcp
                          : fixed_->isChecked() ? QuickSetupSettings::Addressing::Fixed
                                                : QuickSetupSettings::Addressing::Keep;
    // The fixed-address fields are read whatever the choice is; judging them is left to
    // CheckQuickSetup.
    settings.firstAddress = firstAddress_->text().trimmed().toStdString();
    settings.netmask = netmask_->text().trimmed().toStdString();
    settings.gateway = gateway_->text().trimmed().toStdString();
    return settings;
}

bool CQuickSetupDlg::PrepareRun(QString& problem)
{
    const QuickSetupSettings settings = FormSettings();
    // The confirmation is compared here because it is not part of the settings. A mismatch counts
    // only when the password group is checked.
    if (settings.changePassword && password_->text() != confirm_->text()) {
        problem = tr("The two passwords differ.");
        return false;
    }
    // CheckQuickSetup receives the device count along with the settings. Any non-empty text it
    // returns is shown to the user as the reason and stops the start.
    const std::string check = CheckQuickSetup(settings, devices_.size());
    if (!check.empty()) {
        problem = QString::fromStdString(check);
        return false;
    }
    // running_ changes only after every check passes, so a refused start leaves the previous run's
    // settings in place.
    running_ = settings;
    return true;
}

DeviceJob CQuickSetupDlg::MakeJob()
{
    // The job owns copies: the window may change its list while devices are worked on.
    return [devices = devices_, settings = running_, options = options_](std::size_t index, DeviceJobContext& context) {
        // The job also receives the device's position in the list, so each device can get
        // different values from the same settings.
        return RunQuickSetup(devices[index], settings, index, options, context);
    };
}

void CQuickSetupDlg::SetFormEnabled(bool enabled)
{
    passwordGroup_->setEnabled(enabled);
    timeGroup_->setEnabled(enabled);
    addressGroup_->setEnabled(enabled);
}

void CQuickSetupDlg::OnDeviceSucceeded(std::size_t index)
{
    // A later run must reach the device with its new login at its new address.
    if (index >= devices_.size())
        return;
    // Uses running_, the settings of the run that just succeeded, rather than whatever the form
    // holds now.
    devices_[index] = AfterQuickSetup(devices_[index], running_, index);
    // loginChanged is optional and is called only when this run changed the password.
    if (running_.changePassword && options_.loginChanged)
        options_.loginChanged(devices_[index]);
}

}  // namespace orvane
