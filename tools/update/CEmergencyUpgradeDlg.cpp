/*
 * Builds the upgrade form, then routes every action through one BatchRun. LoadFile parses the
 * chosen file into file_, and it is the only place file_ is set or cleared. Upload reads the login
 * fields and the port, and captures them with file_ and options_ in a job run by the BatchRun. The
 * run's progress and finish signals update the bar and the state line, and its Finished signal
 * unlocks the fields again. While a run is active, reject only asks the run to cancel and marks
 * the window to close, and the Finished handler completes that close.
 */
#include "CEmergencyUpgradeDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orvane {

CEmergencyUpgradeDlg::CEmergencyUpgradeDlg(const QString& address, FirmwareUpdateOptions options,
                                           const Credential& login, QWidget* parent)
    : QDialog(parent), address_(address), options_(options)
{
    setWindowTitle(tr("Emergency Firmware Upgrade - %1").arg(address));
    setObjectName("emergencyUpgradeDialog");
    auto* layout = new QVBoxLayout(this);
    auto* explanation =
        new QLabel(tr("The firmware file is sent to the device's recovery loader at %1. Use this when the device "
                      "no longer starts normally; the device checks the file before it writes it.")
                       .arg(address),
                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto* form = new QFormLayout();
    auto* portRow = new QHBoxLayout();
    port_ = new QSpinBox(this);
    port_->setObjectName("port");
    port_->setRange(1, 65535);
    port_->setValue(80);
    https_ = new QCheckBox(tr("HTTPS"), this);
    https_->setObjectName("https");
    portRow->addWidget(port_);
    portRow->addWidget(https_);
    portRow->addStretch(1);
    form->addRow(tr("Port:"), portRow);
    user_ = new QLineEdit(QString::fromStdString(login.userName), this);
    user_->setObjectName("user");
    form->addRow(tr("User:"), user_);
    password_ = new QLineEdit(QString::fromStdString(login.password), this);
    password_->setObjectName("password");
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Password:"), password_);
    auto* fileRow = new QHBoxLayout();
    path_ = new QLineEdit(this);
    path_->setObjectName("firmwarePath");
    browse_ = new QPushButton(tr("&Browse..."), this);
    fileRow->addWidget(path_, 1);
    fileRow->addWidget(browse_);
    form->addRow(tr("Firmware file:"), fileRow);
    fileInfo_ = new QLabel(tr("Choose a firmware file."), this);
    fileInfo_->setObjectName("fileInfo");
    fileInfo_->setWordWrap(true);
    form->addRow(QString(), fileInfo_);
    layout->addLayout(form);

    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    progress_->setRange(0, 100);
    progress_->setValue(0);
    layout->addWidget(progress_);
    state_ = new QLabel(this);
    state_->setObjectName("stateLabel");
    state_->setWordWrap(true);
    layout->addWidget(state_);

    auto* buttons = new QDialogButtonBox(this);
    upload_ = buttons->addButton(tr("&Upload"), QDialogButtonBox::AcceptRole);
    upload_->setObjectName("uploadButton");
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName("closeButton");
    layout->addWidget(buttons);
    resize(520, 360);

    run_ = new BatchRun(this);
    // The signal's first argument is the job index, which is ignored because this window only ever
    // starts one job.
    connect(run_, &BatchRun::DeviceProgress, this, [this](int, int percent, const QString& text) {
        progress_->setValue(percent);
        state_->setText(text + "...");
    });
    connect(run_, &BatchRun::DeviceFinished, this, [this](int, int state, const QString& text) {
        // The signal carries the job state as a plain int, so it is cast back to DeviceJobState
        // before the comparison.
        const bool done = static_cast<DeviceJobState>(state) == DeviceJobState::Succeeded;
        // A failure leaves no half-full bar behind: the state line says what happened.
        progress_->setValue(done ? 100 : 0);
        SetState(done ? "done" : "failed", text, !done);
    });
    connect(run_, &BatchRun::Finished, this, [this] {
        SetEditable(true);
        // This calls the base reject directly, so a close that was deferred during the upload
        // completes without going through the cancel path of the override again.
        if (closeWhenFinished_)
            QDialog::reject();
    });
    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Firmware File"), path_->text(),
                                                          tr("Firmware files (*.bin *.fw);;All files (*)"));
        if (!path.isEmpty())
            LoadFile(path);
    });
    // editingFinished also fires when the field merely loses focus. Comparing the text with
    // loadedPath_ stops an unchanged path from being parsed again.
    connect(path_, &QLineEdit::editingFinished, this, [this] {
        if (path_->text() != loadedPath_)
            LoadFile(path_->text());
    });
    connect(upload_, &QPushButton::clicked, this, &CEmergencyUpgradeDlg::Upload);
    connect(close, &QPushButton::clicked, this, &CEmergencyUpgradeDlg::reject);
    SetState("choose", tr("Choose the firmware file, then press Upload."));
}

void CEmergencyUpgradeDlg::SetWebPort(int port, bool https)
{
    port_->setValue(port);
    https_->setChecked(https);
}

bool CEmergencyUpgradeDlg::LoadFile(const QString& path)
{
    path_->setText(path);
    // The path is recorded even if loading fails, so the same bad path is not reloaded on every
    // edit. Upload then finds file_ empty and refuses.
    loadedPath_ = path;
    auto file = std::make_shared<FirmwareFile>();
    std::string error;
    if (!file->Load(path.toStdString(), error)) {
        // A failed load drops any earlier file, so Upload cannot send a file other than the one
        // named in the field.
        file_.reset();
        fileInfo_->setStyleSheet("color: #c00000");
        fileInfo_->setText(QString::fromStdString(error));
        return false;
    }
    fileInfo_->setStyleSheet(QString());
    // For example, a file with an empty family shows "Version X for every device family, <size>."
    // instead of naming a family.
    fileInfo_->setText(tr("Version %1 for %2, %3.")
                           .arg(QString::fromStdString(file->Version()),
                                file->Family().empty() ? tr("every device family")
                                                       : QString::fromStdString(file->Family()) + tr(" devices"),
                                QString::fromStdString(ByteSizeText(file->Bytes().size()))));
    file_ = std::move(file);
    return true;
}

void CEmergencyUpgradeDlg::SetState(const char* state, const QString& text, bool error)
{
    setProperty("state", QString::fromLatin1(state));
    state_->setStyleSheet(error ? "color: #c00000" : QString());
    state_->setText(text);
}

void CEmergencyUpgradeDlg::SetEditable(bool editable)
{
    // The Upload button is disabled along with the inputs, so a second upload cannot be started
    // from the form while one runs. Upload also checks Running() itself.
    for (QWidget* widget : std::initializer_list<QWidget*>{port_, https_, user_, password_, path_, browse_, upload_})
        widget->setEnabled(editable);
}

void CEmergencyUpgradeDlg::Upload()
{
    if (run_->Running())
        return;
    // A path typed into the field but not yet loaded is loaded here. The upload therefore always
    // matches the field's current text.
    if (path_->text() != loadedPath_)
        LoadFile(path_->text());
    if (!file_) {
        SetState("choose", tr("Choose a valid firmware file first."), true);
        return;
    }
    // The cast to uint16 cannot truncate because the spin box is limited to the range 1..65535.
    DeviceLogin login{address_.toStdString(), static_cast<std::uint16_t>(port_->value()), https_->isChecked(),
                      user_->text().toStdString(), password_->text().toStdString()};
    progress_->setValue(0);
    SetState("uploading", tr("Uploading..."));
    SetEditable(false);
    // The lambda copies the login, the shared pointer to the file and the options. Loading another
    // file, or editing the fields, while the job runs leaves the running upload unchanged.
    run_->Start({0}, 1, [login, file = file_, options = options_](std::size_t, DeviceJobContext& context) {
        return UploadFirmware(login, *file, DeviceSettingsClient::UploadTarget::Recovery, options, context);
    });
}

void CEmergencyUpgradeDlg::reject()
{
    // Closing during an upload stops it first; the window goes once it has stopped.
    if (run_->Running()) {
        // The flag is read by the Finished handler, which closes the window once the cancelled run
        // has actually stopped.
        closeWhenFinished_ = true;
        run_->Cancel();
        return;
    }
    QDialog::reject();
}

}  // namespace orvane
