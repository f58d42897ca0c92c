#include "dialogs/MaintenanceTaskDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "commands/ICommandPrompts.h"

namespace orvane {

MaintenanceTaskDialog::MaintenanceTaskDialog(const QString& heading, const QString& question, QWidget* parent)
    : QDialog(parent), answer_(kButtonNo), icon_(new QLabel(this)), heading_(new QLabel(heading, this)),
      question_(new QLabel(question, this))
{
    setObjectName(QStringLiteral("MaintenanceTaskDialog"));
    setWindowTitle(QStringLiteral("Maintenance"));

    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon_->setObjectName(QStringLiteral("Icon"));
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize));
    icon_->setAlignment(Qt::AlignTop);

    // The main instruction stands out above the content, as in a task dialog.
    heading_->setObjectName(QStringLiteral("MainInstruction"));
    QFont headingFont = heading_->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.25);
    headingFont.setBold(true);
    heading_->setFont(headingFont);
    heading_->setWordWrap(true);
    heading_->setTextFormat(Qt::PlainText);
    question_->setObjectName(QStringLiteral("Content"));
    question_->setWordWrap(true);
    question_->setTextFormat(Qt::PlainText);

    auto* yes = new QPushButton(QStringLiteral("Yes"), this);
    auto* no = new QPushButton(QStringLiteral("No"), this);
    yes->setObjectName(QString::number(kButtonYes));
    no->setObjectName(QString::number(kButtonNo));
    yes->setDefault(true);
    connect(yes, &QPushButton::clicked, this, [this] { Close(kButtonYes); });
    connect(no, &QPushButton::clicked, this, [this] { Close(kButtonNo); });

    auto* texts = new QVBoxLayout;
    texts->addWidget(heading_);
    texts->addWidget(question_);
    auto* body = new QHBoxLayout;
    body->addWidget(icon_);
    body->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);

    setFixedWidth(kWidth);
}

void MaintenanceTaskDialog::Close(int answer)
{
    answer_ = answer;
    done(answer);
}

void MaintenanceTaskDialog::reject()
{
    // Escape and the close box.
    Close(kButtonNo);
}

int ConfirmMaintenance(QWidget* parent, const QString& heading, const QString& question)
{
    MaintenanceTaskDialog dialog(heading, question, parent);
    dialog.exec();
    return dialog.Answer();
}

}  // namespace orvane
