#pragma once

// The OK and Cancel buttons every small dialog ends with, named by their classic
// ids ("1" and "2") so that tests and scripts find them.

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace orvane {

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// OK accepts and Cancel rejects `dialog`; OK is the default button.
QDialogButtonBox* MakeOkCancelButtons(QDialog* dialog);
// The button of `dialog` named by its id, or null.
QPushButton* DialogButton(const QDialog* dialog, int id);

}  // namespace orvane
