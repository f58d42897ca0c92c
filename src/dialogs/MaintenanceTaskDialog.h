#pragma once

// The confirmation before a maintenance command: a task-style dialog titled
// "Maintenance" with a heading (the main instruction), the question below it, the
// list of the devices it will reach, and the buttons "Yes" (6) and "No" (7). A
// destructive command (MaintenanceQuestion::warning) shows the warning icon and makes
// "No" the default, so Enter alone wipes nothing; otherwise the information icon and
// "Yes". It is 430 pixels wide, centred over its parent, and Escape or the close box
// answer No.
//
// Threads: user-interface thread only.

#include <QDialog>
#include <QString>

#include "commands/ICommandPrompts.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace orvane {

class MaintenanceTaskDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 430;

    MaintenanceTaskDialog(const QString& heading, const QString& question, QWidget* parent = nullptr);
    explicit MaintenanceTaskDialog(const MaintenanceQuestion& question, QWidget* parent = nullptr);

    // kButtonYes or kButtonNo once the dialog has closed; No until then.
    int Answer() const { return answer_; }

    QLabel* Heading() const { return heading_; }
    QLabel* Question() const { return question_; }
    QLabel* Icon() const { return icon_; }
    QListWidget* Devices() const { return devices_; }
    QPushButton* YesButton() const { return yes_; }
    QPushButton* NoButton() const { return no_; }
    bool Warns() const { return warning_; }

    void reject() override;

private:
    void Close(int answer);

    int answer_;
    QLabel* icon_;
    QLabel* heading_;
    QLabel* question_;
    QListWidget* devices_;
    QPushButton* yes_;
    QPushButton* no_;
    bool warning_;
};

// Shows the dialog modally over `parent` and returns the button pressed:
// kButtonYes (6) or kButtonNo (7).
int ConfirmMaintenance(QWidget* parent, const QString& heading, const QString& question);
int ConfirmMaintenance(QWidget* parent, const MaintenanceQuestion& question);

}  // namespace orvane
