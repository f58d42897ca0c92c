#pragma once

// "Assign IP Address": shows the device the command starts from (model, name,
// MAC address, IP address under "Camera Information"), the DHCP check box (1018)
// and the address range (1004 "~" 1017). The rules live in AssignIPDialogModel:
// this dialog forwards every change to it and shows what it answers; OK closes
// the dialog only when the model accepts the range (else it has shown
// "Invalid IP range" through the prompts).
//
// Threads: user-interface thread only.

#include <QDialog>

class QCheckBox;
class QLabel;

namespace orvane {

class AssignIPDialogModel;
class ICommandPrompts;
class IPv4AddressEdit;

class CAssignIPAddressDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDhcpId = 1018;
    static constexpr int kStartId = 1004;
    static constexpr int kEndId = 1017;
    static constexpr int kModelId = 1006;
    static constexpr int kNameId = 1007;
    static constexpr int kMacId = 1008;
    static constexpr int kIpId = 1009;

    // `model` and `prompts` must outlive the dialog.
    CAssignIPAddressDlg(AssignIPDialogModel& model, ICommandPrompts& prompts, QWidget* parent = nullptr);

    QCheckBox* DhcpBox() const { return dhcp_; }
    IPv4AddressEdit* StartField() const { return start_; }
    IPv4AddressEdit* EndField() const { return end_; }

    void accept() override;

private:
    void ShowState();

    AssignIPDialogModel& model_;
    ICommandPrompts& prompts_;
    QCheckBox* dhcp_;
    IPv4AddressEdit* start_;
    IPv4AddressEdit* end_;
};

}  // namespace orvane
