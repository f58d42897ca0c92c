/*
 * Holds the settings dialog and the conversions around it. Free functions translate between the
 * stored Settings strings and SiteSettingsForm. CSettingsDlg edits a working copy of the form's
 * site logins (editing_) along with the discovery and model-list fields. Each edit ends in
 * ShowLogins or Validate, which recompute which buttons are usable and the status lines, and
 * enable OK only when the targets and the update server check out. accept validates again, copies
 * the widgets into form_, hands it to context_.apply, and may stay open once to show a problem
 * that apply reports.
 */
#include "dialogs/CSettingsDlg.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/Settings.h"
#include "core/UrlParser.h"
#include "dialogs/CUpdateModelList.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/LoginDialog.h"
#include "search/DiscoveryTargets.h"

namespace orvane {

namespace {

// One range serves both reading stored values and the spin box, so a stored rate is clamped as the
// spin box would clamp it.
constexpr int kMinimumRate = 100;
constexpr int kMaximumRate = 100000;
constexpr int kMinimumWidth = 520;

QLabel* Note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void ShowProblem(QLabel* label, const QString& text, bool problem)
{
    // An empty style sheet removes the problem colour left by an earlier call.
    label->setText(text);
    label->setStyleSheet(problem ? QStringLiteral("color: #b00020;") : QString());
}

}  // namespace

int StartKindFromText(std::string_view text)
{
    // Any other text, including empty or unknown values, reads as the maker kind.
    if (text == "all")
        return kStartKindAll;
    if (text == "onvif")
        return kStartKindOnvif;
    return kStartKindMaker;
}

std::string StartKindText(int kind)
{
    // Kinds other than all and onvif are written as "maker", so the round trip with
    // StartKindFromText is stable.
    return kind == kStartKindAll ? "all" : kind == kStartKindOnvif ? "onvif" : "maker";
}

SiteSettingsForm ReadSiteSettings(const Settings& settings)
{
    SiteSettingsForm form;
    form.targets = settings.Get(settings_keys::DiscoveryTargets);
    const std::string rate = settings.Get(settings_keys::DiscoveryUnicastRate);
    form.unicastRate = kDefaultUnicastRate;
    // Only digits, fewer than eight of them, so stoi cannot throw or overflow. "250000" clamps to
    // 100000 and "50" to 100. "", "-5" and "12a" keep the default.
    if (!rate.empty() && rate.find_first_not_of("0123456789") == std::string::npos && rate.size() < 8)
        form.unicastRate = std::clamp(std::stoi(rate), kMinimumRate, kMaximumRate);
    form.startKind = StartKindFromText(settings.Get(settings_keys::DiscoveryStartKinds));
    form.updateServer = settings.Get(settings_keys::ModelListUpdateServer);
    form.clearText = CheckerClearTextLogins(settings);
    return form;
}

void WriteSiteSettings(const SiteSettingsForm& form, Settings& settings)
{
    // A value equal to the default is not stored, so a later default applies to it.
    const auto store = [&settings](std::string_view key, const std::string& value, const std::string& standard) {
        if (value == standard)
            settings.Reset(key);
        else
            settings.Set(key, value);
    };
    // A default equal to an empty string means clearing the targets removes the key.
    store(settings_keys::DiscoveryTargets, form.targets, {});
    // The rate is compared as text, so the default rate removes the key.
    store(settings_keys::DiscoveryUnicastRate, std::to_string(form.unicastRate), std::to_string(kDefaultUnicastRate));
    // The maker kind is the default; choosing it removes the key.
    store(settings_keys::DiscoveryStartKinds, StartKindText(form.startKind), StartKindText(kStartKindMaker));
    store(settings_keys::ModelListUpdateServer, form.updateServer, {});
    store(settings_keys::ClearTextLogins, std::string(ToSettingText(form.clearText)),
          std::string(ToSettingText(ClearTextLogins::MakerFamilies)));
}

std::string CheckUpdateServer(std::string_view address)
{
    // No address means no server, which is allowed.
    if (address.empty())
        return {};
    std::string text(address);
    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos ||
        (text.compare(0, schemeEnd, "http") != 0 && text.compare(0, schemeEnd, "https") != 0))
        return "The address must start with http:// or https://.";
    if (text.find('/', schemeEnd + 3) == std::string::npos)
        text += '/';
    ParsedUrl url;
    if (!ParseUrl(text, url) || url.host.empty())
        return "This is no server address.";
    return {};
}

// editing_ starts as a copy of form_.logins; the form's own list changes only in accept.
CSettingsDlg::CSettingsDlg(SiteSettingsForm form, Context context, QWidget* parent)
    : QDialog(parent), form_(std::move(form)), context_(std::move(context)), editing_(form_.logins),
      logins_(new QListWidget(this)), secretNote_(nullptr), applyProblem_(new QLabel(this)),
      add_(new QPushButton(QStringLiteral("Add..."), this)), edit_(new QPushButton(QStringLiteral("Edit..."), this)),
      remove_(new QPushButton(QStringLiteral("Remove"), this)), up_(new QPushButton(QStringLiteral("Move Up"), this)),
      down_(new QPushButton(QStringLiteral("Move Down"), this)),
      factory_(new QPushButton(QStringLiteral("Add Maker's Default"), this)), targets_(new QLineEdit(this)),
      targetsStatus_(new QLabel(this)), rate_(new QSpinBox(this)), startKinds_(new QComboBox(this)),
      clearText_(new QComboBox(this)), server_(new QLineEdit(this)), serverStatus_(new QLabel(this)),
      listVersion_(new QLabel(this))
{
    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowTitle(QStringLiteral("Settings"));

    // --- site logins ---
    auto* loginsBox = new QGroupBox(QStringLiteral("Site logins"), this);
    logins_->setObjectName(QStringLiteral("siteLogins"));
    for (auto [button, name] :
         {std::pair{add_, "addLogin"}, std::pair{edit_, "editLogin"}, std::pair{remove_, "removeLogin"},
          std::pair{up_, "moveLoginUp"}, std::pair{down_, "moveLoginDown"}, std::pair{factory_, "addFactoryLogin"}}) {
        button->setObjectName(QString::fromLatin1(name));
        // Not auto-default, so Enter goes to the dialog's default button rather than whichever
        // login button has focus.
        button->setAutoDefault(false);
    }
    auto* loginButtons = new QVBoxLayout;
    for (QPushButton* button : {add_, edit_, remove_, up_, down_, factory_})
        loginButtons->addWidget(button);
    loginButtons->addStretch(1);
    auto* loginRow = new QHBoxLayout;
    loginRow->addWidget(logins_, 1);
    loginRow->addLayout(loginButtons);
    auto* loginsLayout = new QVBoxLayout(loginsBox);
    loginsLayout->addWidget(Note(QStringLiteral("Devices whose own login is refused are offered these logins, in this "
                                                "order, before they show \"Need Login\"; a device keeps the one it "
                                                "accepts. Each device is offered at most %1 logins a search, because "
                                                "many cameras lock an account after a few refused logins.")
                                     .arg(kMaxLoginTries),
                                 loginsBox));
    loginsLayout->addLayout(loginRow);
    // The first text reflects context_.secretsPersistent; accept may later replace it when the
    // store refuses the passwords.
    secretNote_ = Note(context_.secretsPersistent ? QStringLiteral("Passwords are kept in the system's secret store, "
                                                                   "never in the settings file.")
                                                  : QStringLiteral("No secret store is available: passwords are "
                                                                   "kept only while Orvane runs and must be entered "
                                                                   "again after a restart."),
                       loginsBox);
    secretNote_->setObjectName(QStringLiteral("secretStoreNote"));
    loginsLayout->addWidget(secretNote_);
    // In the order of ClearTextLogins.
    clearText_->setObjectName(QStringLiteral("clearTextLogins"));
    clearText_->addItems({QStringLiteral("Never"), QStringLiteral("To the maker's devices that need it"),
                          QStringLiteral("To every device that needs it")});
    // The combo index is the ClearTextLogins value, which depends on the item order above.
    clearText_->setCurrentIndex(static_cast<int>(form_.clearText));
    auto* clearTextForm = new QFormLayout;
    clearTextForm->addRow(QStringLiteral("Send in clear text:"), clearText_);
    loginsLayout->addWidget(Note(QStringLiteral("Site logins go to a device by challenge-response (HTTP Digest, "
                                                "WS-Security digest) where it offers one. Some devices take a login "
                                                "only in clear text (HTTP Basic, a query string), which any device "
                                                "answering the search, a rogue one too, can read."),
                                 loginsBox));
    loginsLayout->addLayout(clearTextForm);

    // --- discovery ---
    auto* discoveryBox = new QGroupBox(QStringLiteral("Discovery"), this);
    targets_->setObjectName(QStringLiteral("targets"));
    targets_->setPlaceholderText(QStringLiteral("e.g. 10.1.0.0/24, 10.2.0.9"));
    targets_->setText(QString::fromStdString(form_.targets));
    targetsStatus_->setObjectName(QStringLiteral("targetsStatus"));
    targetsStatus_->setWordWrap(true);
    targetsStatus_->setTextFormat(Qt::PlainText);
    rate_->setObjectName(QStringLiteral("unicastRate"));
    rate_->setRange(kMinimumRate, kMaximumRate);
    rate_->setSingleStep(100);
    rate_->setSuffix(QStringLiteral(" requests/s"));
    // A rate of zero or less shows the default; other values are clamped by the spin box's range.
    rate_->setValue(form_.unicastRate > 0 ? form_.unicastRate : kDefaultUnicastRate);
    startKinds_->setObjectName(QStringLiteral("startKinds"));
    startKinds_->addItems(
        {QStringLiteral("All Device"), QStringLiteral("IP Device Only"), QStringLiteral("Onvif Device Only")});
    // Clamped so a stray stored kind still selects one of the three items.
    startKinds_->setCurrentIndex(std::clamp(form_.startKind, 0, 2));
    auto* discoveryForm = new QFormLayout(discoveryBox);
    discoveryForm->addRow(Note(QStringLiteral("Extra targets reach cameras on other subnets and VLANs, which "
                                              "broadcasts do not reach: addresses and CIDR ranges, separated by "
                                              "commas or spaces. Each address is asked on its own, so the list "
                                              "holds at most %1 addresses in all (one /16).")
                                   .arg(kMaxDiscoveryTargets),
                               discoveryBox));
    discoveryForm->addRow(QStringLiteral("Extra targets:"), targets_);
    discoveryForm->addRow(QString(), targetsStatus_);
    discoveryForm->addRow(QStringLiteral("Unicast pace:"), rate_);
    discoveryForm->addRow(QStringLiteral("Search at start:"), startKinds_);

    // --- model list ---
    auto* listBox = new QGroupBox(QStringLiteral("Model list"), this);
    server_->setObjectName(QStringLiteral("updateServer"));
    server_->setPlaceholderText(QStringLiteral("none: update from a file (e.g. https://updates.example.com)"));
    server_->setText(QString::fromStdString(form_.updateServer));
    serverStatus_->setObjectName(QStringLiteral("updateServerStatus"));
    serverStatus_->setTextFormat(Qt::PlainText);
    listVersion_->setObjectName(QStringLiteral("modelListVersion"));
    listVersion_->setTextFormat(Qt::PlainText);
    // A missing model list gets its own line instead of version text.
    if (!context_.modelList) {
        listVersion_->setText(QStringLiteral("No model list is installed."));
    } else {
        const QString version =
            context_.modelList->version.empty()
                ? QStringLiteral("no version")
                : QStringLiteral("version %1").arg(QString::fromStdString(context_.modelList->version));
        const QString date = context_.modelList->date.empty()
                                 ? QString()
                                 : QStringLiteral(" of %1").arg(QString::fromStdString(context_.modelList->date));
        listVersion_->setText(QStringLiteral("Installed list: %1%2").arg(version, date));
    }
    auto* listForm = new QFormLayout(listBox);
    listForm->addRow(QStringLiteral("Update server:"), server_);
    listForm->addRow(QString(), serverStatus_);
    listForm->addRow(listVersion_);

    applyProblem_->setObjectName(QStringLiteral("applyProblem"));
    applyProblem_->setWordWrap(true);
    applyProblem_->setTextFormat(Qt::PlainText);
    applyProblem_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(loginsBox);
    layout->addWidget(discoveryBox);
    layout->addWidget(listBox);
    layout->addWidget(applyProblem_);
    layout->addWidget(MakeOkCancelButtons(this));
    setMinimumWidth(kMinimumWidth);
    // The notes wrap, so the height the dialog needs grows as it narrows, which the
    // layout's own minimum does not count: shown on a laptop's screen it was squeezed
    // until the login buttons were slivers. Its narrowest shape is its smallest.
    setMinimumHeight(layout->totalHeightForWidth(kMinimumWidth));

    connect(add_, &QPushButton::clicked, this, [this] { AddLogin(); });
    connect(edit_, &QPushButton::clicked, this, [this] { EditLogin(); });
    connect(logins_, &QListWidget::itemDoubleClicked, this, [this] { EditLogin(); });
    connect(remove_, &QPushButton::clicked, this, [this] { RemoveLogin(); });
    connect(up_, &QPushButton::clicked, this, [this] { MoveLogin(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveLogin(1); });
    connect(factory_, &QPushButton::clicked, this, [this] { RestoreFactoryLogin(); });
    // A new selection changes which login buttons are usable.
    connect(logins_, &QListWidget::currentRowChanged, this, [this] { Validate(); });
    connect(targets_, &QLineEdit::textChanged, this, [this] { Validate(); });
    connect(server_, &QLineEdit::textChanged, this, [this] { Validate(); });

    // Selects the first login if any. ShowLogins ends in Validate, which sets OK's first state;
    // the buttons already exist, since MakeOkCancelButtons ran above.
    ShowLogins(editing_.empty() ? -1 : 0);
}

QPushButton* CSettingsDlg::OkButton() const
{
    // May return nullptr; Validate and accept both allow for that.
    return DialogButton(this, kIdOk);
}

void CSettingsDlg::ShowLogins(int current)
{
    // The whole list is rebuilt from editing_ on each call, so list rows and vector entries stay
    // index for index.
    logins_->clear();
    for (const SiteLogin& login : editing_) {
        QString text = QString::fromStdString(login.login.userName);
        // The maker's-default mark takes precedence over the no-password mark.
        if (login.factory)
            text += QStringLiteral("  (maker's default)");
        else if (login.login.password.empty())
            text += QStringLiteral("  (no password)");
        logins_->addItem(text);
    }
    // -1, or a row out of range, leaves nothing selected.
    if (current >= 0 && current < logins_->count())
        logins_->setCurrentRow(current);
    Validate();
}

void CSettingsDlg::Validate()
{
    const int row = logins_->currentRow();
    // currentRow is -1 with no selection; the size check guards the editing_ index below.
    const bool selected = row >= 0 && row < static_cast<int>(editing_.size());
    // The maker's default can be removed or moved, but never edited.
    edit_->setEnabled(selected && !editing_[static_cast<std::size_t>(row)].factory);
    remove_->setEnabled(selected);
    up_->setEnabled(selected && row > 0);
    down_->setEnabled(selected && row + 1 < static_cast<int>(editing_.size()));
    add_->setEnabled(editing_.size() < static_cast<std::size_t>(kMaxSiteLogins));
    // At most one maker's default can be in the list.
    factory_->setEnabled(std::none_of(editing_.begin(), editing_.end(), [](const SiteLogin& l) { return l.factory; }));

    bool good = true;
    const std::string targets = targets_->text().toStdString();
    DiscoveryTargets parsed;
    std::string error;
    // Text made only of blanks, tabs, commas and semicolons counts as no targets: "  , " shows the
    // broadcast note and leaves OK enabled.
    if (targets.find_first_not_of(" \t,;") == std::string::npos) {
        ShowProblem(targetsStatus_, QStringLiteral("None: searches go by broadcast and multicast only."), false);
    } else if (ParseDiscoveryTargets(targets, parsed, error)) {
        ShowProblem(targetsStatus_, QStringLiteral("%1 address(es).").arg(parsed.addresses.size()), false);
    } else {
        ShowProblem(targetsStatus_, QString::fromStdString(error), true);
        good = false;
    }
    // An empty address yields no problem, so a blank server never blocks OK; it only gets the
    // "None" status text.
    const std::string serverProblem = CheckUpdateServer(server_->text().trimmed().toStdString());
    if (server_->text().trimmed().isEmpty())
        ShowProblem(serverStatus_, QStringLiteral("None: update the model list from a file."), false);
    else
        ShowProblem(serverStatus_, QString::fromStdString(serverProblem), !serverProblem.empty());
    good = good && serverProblem.empty();
    // OK is enabled only when both the targets and the server pass.
    if (QPushButton* ok = OkButton())
        ok->setEnabled(good);
}

bool CSettingsDlg::Prompt(const QString& title, std::string& user, std::string& password)
{
    // A promptLogin hook in the context replaces the login dialog; user and password are in/out
    // and arrive prefilled.
    if (context_.promptLogin)
        return context_.promptLogin(this, title, user, password);
    LoginDialog dialog(user, password, this);
    dialog.setWindowTitle(title);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user = dialog.User();
    password = dialog.Password();
    return true;
}

bool CSettingsDlg::AddLogin()
{
    if (editing_.size() >= static_cast<std::size_t>(kMaxSiteLogins))
        return false;
    std::string user;
    std::string password;
    // Cancel or an empty user name adds nothing; an empty password is kept and shown as "(no
    // password)".
    if (!Prompt(QStringLiteral("Add Site Login"), user, password) || user.empty())
        return false;
    // New logins go to the end of the order and become the selection.
    editing_.push_back(SiteLogin{{user, password}, false});
    ShowLogins(static_cast<int>(editing_.size()) - 1);
    return true;
}

bool CSettingsDlg::EditLogin()
{
    const int row = logins_->currentRow();
    // Nothing selected, or the maker's default selected, means nothing to edit.
    if (row < 0 || row >= static_cast<int>(editing_.size()) || editing_[static_cast<std::size_t>(row)].factory)
        return false;
    SiteLogin& login = editing_[static_cast<std::size_t>(row)];
    std::string user = login.login.userName;
    std::string password = login.login.password;
    if (!Prompt(QStringLiteral("Edit Site Login"), user, password) || user.empty())
        return false;
    login.login = {user, password};
    ShowLogins(row);
    return true;
}

void CSettingsDlg::RemoveLogin()
{
    const int row = logins_->currentRow();
    if (row < 0 || row >= static_cast<int>(editing_.size()))
        return;
    editing_.erase(editing_.begin() + row);
    // Selects the row that moved up into place, or the new last row. Removing row 2 of 3 selects
    // row 1; emptying the list selects nothing.
    ShowLogins(std::min(row, static_cast<int>(editing_.size()) - 1));
}

void CSettingsDlg::MoveLogin(int step)
{
    const int row = logins_->currentRow();
    const int to = row + step;
    // A move past either end is ignored.
    if (row < 0 || to < 0 || row >= static_cast<int>(editing_.size()) || to >= static_cast<int>(editing_.size()))
        return;
    std::swap(editing_[static_cast<std::size_t>(row)], editing_[static_cast<std::size_t>(to)]);
    ShowLogins(to);
}

void CSettingsDlg::RestoreFactoryLogin()
{
    if (std::any_of(editing_.begin(), editing_.end(), [](const SiteLogin& l) { return l.factory; }))
        return;
    // A copy of the context's login, marked as the maker's default.
    SiteLogin factory = context_.factory;
    factory.factory = true;
    // Put first, so it leads the order the logins are offered in.
    editing_.insert(editing_.begin(), factory);
    ShowLogins(0);
}

void CSettingsDlg::accept()
{
    // Validate again, so accept reached through Enter is blocked like a click on a disabled OK;
    // without an OK button nothing blocks.
    Validate();
    if (QPushButton* ok = OkButton(); ok != nullptr && !ok->isEnabled())
        return;
    form_.logins = editing_;
    // Targets and server are stored trimmed, as Validate checked them.
    form_.targets = targets_->text().trimmed().toStdString();
    form_.unicastRate = rate_->value();
    form_.startKind = startKinds_->currentIndex();
    // Clamped to the three ClearTextLogins values.
    form_.clearText = static_cast<ClearTextLogins>(std::clamp(clearText_->currentIndex(), 0, 2));
    form_.updateServer = server_->text().trimmed().toStdString();
    // Without an apply hook the dialog just closes with form_ updated.
    if (context_.apply) {
        const ApplyResult result = context_.apply(form_);
        // The note changes only when the store was expected to work and apply reports it did not.
        // The dialog still closes unless a problem follows.
        if (!result.secretsPersistent && context_.secretsPersistent) {
            context_.secretsPersistent = false;
            ShowProblem(secretNote_,
                        QStringLiteral("The secret store refused the passwords: they are kept only while Orvane runs "
                                       "and must be entered again after a restart."),
                        true);
        }
        // problemShown_ stays true, so the next OK closes even if apply reports a problem again;
        // the form is applied on both presses.
        if (!result.problem.empty() && !problemShown_) {
            // Stays open once, so the user reads it where the passwords were typed.
            problemShown_ = true;
            ShowProblem(applyProblem_, QString::fromStdString(result.problem), true);
            applyProblem_->show();
            return;
        }
    }
    // Reached with form_ holding the accepted values for the caller to read.
    QDialog::accept();
}

}  // namespace orvane
