#include "batch/CFirmwareUpdateDlg.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orvane {

CFirmwareUpdateDlg::CFirmwareUpdateDlg(std::vector<SetupDeviceInfo> devices, int concurrency,
                                       FirmwareUpdateOptions options, QWidget* parent)
    : CBatchDlg(std::move(devices), tr("&Upgrade"), parent), m_options(options)
{
    setWindowTitle(tr("Upgrade Firmware"));
    setObjectName("firmwareUpdateDialog");

    m_form = new QWidget(this);
    auto* form = new QFormLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    auto* fileRow = new QHBoxLayout();
    m_path = new QLineEdit(m_form);
    m_path->setObjectName("firmwarePath");
    auto* browse = new QPushButton(tr("&Browse..."), m_form);
    browse->setObjectName("browseButton");
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(browse);
    form->addRow(tr("Firmware file:"), fileRow);
    m_fileInfo = new QLabel(tr("Choose a firmware file."), m_form);
    m_fileInfo->setObjectName("fileInfo");
    m_fileInfo->setWordWrap(true);
    form->addRow(QString(), m_fileInfo);
    m_concurrency = new QSpinBox(m_form);
    m_concurrency->setObjectName("concurrency");
    m_concurrency->setRange(1, 16);
    m_concurrency->setValue(std::clamp(concurrency, 1, 16));
    form->addRow(tr("Devices at a time:"), m_concurrency);
    FormArea()->addWidget(m_form);

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Firmware File"), m_path->text(),
                                                          tr("Firmware files (*.bin *.fw);;All files (*)"));
        if (!path.isEmpty()) {
            m_path->setText(path);
            LoadFile(path);
        }
    });
    connect(m_path, &QLineEdit::editingFinished, this, [this] {
        if (m_path->text() != m_loadedPath)
            LoadFile(m_path->text());
    });
}

bool CFirmwareUpdateDlg::LoadFile(const QString& path)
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
    int fitting = 0;
    for (const SetupDeviceInfo& device : m_devices)
        fitting += file->FitsFamily(device.modelType) ? 1 : 0;
    const QString family =
        file->Family().empty() ? tr("every device family") : QString::fromStdString(file->Family()) + tr(" devices");
    m_fileInfo->setStyleSheet(fitting == 0 ? "color: #c00000" : QString());
    m_fileInfo->setText(tr("Version %1 for %2, %3. It fits %4 of the %5 devices.")
                            .arg(QString::fromStdString(file->Version()), family,
                                 QString::fromStdString(ByteSizeText(file->Bytes().size())))
                            .arg(fitting)
                            .arg(m_devices.size()));
    m_file = std::move(file);
    return true;
}

bool CFirmwareUpdateDlg::PrepareRun(QString& problem)
{
    if (m_path->text() != m_loadedPath)
        LoadFile(m_path->text());
    if (!m_file) {
        problem = tr("Choose a valid firmware file first.");
        return false;
    }
    return true;
}

DeviceJob CFirmwareUpdateDlg::MakeJob()
{
    return [devices = m_devices, file = m_file, options = m_options](std::size_t index, DeviceJobContext& context) {
        return RunFirmwareUpdate(devices[index], *file, options, context);
    };
}

int CFirmwareUpdateDlg::Concurrency() const
{
    return m_concurrency->value();
}

void CFirmwareUpdateDlg::SetFormEnabled(bool enabled)
{
    m_form->setEnabled(enabled);
}

}  // namespace orvane
