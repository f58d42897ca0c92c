#pragma once

// The firmware upgrade window: a firmware file of our format, checked when chosen,
// uploaded to the listed devices a few at a time.

#include <memory>

#include "batch/CBatchDlg.h"
#include "batch/FirmwareUpdate.h"

class QLabel;
class QLineEdit;
class QSpinBox;

namespace orvane {

class CFirmwareUpdateDlg : public CBatchDlg {
public:
    CFirmwareUpdateDlg(std::vector<SetupDeviceInfo> devices, int concurrency, FirmwareUpdateOptions options,
                       QWidget* parent = nullptr);

    // Reads and checks the file; the window shows what it holds or why it is refused.
    bool LoadFile(const QString& path);

protected:
    bool PrepareRun(QString& problem) override;
    DeviceJob MakeJob() override;
    int Concurrency() const override;
    void SetFormEnabled(bool enabled) override;

private:
    FirmwareUpdateOptions options_;
    // Shared with the running jobs; replaced, never changed, when another file is chosen.
    std::shared_ptr<const FirmwareFile> file_;
    QString loadedPath_;
    QLineEdit* path_ = nullptr;
    QLabel* fileInfo_ = nullptr;
    QSpinBox* concurrency_ = nullptr;
    QWidget* form_ = nullptr;
};

}  // namespace orvane
