/*
 * Runs a dialog that reads one device's settings through a backend on a worker thread, shows them
 * in a form, and writes changes back when Apply is pressed. The constructor lays out the identity
 * rows, the settings fields and the buttons, then starts a read; Read and Write run on worker_ and
 * queue their results back to OnRead and OnWritten on the dialog's thread. values_ holds what the
 * device last reported or accepted: Apply compares the form with it and hands it to Write as the
 * before state. SetState and SetEditable keep the state property, the message and the enabled
 * fields in step.
 */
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
    // The edit is parented, so the Qt object tree owns and deletes it with its parent.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

}  // namespace

CDeviceSetupDlg::CDeviceSetupDlg(std::unique_ptr<IDeviceSetupBackend> backend, const QString& title,
                                 const std::vector<std::pair<std::string, std::string>>& knownFacts, QWidget* parent)
    : QDialog(parent), backend_(std::move(backend))
{
    setWindowTitle(title);
    setObjectName("deviceSetupDialog");
    auto* layout = new QVBoxLayout(this);

    auto* identityBox = new QGroupBox(tr("Device"), this);
    identity_ = new QFormLayout(identityBox);
    // Facts known beforehand come first; OnRead appends the device's own identity rows below them.
    for (const auto& [name, value] : knownFacts)
        identity_->addRow(Q(name) + ":", new QLabel(Q(value), identityBox));
    layout->addWidget(identityBox);

    auto* settingsBox = new QGroupBox(tr("Settings"), this);
    auto* settings = new QFormLayout(settingsBox);
    hostName_ = Field(settingsBox, "hostName");
    settings->addRow(tr("Host name:"), hostName_);
    cameraName_ = Field(settingsBox, "cameraName");
    // Without a camera name (or, below, a gateway) the field gets no row but still exists hidden,
    // so SetEditable and FormValues use it without null checks.
    if (backend_->HasCameraName())
        settings->addRow(tr("Camera name:"), cameraName_);
    else
        cameraName_->hide();
    dhcp_ = new QCheckBox(tr("Obtain the address from DHCP"), settingsBox);
    dhcp_->setObjectName("dhcp");
    settings->addRow(QString(), dhcp_);
    address_ = Field(settingsBox, "address");
    settings->addRow(tr("Address:"), address_);
    netmask_ = Field(settingsBox, "netmask");
    settings->addRow(tr("Subnet mask:"), netmask_);
    gateway_ = Field(settingsBox, "gateway");
    if (backend_->HasGateway())
        settings->addRow(tr("Gateway:"), gateway_);
    else
        gateway_->hide();
    layout->addWidget(settingsBox);
    // The address fields unlock only while the checkbox itself is enabled, so a toggle during a
    // read or write, when everything is disabled, cannot enable them.
    connect(dhcp_, &QCheckBox::toggled, this, [this](bool dhcp) {
        address_->setEnabled(!dhcp && dhcp_->isEnabled());
        netmask_->setEnabled(!dhcp && dhcp_->isEnabled());
        gateway_->setEnabled(!dhcp && dhcp_->isEnabled());
    });

    state_ = new QLabel(this);
    state_->setObjectName("stateLabel");
    state_->setWordWrap(true);
    layout->addWidget(state_);

    auto* buttons = new QDialogButtonBox(this);
    apply_ = buttons->addButton(tr("&Apply"), QDialogButtonBox::ApplyRole);
    apply_->setObjectName("applyButton");
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName("closeButton");
    connect(apply_, &QPushButton::clicked, this, &CDeviceSetupDlg::Apply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Everything stays disabled until the read ends, so Apply cannot run before values_ holds the
    // device's settings.
    SetEditable(false);
    SetState("reading", tr("Reading the device's settings..."));
    // The result is copied into a lambda queued to this object's thread, because the widgets may
    // only be touched there.
    Run([this] {
        DeviceSetupValues values;
        std::string error;
        const bool ok = backend_->Read(values, error);
        QMetaObject::invokeMethod(
            this, [this, ok, values, error = Q(error)] { OnRead(ok, values, error); }, Qt::QueuedConnection);
    });
}

// Aborting first makes a blocked Read or Write return so the join does not wait on the device;
// destroying a joinable std::thread would terminate the program.
CDeviceSetupDlg::~CDeviceSetupDlg()
{
    backend_->Abort();
    if (worker_.joinable())
        worker_.join();
}

void CDeviceSetupDlg::Run(std::function<void()> work)
{
    // Only one worker exists at a time; assigning to a still joinable std::thread would terminate
    // the program.
    if (worker_.joinable())
        worker_.join();
    worker_ = std::thread(std::move(work));
}

void CDeviceSetupDlg::SetState(const char* state, const QString& text, bool error)
{
    setProperty("state", QString::fromLatin1(state));
    state_->setStyleSheet(error ? "color: #c00000" : QString());
    state_->setText(text);
}

void CDeviceSetupDlg::SetEditable(bool editable)
{
    hostName_->setEnabled(editable);
    cameraName_->setEnabled(editable);
    dhcp_->setEnabled(editable);
    // The address fields follow the DHCP box: enabled only when the form is editable and DHCP is
    // off.
    const bool fixed = editable && !dhcp_->isChecked();
    address_->setEnabled(fixed);
    netmask_->setEnabled(fixed);
    gateway_->setEnabled(fixed);
    apply_->setEnabled(editable);
}

void CDeviceSetupDlg::OnRead(bool ok, const DeviceSetupValues& values, const QString& error)
{
    // After a failed read the form stays disabled, so the dialog can only be closed.
    if (!ok) {
        SetState("failed", error, true);
        return;
    }
    values_ = values;
    // Empty identity values are left out rather than shown as blank rows.
    for (const auto& [name, value] : values.identity)
        if (!value.empty())
            identity_->addRow(Q(name) + ":", new QLabel(Q(value), this));
    hostName_->setText(Q(values.hostName));
    cameraName_->setText(Q(values.cameraName));
    // This fires toggled while dhcp_ is still disabled, so the lambda keeps the address fields
    // off; SetEditable(true) below sets them.
    dhcp_->setChecked(values.dhcp);
    address_->setText(Q(values.address));
    netmask_->setText(Q(values.netmask));
    gateway_->setText(Q(values.gateway));
    SetEditable(true);
    SetState("ready", tr("Change the settings and press Apply."));
}

DeviceSetupValues CDeviceSetupDlg::FormValues() const
{
    // Starting from values_ keeps what the form does not show, such as identity, so Apply's
    // comparison differs only by user edits.
    DeviceSetupValues values = values_;
    values.hostName = hostName_->text().trimmed().toStdString();
    // Unlike the other fields, the camera name is not trimmed; spaces are kept and checked as
    // typed.
    values.cameraName = cameraName_->text().toStdString();
    values.dhcp = dhcp_->isChecked();
    values.address = address_->text().trimmed().toStdString();
    values.netmask = netmask_->text().trimmed().toStdString();
    values.gateway = gateway_->text().trimmed().toStdString();
    return values;
}

void CDeviceSetupDlg::Apply()
{
    const DeviceSetupValues after = FormValues();
    // Invalid input leaves the dialog ready, shows the problem in red and sends nothing.
    if (const std::string problem = CheckSetupValues(after); !problem.empty()) {
        SetState("ready", Q(problem), true);
        return;
    }
    // An unchanged form sends nothing to the device.
    if (after == values_) {
        SetState("ready", tr("Nothing was changed."));
        return;
    }
    SetEditable(false);
    SetState("saving", tr("Writing the settings to the device..."));
    // before is a copy of values_ taken on this thread, so the worker never reads values_ itself.
    Run([this, before = values_, after] {
        std::string error;
        const bool ok = backend_->Write(before, after, error);
        QMetaObject::invokeMethod(
            this, [this, ok, after, error = Q(error)] { OnWritten(ok, after, error); }, Qt::QueuedConnection);
    });
}

void CDeviceSetupDlg::OnWritten(bool ok, const DeviceSetupValues& values, const QString& error)
{
    // The form reopens even after a failure so the user can retry; values_ then keeps the old
    // values, and the next Apply compares with what the device last accepted.
    SetEditable(true);
    if (!ok) {
        SetState("failed", error, true);
        return;
    }
    values_ = values;
    // A later failed write does not clear this, so Saved() reports whether any write succeeded.
    saved_ = true;
    SetState("saved", tr("Saved."));
}

}  // namespace orvane
