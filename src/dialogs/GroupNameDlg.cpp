/*
 * Edits a group name in one field; Name() holds the accepted text.
 */
#include "dialogs/GroupNameDlg.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dialogs/DialogButtons.h"

namespace orvane {

GroupNameDlg::GroupNameDlg(const std::string& name, QWidget* parent)
    : QDialog(parent), name_(name), edit_(new QLineEdit(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Input Group Name"));
    edit_->setObjectName(QString::number(kNameId));
    edit_->setText(QString::fromStdString(name));
    // The whole name starts selected, so typing replaces it.
    edit_->selectAll();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addWidget(MakeOkCancelButtons(this));
    setMinimumWidth(260);
}

void GroupNameDlg::accept()
{
    // name_ changes only on OK, so Cancel leaves the initial name in place.
    name_ = edit_->text().toStdString();
    QDialog::accept();
}

}  // namespace orvane
