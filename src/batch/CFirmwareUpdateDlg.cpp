/*
 * Builds the firmware upgrade window on top of the shared batch dialog: a path field with a Browse
 * button, a label that reports on the chosen file, and a spin box for how many devices run at
 * once, all placed in the base class's form area. Choosing or typing a path goes through LoadFile,
 * which parses the file and replaces file_ only when it loads. PrepareRun reloads a path typed
 * since the last load and refuses to start without a loaded file. MakeJob then gives the job
 * copies of the device list and options and a shared pointer to the file, so choosing another file
 * later does not affect running jobs.
 */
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
    : CBatchDlg(std::move(devices), tr("&Upgrade"), parent), options_(options)
{
    setWindowTitle(tr("Upgrade Firmware"));
    setObjectName("firmwareUpdateDialog");

    form_ = new QWidget(this);
    auto* form = new QFormLayout(form_);
    form->setContentsMargins(0, 0, 0, 0);
    auto* fileRow = new QHBoxLayout();
    path_ = new QLineEdit(form_);
    path_->setObjectName("firmwarePath");
    auto* browse = new QPushButton(tr("&Browse..."), form_);
    browse->setObjectName("browseButton");
    fileRow->addWidget(path_, 1);
    fileRow->addWidget(browse);
    form->addRow(tr("Firmware file:"), fileRow);
    fileInfo_ = new QLabel(tr("Choose a firmware file."), form_);
    fileInfo_->setTextFormat(Qt::PlainText);  // names from the file
    fileInfo_->setObjectName("fileInfo");
    fileInfo_->setWordWrap(true);
    form->addRow(QString(), fileInfo_);
    concurrency_ = new QSpinBox(form_);
    concurrency_->setObjectName("concurrency");
    concurrency_->setRange(1, 16);
    // A stored value outside the range is pulled in first, so 0 shows as 1 and 40 shows as 16.
    concurrency_->setValue(std::clamp(concurrency, 1, 16));
    form->addRow(tr("Devices at a time:"), concurrency_);
    FormArea()->addWidget(form_);

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Firmware File"), path_->text(),
                                                          tr("Firmware files (*.bin *.fw);;All files (*)"));
        if (!path.isEmpty()) {
            path_->setText(path);
            LoadFile(path);
        }
    });
    // editingFinished fires on Enter or when focus leaves. The comparison skips a reload when
    // Browse has already loaded the same path.
    connect(path_, &QLineEdit::editingFinished, this, [this] {
        if (path_->text() != loadedPath_)
            LoadFile(path_->text());
    });
}

bool CFirmwareUpdateDlg::LoadFile(const QString& path)
{
    // loadedPath_ is set before the load can fail. A bad path is therefore not retried on every
    // focus change, only when the text changes or Start is pressed.
    path_->setText(path);
    loadedPath_ = path;
    auto file = std::make_shared<FirmwareFile>();
    std::string error;
    if (!file->Load(path.toStdString(), error)) {
        file_.reset();
        fileInfo_->setStyleSheet("color: #c00000");
        fileInfo_->setText(QString::fromStdString(error));
        return false;
    }
    // Counts how many listed devices the file's family fits, e.g. 3 of 5. When none fit, the label
    // turns red, but the run is still allowed.
    int fitting = 0;
    for (const SetupDeviceInfo& device : devices_)
        fitting += file->FitsFamily(device.modelType) ? 1 : 0;
    const QString family =
        file->Family().empty() ? tr("every device family") : QString::fromStdString(file->Family()) + tr(" devices");
    fileInfo_->setStyleSheet(fitting == 0 ? "color: #c00000" : QString());
    fileInfo_->setText(tr("Version %1 for %2, %3. It fits %4 of the %5 devices.")
                           .arg(QString::fromStdString(file->Version()), family,
                                QString::fromStdString(ByteSizeText(file->Bytes().size())))
                           .arg(fitting)
                           .arg(devices_.size()));
    // The old file is replaced only after a successful load. Jobs that already hold the previous
    // shared pointer keep their own file alive.
    file_ = std::move(file);
    return true;
}

bool CFirmwareUpdateDlg::PrepareRun(QString& problem)
{
    // A typed path may not have raised editingFinished yet, so it is loaded here before the check.
    if (path_->text() != loadedPath_)
        LoadFile(path_->text());
    if (!file_) {
        problem = tr("Choose a valid firmware file first.");
        return false;
    }
    return true;
}

DeviceJob CFirmwareUpdateDlg::MakeJob()
{
    return [devices = devices_, file = file_, options = options_](std::size_t index, DeviceJobContext& context) {
        // index refers to the copied list, which matches the dialog's devices_ as they were when
        // the job was made.
        return RunFirmwareUpdate(devices[index], *file, options, context);
    };
}

int CFirmwareUpdateDlg::Concurrency() const
{
    return concurrency_->value();
}

void CFirmwareUpdateDlg::SetFormEnabled(bool enabled)
{
    form_->setEnabled(enabled);
}

}  // namespace orvane
