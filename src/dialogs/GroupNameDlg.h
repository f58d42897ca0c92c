#pragma once

// "Input Group Name": one edit field (1006) with OK and Cancel, for renaming a
// user group of the device tree. Any text is accepted, the empty one included.
//
// Threads: user-interface thread only.

#include <string>

#include <QDialog>

class QLineEdit;

namespace orvane {

class GroupNameDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 141;
    static constexpr int kNameId = 1006;

    explicit GroupNameDlg(const std::string& name, QWidget* parent = nullptr);

    // The field's text as of the last OK (the initial name before that).
    const std::string& Name() const { return name_; }
    QLineEdit* NameEdit() const { return edit_; }

    void accept() override;

private:
    std::string name_;
    QLineEdit* edit_;
};

}  // namespace orvane
