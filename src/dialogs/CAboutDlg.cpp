/*
 * Builds the About dialog. BuildVersion returns the version compiled in through ORVANE_VERSION,
 * which is empty when the build defines none. AboutText turns a four-part dotted version into
 * "<name> v.a.b.c.d", or falls back to the bare name. The constructor lays out the application
 * icon, that text and a single OK button. An empty version passed to the constructor stands for
 * this build's own version.
 */
#include "dialogs/CAboutDlg.h"

#include <charconv>

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "dialogs/DialogButtons.h"

#ifndef ORVANE_VERSION
// With an empty version the parser finds no first number, so AboutText shows the name alone.
#define ORVANE_VERSION ""
#endif

namespace orvane {

std::string_view BuildVersion()
{
    return ORVANE_VERSION;
}

QString AboutText(const QString& name, std::string_view version)
{
    int parts[4] = {};
    const char* cursor = version.data();
    const char* end = version.data() + version.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (cursor == end || *cursor != '.')
                return name;
            ++cursor;
        }
        // from_chars takes no locale, leading blank or '+'. It does take a '-', which the check
        // below rejects through parts[i] < 0.
        const auto [next, error] = std::from_chars(cursor, end, parts[i]);
        if (error != std::errc() || next == cursor || parts[i] < 0 || parts[i] > 0xFFFF)
            return name;
        cursor = next;
    }
    if (cursor != end)
        return name;
    return QStringLiteral("%1 v.%2.%3.%4.%5").arg(name).arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

CAboutDlg::CAboutDlg(QWidget* parent, std::string_view version) : QDialog(parent), text_(new QLabel(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("About Orvane"));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Icon"));
    QIcon appIcon = QApplication::windowIcon();
    // Without an application icon, the style's standard computer icon fills the label.
    if (appIcon.isNull())
        appIcon = style()->standardIcon(QStyle::SP_ComputerIcon, nullptr, this);
    icon->setPixmap(appIcon.pixmap(32));

    text_->setObjectName(QString::number(kTextId));
    text_->setText(AboutText(QStringLiteral("Orvane"), version.empty() ? BuildVersion() : version));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QString::number(kIdOk));
    ok->setDefault(true);
    // Only accepted is wired here; Escape still rejects through QDialog's own key handling.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(text_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    setMinimumWidth(350);
}

}  // namespace orvane
