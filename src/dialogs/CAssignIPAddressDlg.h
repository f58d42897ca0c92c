#pragma once

// "Assign IP Address": shows the device the command starts from (model, name,
// MAC address, IP address under "Camera Information"), the DHCP check box (1018),
// the address range (1004 "~" 1017), the netmask and the gateway, and a list of every
// selected device with its address, netmask and gateway now and after OK, under a count.
// The rules live in AssignIPDialogModel: this dialog forwards every change to it and
// shows what it answers; OK closes the dialog only when the model accepts (else it has
// shown "Invalid IP range" through the prompts, or the reason under the field refused).
//
// Threads: user-interface thread only.

#include <QDialog>

class QCheckBox;
class QLabel;
class QTableWidget;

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
    IPv4AddressEdit* NetmaskField() const { return netmask_; }
    IPv4AddressEdit* GatewayField() const { return gateway_; }
    // One row per selected device: device, address, netmask, gateway ("old → new").
    QTableWidget* PreviewTable() const { return preview_; }
    QLabel* PreviewSummary() const { return summary_; }
    // The reason OK refused the field (hidden while there is none).
    QLabel* ProblemLabel(int field) const;

    void accept() override;

private:
    void ShowState();
    void ShowPreview();
    void ShowProblems();

    AssignIPDialogModel& model_;
    ICommandPrompts& prompts_;
    QCheckBox* dhcp_;
    IPv4AddressEdit* start_;
    IPv4AddressEdit* end_;
    IPv4AddressEdit* netmask_;
    IPv4AddressEdit* gateway_;
    QLabel* problems_[3];
    QTableWidget* preview_;
    QLabel* summary_;
};

}  // namespace orvane
