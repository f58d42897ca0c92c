#pragma once

// "About Orvane": the application icon, the name and version of this build
// ("Orvane v.2.3.1.6", from the version the build system gives the project) and OK.
//
// Threads: user-interface thread only.

#include <string_view>

#include <QDialog>
#include <QString>

class QLabel;

namespace orvane {

// "<name> v.<a>.<b>.<c>.<d>" when `version` is four numbers of 0 to 65535
// separated by dots (the four 16-bit parts of a file version); else `name` alone.
QString AboutText(const QString& name, std::string_view version);

class CAboutDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 100;
    static constexpr int kTextId = 1007;

    // `version` empty: this build's version.
    explicit CAboutDlg(QWidget* parent = nullptr, std::string_view version = {});

    QLabel* Text() const { return text_; }

private:
    QLabel* text_;
};

// This build's version, e.g. "2.3.1.6".
std::string_view BuildVersion();

}  // namespace orvane
