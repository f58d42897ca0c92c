/*
 * Builds the maintenance confirmation from a MaintenanceQuestion. The two-string constructor
 * delegates through PlainQuestion, which sets only the heading and the question and leaves the
 * other fields as MaintenanceQuestion initialises them. Both buttons go through Close, which
 * stores the answer and ends exec with that same value; reject sends Escape and the close box
 * there as No. The ConfirmMaintenance helpers run the dialog modally on the stack and return
 * Answer().
 */
#include "dialogs/MaintenanceTaskDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Copies the two strings into a question; devices and warning keep their defaults.
MaintenanceQuestion PlainQuestion(const QString& heading, const QString& question)
{
    MaintenanceQuestion plain;
    plain.heading = heading.toStdString();
    plain.question = question.toStdString();
    return plain;
}

}  // namespace

MaintenanceTaskDialog::MaintenanceTaskDialog(const QString& heading, const QString& question, QWidget* parent)
    : MaintenanceTaskDialog(PlainQuestion(heading, question), parent)
{
}

MaintenanceTaskDialog::MaintenanceTaskDialog(const MaintenanceQuestion& question, QWidget* parent)
    : QDialog(parent), answer_(kButtonNo), icon_(new QLabel(this)),
      heading_(new QLabel(QString::fromStdString(question.heading), this)),
      question_(new QLabel(QString::fromStdString(question.question), this)), devices_(new QListWidget(this)),
      yes_(new QPushButton(QStringLiteral("Yes"), this)), no_(new QPushButton(QStringLiteral("No"), this)),
      warning_(question.warning)
{
    setObjectName(QStringLiteral("MaintenanceTaskDialog"));
    setWindowTitle(QStringLiteral("Maintenance"));

    // The icon takes the style's message-box size, so it matches standard message boxes.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon_->setObjectName(QStringLiteral("Icon"));
    const QStyle::StandardPixmap icon = warning_ ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    icon_->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(iconSize));
    // Records the choice on the label as a dynamic property beside the pixmap.
    icon_->setProperty("warning", warning_);
    icon_->setAlignment(Qt::AlignTop);

    // The main instruction stands out above the content, as in a task dialog.
    heading_->setObjectName(QStringLiteral("MainInstruction"));
    QFont headingFont = heading_->font();
    // The heading is one and a quarter times the label's font: 9 pt becomes 11.25 pt.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.25);
    headingFont.setBold(true);
    heading_->setFont(headingFont);
    heading_->setWordWrap(true);
    heading_->setTextFormat(Qt::PlainText);
    question_->setObjectName(QStringLiteral("Content"));
    question_->setWordWrap(true);
    question_->setTextFormat(Qt::PlainText);

    // The devices the command will reach, so nobody confirms a wipe of the wrong ones.
    devices_->setObjectName(QStringLiteral("DeviceList"));
    for (const std::string& line : question.devices)
        devices_->addItem(QString::fromStdString(line));
    // An empty device list hides the list entirely.
    devices_->setVisible(!question.devices.empty());
    // Height is capped at 160 pixels, so a long list scrolls instead of stretching the dialog.
    devices_->setMaximumHeight(160);
    devices_->setFocusPolicy(Qt::NoFocus);

    QPushButton* yes = yes_;
    QPushButton* no = no_;
    yes->setObjectName(QString::number(kButtonYes));
    no->setObjectName(QString::number(kButtonNo));
    // With autoDefault off, focusing a button does not make it the default, so Enter keeps
    // answering the chosen default button.
    yes->setAutoDefault(false);
    no->setAutoDefault(false);
    (warning_ ? no : yes)->setDefault(true);
    connect(yes, &QPushButton::clicked, this, [this] { Close(kButtonYes); });
    connect(no, &QPushButton::clicked, this, [this] { Close(kButtonNo); });

    auto* texts = new QVBoxLayout;
    texts->addWidget(heading_);
    texts->addWidget(question_);
    texts->addWidget(devices_);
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
    (warning_ ? no : yes)->setFocus();
}

void MaintenanceTaskDialog::Close(int answer)
{
    answer_ = answer;
    // done(answer) makes exec return 6 or 7 instead of Accepted or Rejected.
    done(answer);
}

void MaintenanceTaskDialog::reject()
{
    // Escape and the close box.
    Close(kButtonNo);
}

int ConfirmMaintenance(QWidget* parent, const MaintenanceQuestion& question)
{
    // The dialog lives on the stack and is destroyed when the helper returns.
    MaintenanceTaskDialog dialog(question, parent);
    dialog.exec();
    return dialog.Answer();
}

int ConfirmMaintenance(QWidget* parent, const QString& heading, const QString& question)
{
    MaintenanceTaskDialog dialog(heading, question, parent);
    dialog.exec();
    return dialog.Answer();
}

}  // namespace orvane
