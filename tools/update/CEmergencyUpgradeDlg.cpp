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
    : QDialog(parent), m_address(address), m_options(options)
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
    m_port = new QSpinBox(this);
    m_port->setObjectName("port");
    m_port->setRange(1, 65535);
    m_port->setValue(80);
    m_https = new QCheckBox(tr("HTTPS"), this);
    m_https->setObjectName("https");
    portRow->addWidget(m_port);
    portRow->addWidget(m_https);
    portRow->addStretch(1);
    form->addRow(tr("Port:"), portRow);
    m_user = new QLineEdit(QString::fromStdString(login.userName), this);
    m_user->setObjectName("user");
    form->addRow(tr("User:"), m_user);
    m_password = new QLineEdit(QString::fromStdString(login.password), this);
    m_password->setObjectName("password");
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Password:"), m_password);
    auto* fileRow = new QHBoxLayout();
    m_path = new QLineEdit(this);
    m_path->setObjectName("firmwarePath");
    m_browse = new QPushButton(tr("&Browse..."), this);
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(m_browse);
    form->addRow(tr("Firmware file:"), fileRow);
    m_fileInfo = new QLabel(tr("Choose a firmware file."), this);
    m_fileInfo->setObjectName("fileInfo");
    m_fileInfo->setWordWrap(true);
    form->addRow(QString(), m_fileInfo);
    layout->addLayout(form);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progress");
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    m_state = new QLabel(this);
    m_state->setObjectName("stateLabel");
    m_state->setWordWrap(true);
    layout->addWidget(m_state);

    auto* buttons = new QDialogButtonBox(this);
    m_upload = buttons->addButton(tr("&Upload"), QDialogButtonBox::AcceptRole);
    m_upload->setObjectName("uploadButton");
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName("closeButton");
    layout->addWidget(buttons);
    resize(520, 360);

    m_run = new BatchRun(this);
    connect(m_run, &BatchRun::DeviceProgress, this, [this](int, int percent, const QString& text) {
        m_progress->setValue(percent);
        m_state->setText(text + "...");
    });
    connect(m_run, &BatchRun::DeviceFinished, this, [this](int, int state, const QString& text) {
        const bool done = static_cast<DeviceJobState>(state) == DeviceJobState::Succeeded;
        // A failure leaves no half-full bar behind: the state line says what happened.
        m_progress->setValue(done ? 100 : 0);
        SetState(done ? "done" : "failed", text, !done);
    });
    connect(m_run, &BatchRun::Finished, this, [this] {
        SetEditable(true);
        if (m_closeWhenFinished)
            QDialog::reject();
    });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Firmware File"), m_path->text(),
                                                          tr("Firmware files (*.bin *.fw);;All files (*)"));
        if (!path.isEmpty())
            LoadFile(path);
    });
    connect(m_path, &QLineEdit::editingFinished, this, [this] {
        if (m_path->text() != m_loadedPath)
            LoadFile(m_path->text());
    });
    connect(m_upload, &QPushButton::clicked, this, &CEmergencyUpgradeDlg::Upload);
    connect(close, &QPushButton::clicked, this, &CEmergencyUpgradeDlg::reject);
    SetState("choose", tr("Choose the firmware file, then press Upload."));
}

void CEmergencyUpgradeDlg::SetWebPort(int port, bool https)
{
    m_port->setValue(port);
    m_https->setChecked(https);
}

bool CEmergencyUpgradeDlg::LoadFile(const QString& path)
{
    m_path->setText(path);
    m_loadedPath = path;
    auto file = std::make_shared<FirmwareFile>();
    std::string error;
    if (!file->Load(path.toStdString(), error)) {
        m_file.reset();
        m_fileInfo->setStyleSheet("color: #c00000");
        m_fileInfo->setText(QString::fromStdString(error));
        return false;
    }
    m_fileInfo->setStyleSheet(QString());
    m_fileInfo->setText(tr("Version %1 for %2, %3.")
                            .arg(QString::fromStdString(file->Version()),
                                 file->Family().empty() ? tr("every device family")
                                                        : QString::fromStdString(file->Family()) + tr(" devices"),
                                 QString::fromStdString(ByteSizeText(file->Bytes().size()))));
    m_file = std::move(file);
    return true;
}

void CEmergencyUpgradeDlg::SetState(const char* state, const QString& text, bool error)
{
    setProperty("state", QString::fromLatin1(state));
    m_state->setStyleSheet(error ? "color: #c00000" : QString());
    m_state->setText(text);
}

void CEmergencyUpgradeDlg::SetEditable(bool editable)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{m_port, m_https, m_user, m_password, m_path, m_browse,
                                                           m_upload})
        widget->setEnabled(editable);
}

void CEmergencyUpgradeDlg::Upload()
{
    if (m_run->Running())
        return;
    if (m_path->text() != m_loadedPath)
        LoadFile(m_path->text());
    if (!m_file) {
        SetState("choose", tr("Choose a valid firmware file first."), true);
        return;
    }
    DeviceLogin login{m_address.toStdString(), static_cast<std::uint16_t>(m_port->value()), m_https->isChecked(),
                      m_user->text().toStdString(), m_password->text().toStdString()};
    m_progress->setValue(0);
    SetState("uploading", tr("Uploading..."));
    SetEditable(false);
    m_run->Start({0}, 1, [login, file = m_file, options = m_options](std::size_t, DeviceJobContext& context) {
        return UploadFirmware(login, *file, DeviceSettingsClient::UploadTarget::Recovery, options, context);
    });
}

void CEmergencyUpgradeDlg::reject()
{
    // Closing during an upload stops it first; the window goes once it has stopped.
    if (m_run->Running()) {
        m_closeWhenFinished = true;
        m_run->Cancel();
        return;
    }
    QDialog::reject();
}

}  // namespace orvane
