#pragma once

// The IP range tool window in the frame's toolbar: a check box that switches the
// IP filter on and off, the two bounds of the range and "Apply". Every change that
// takes effect is told to the frame (WM_IP_FILTER_CHANGED, synchronously), which
// then reads IsIPFilterEnabled(), FromText() and ToText().
//
// An incomplete address or a range whose end lies below its start is no error:
// the fields silently return to the last applied range and the frame is not told.
//
// Threads: user-interface thread only.

#include <string>

#include "ui/ToolWindow.h"

class QCheckBox;
class QPushButton;

namespace orvane {

class IFrameMessages;
class IPv4AddressEdit;

class CToolIPFilterWnd final : public ToolWindow {
    Q_OBJECT
public:
    // Control ids, also the controls' object names.
    static constexpr int kEnableId = 1005;
    static constexpr int kFromId = 1001;
    static constexpr int kToId = 1002;
    static constexpr int kApplyId = 1003;

    explicit CToolIPFilterWnd(QWidget* parent = nullptr);

    // Who is told of changes; not owned, may be null.
    void SetFrame(IFrameMessages* frame) { frame_ = frame; }

    bool IsIPFilterEnabled() const { return enabled_; }
    // The last applied range; empty until the first successful Apply.
    std::string FromText() const { return fromText_; }
    std::string ToText() const { return toText_; }

    QCheckBox* EnableBox() const { return enable_; }
    IPv4AddressEdit* FromField() const { return from_; }
    IPv4AddressEdit* ToField() const { return to_; }
    QPushButton* ApplyButton() const { return apply_; }

    // The check box was clicked (it already shows its new state).
    void OnEnableClicked();
    // Apply: takes the range when both addresses are complete and in order.
    void OnApply();
    // Puts back a range kept from an earlier run: the fields take the texts and,
    // when `enabled`, the filter is switched on with them (the frame is told).
    void Restore(bool enabled, const std::string& from, const std::string& to);
    // An octet of the from field changed (value -1: cleared).
    void OnFromOctetChanged(int index, int value);

private:
    void SetFieldsEnabled(bool enabled);
    void Notify();

    IFrameMessages* frame_ = nullptr;
    QCheckBox* enable_;
    IPv4AddressEdit* from_;
    IPv4AddressEdit* to_;
    QPushButton* apply_;
    bool enabled_ = false;
    std::string fromText_;
    std::string toText_;
};

}  // namespace orvane
