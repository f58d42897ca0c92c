/*
 * Builds an address field from four borderless line edits separated by dot labels inside a sunken
 * frame, and sends every key, focus change and mouse press of those edits through one event
 * filter. User typing arrives in OnEdited, which caps a value at 255 and moves on after three
 * digits; advancedTo_ remembers that move so that a dot typed next is swallowed. Entering from
 * outside sets wholeSelected_ through SelectWholeAddress, and the next digit, Backspace or Delete
 * first empties all octets through ClearForTyping. SetOctet, SetAddress, ClearAddress and SetText
 * write silently; only user edits, pastes and ClearForTyping emit OctetChanged.
 */
#include "dialogs/IPv4AddressEdit.h"

#include <algorithm>
#include <limits>

#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QStringList>

namespace orvane {

IPv4AddressEdit::IPv4AddressEdit(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);
    // One validator, owned by the frame rather than by any single edit, serves all four edits and
    // admits at most three digits; the empty text also matches, so an octet can stay blank.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    // The width of four zeros leaves room for three digits plus some margin.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("0000"));
    for (int i = 0; i < kOctets; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("octet%1").arg(i));
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaxLength(3);
        edit->setValidator(digits);
        edit->setFixedWidth(width);
        // Tab goes from the field to the next control; the dots and arrows move between octets.
        edit->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        // Every event of the edit reaches eventFilter first, which can swallow it by returning
        // true.
        edit->installEventFilter(this);
        // textEdited fires only for user changes and never for setText, so the silent setters
        // never reach OnEdited.
        connect(edit, &QLineEdit::textEdited, this, [this, i] { OnEdited(i); });
        // The menu's Paste takes a dotted address across the octets, as Ctrl+V does.
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        // A fresh standard menu is built on each request and deleted when it closes.
        connect(edit, &QWidget::customContextMenuRequested, this, [this, i, edit](const QPoint& at) {
            QMenu* menu = edit->createStandardContextMenu();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // The standard Paste action loses its own connections, so only the lambda below runs
            // when it is triggered.
            if (auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
                paste->disconnect();
                connect(paste, &QAction::triggered, this, [this, i, edit] {
                    // Paste returns false only for text without a dot; the ordinary line-edit
                    // paste then inserts it, still limited by the validator.
                    if (!Paste(i, QApplication::clipboard()->text()))
                        edit->paste();
                });
            }
            menu->popup(edit->mapToGlobal(at));
        });
        edits_[static_cast<std::size_t>(i)] = edit;
        layout->addWidget(edit);
        if (i + 1 < kOctets) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            layout->addWidget(dot);
        }
    }
    // Focus given to the frame itself goes to the first octet.
    setFocusProxy(edits_[0]);
}

// An out-of-range index gives null; Octet, SetOctet and FocusOctet all rely on this to ignore bad
// indexes.
QLineEdit* IPv4AddressEdit::OctetEdit(int index) const
{
    if (index < 0 || index >= kOctets)
        return nullptr;
    return edits_[static_cast<std::size_t>(index)];
}

void IPv4AddressEdit::SelectWholeAddress()
{
    // Once everything is selected, an earlier three-digit advance no longer applies.
    advancedTo_ = -1;
    // The click count restarts only on a fresh selection. The first-click path in eventFilter
    // calls this while wholeSelected_ is already true, so its clickedSinceEntered_ = true
    // survives.
    if (!wholeSelected_)
        clickedSinceEntered_ = false;
    wholeSelected_ = true;
    for (QLineEdit* edit : edits_)
        edit->selectAll();
}

void IPv4AddressEdit::ClearForTyping()
{
    // OctetChanged(i, -1) is emitted for each octet, so listeners see the address erased before
    // the typed digit lands.
    for (int i = 0; i < kOctets; ++i) {
        SetOctet(i, std::nullopt);
        emit OctetChanged(i, -1);
    }
    FocusOctet(0, true);
}

// Gives -1 for any object that is not one of the four edits, including null; eventFilter passes
// such objects on untouched.
int IPv4AddressEdit::IndexOf(QObject* object) const
{
    for (int i = 0; i < kOctets; ++i) {
        if (edits_[static_cast<std::size_t>(i)] == object)
            return i;
    }
    return -1;
}

// A blank or unparsable octet reads as none. A text above 255, such as "300", reads as 255.
std::optional<int> IPv4AddressEdit::Octet(int index) const
{
    const QLineEdit* edit = OctetEdit(index);
    if (edit == nullptr || edit->text().isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return std::min(value, 255);
}

// Values are clamped before writing: -5 becomes "0" and 300 becomes "255"; std::nullopt writes an
// empty text.
void IPv4AddressEdit::SetOctet(int index, std::optional<int> value)
{
    QLineEdit* edit = OctetEdit(index);
    if (edit == nullptr)
        return;
    edit->setText(value ? QString::number(std::clamp(*value, 0, 255)) : QString());
}

// Example: 192.168.(blank).1 gives 0xC0A80001 (3232235521) and returns 3.
int IPv4AddressEdit::GetAddress(std::uint32_t& address) const
{
    address = 0;
    int filled = 0;
    for (int i = 0; i < kOctets; ++i) {
        const std::optional<int> octet = Octet(i);
        if (octet)
            ++filled;
        // Shifting before adding leaves the first octet in the top byte after four rounds.
        address = (address << 8) | static_cast<std::uint32_t>(octet.value_or(0));
    }
    return filled;
}

// Example: 0x0A000001 writes 10, 0, 0, 1, taking the byte at shift 24 first.
void IPv4AddressEdit::SetAddress(std::uint32_t address)
{
    for (int i = 0; i < kOctets; ++i)
        SetOctet(i, static_cast<int>((address >> (8 * (3 - i))) & 0xFF));
}

void IPv4AddressEdit::ClearAddress()
{
    for (int i = 0; i < kOctets; ++i)
        SetOctet(i, std::nullopt);
}

// True only when every octet reads as none.
bool IPv4AddressEdit::IsBlank() const
{
    for (int i = 0; i < kOctets; ++i) {
        if (Octet(i))
            return false;
    }
    return true;
}

// Always four parts and three dots: with octets 192, 168 and two blanks the result is "192.168..".
QString IPv4AddressEdit::Text() const
{
    QStringList parts;
    for (int i = 0; i < kOctets; ++i) {
        const std::optional<int> octet = Octet(i);
        parts << (octet ? QString::number(*octet) : QString());
    }
    return parts.join(QLatin1Char('.'));
}

void IPv4AddressEdit::SetText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    std::array<int, kOctets> octets{};
    bool valid = parts.size() == kOctets;
    // The loop stops at the first bad part; the collected values are used only when all four
    // passed.
    for (int i = 0; valid && i < kOctets; ++i) {
        bool ok = false;
        const QString& part = parts[i];
        const int value = part.toInt(&ok);
        valid = ok && !part.isEmpty() && part.size() <= 3 && value >= 0 && value <= 255;
        octets[static_cast<std::size_t>(i)] = value;
    }
    if (!valid) {
        ClearAddress();
        return;
    }
    for (int i = 0; i < kOctets; ++i)
        SetOctet(i, octets[static_cast<std::size_t>(i)]);
}

// Runs only for user edits. Example: typing 3, 0, 0 makes "300", which is rewritten as "255" and
// reported as 255. Because the text now has three digits and the cursor sits at the end, focus
// moves to the next octet with its text selected.
void IPv4AddressEdit::OnEdited(int index)
{
    QLineEdit* edit = OctetEdit(index);
    bool ok = false;
    int value = edit->text().toInt(&ok);
    // An empty or unparsable text reports -1.
    if (edit->text().isEmpty() || !ok) {
        emit OctetChanged(index, -1);
        return;
    }
    if (value > 255) {
        value = 255;
        // setText does not emit textEdited, so this rewrite does not re-enter OnEdited. It also
        // leaves the cursor at the end, which the check below needs.
        edit->setText(QStringLiteral("255"));
    }
    emit OctetChanged(index, value);
    // The cursor must be at the end, so inserting a digit into the middle of a two-digit octet
    // does not jump away. The last octet has nowhere to move on to.
    if (edit->text().size() == 3 && edit->cursorPosition() == 3 && index + 1 < kOctets) {
        FocusOctet(index + 1, false);
        // Remembered so that a dot typed next ends this same octet instead of moving again.
        advancedTo_ = index + 1;
    }
}

bool IPv4AddressEdit::Paste(int index, const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.contains(QLatin1Char('.')))
        return false;  // digits: the octet takes them itself
    const QStringList parts = trimmed.split(QLatin1Char('.'));
    // Returning true for a refused paste keeps the plain paste from pushing dotted text into one
    // octet.
    if (parts.size() > kOctets - index)
        return true;
    std::array<int, kOctets> values{};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const int value = parts[i].toInt(&ok);
        // Anything but whole octets is refused whole rather than half taken.
        if (!ok || parts[i].isEmpty() || parts[i].size() > 3 || value < 0 || value > 255)
            return true;
        values[static_cast<std::size_t>(i)] = value;
    }
    // Nothing is written until every part has passed, so a refused paste leaves the field as it
    // was.
    for (int i = 0; i < parts.size(); ++i) {
        SetOctet(index + i, values[static_cast<std::size_t>(i)]);
        emit OctetChanged(index + i, values[static_cast<std::size_t>(i)]);
    }
    FocusOctet(index + static_cast<int>(parts.size()) - 1, true);
    return true;
}

// atEnd places the cursor after the text, used when moving back to keep editing. Otherwise the
// text is selected, so typing replaces it when moving forward.
void IPv4AddressEdit::FocusOctet(int index, bool atEnd)
{
    QLineEdit* edit = OctetEdit(index);
    if (edit == nullptr)
        return;
    edit->setFocus(Qt::OtherFocusReason);
    if (atEnd) {
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
    } else {
        edit->selectAll();
    }
}

bool IPv4AddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Events of objects other than the four edits go straight to the base class.
    const int index = IndexOf(watched);
    if (index < 0)
        return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Entered from elsewhere by the user (a click, Tab, the window's first focus):
        // the whole address is selected. Moves between the numbers keep no selection.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // When focus passes between octets, the previous octet's FocusOut found focus still
        // inside, so fromOutside stays false. FocusOctet's OtherFocusReason never selects the
        // whole address.
        const bool fromOutside = !focusInside_;
        focusInside_ = true;
        wholeSelected_ = false;
        if (fromOutside &&
            (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
             reason == Qt::ActiveWindowFocusReason || reason == Qt::ShortcutFocusReason)) {
            SelectWholeAddress();
        }
        return QFrame::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusOut) {
        // Decides from the widget that now holds focus whether the focus stayed within the four
        // edits.
        focusInside_ = IndexOf(QApplication::focusWidget()) >= 0;
        if (!focusInside_)
            wholeSelected_ = false;
        return QFrame::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // The first click after the field was entered keeps the whole address selected
        // (it would place the cursor, and the digits typed would land in one number);
        // the next one places the cursor, as in any line edit.
        if (wholeSelected_ && !clickedSinceEntered_) {
            // Returning true swallows the press, so the edit neither places its cursor nor drops
            // the selection.
            clickedSinceEntered_ = true;
            SelectWholeAddress();
            return true;
        }
        wholeSelected_ = false;
        return QFrame::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QLineEdit* edit = edits_[static_cast<std::size_t>(index)];
    // The whole selection lasts for only one key press, whatever the key.
    if (wholeSelected_) {
        wholeSelected_ = false;
        // The test uses the key's text, so keypad digits count as digits too.
        const bool digit = key->text().size() == 1 && key->text().front().isDigit();
        if (digit) {
            ClearForTyping();  // the digit then lands in the first, empty octet
            // After ClearForTyping, focus is in the first octet. A digit pressed in another octet
            // is re-sent there as a new event and the original is swallowed; in octet 0 the
            // original simply goes on.
            if (index != 0) {
                QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
                QApplication::sendEvent(edits_[0], &again);
                return true;
            }
            return QFrame::eventFilter(watched, event);
        }
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
            ClearForTyping();
            return true;
        }
        // Any other key keeps only the focused octet's selection.
        for (QLineEdit* other : edits_)
            if (other != edit)
                other->deselect();
    }
    // Read and reset before any other handling, so only the key right after an automatic advance
    // sees it.
    const bool justAdvanced = advancedTo_ == index;
    advancedTo_ = -1;
    // Checked before the switch, so Ctrl+V with dotted text fills several octets; other text goes
    // on to the edit.
    if (key->matches(QKeySequence::Paste)) {
        if (Paste(index, QApplication::clipboard()->text()))
            return true;
        return QFrame::eventFilter(watched, event);
    }
    switch (key->key()) {
    // Example for "127.10.": after "127" focus has already moved, so the first dot is eaten. After
    // "10" the dot moves to octet 2. A dot in an empty octet is swallowed without moving, so ".."
    // skips no octet.
    case Qt::Key_Period:
    case Qt::Key_Space:
        // Three digits already moved on: this dot ends the same octet.
        if (justAdvanced)
            return true;
        if (!edit->text().isEmpty() && index + 1 < kOctets)
            FocusOctet(index + 1, false);
        return true;
    case Qt::Key_Backspace:
        // With a selection, Backspace deletes it as usual instead of moving back.
        if (edit->cursorPosition() == 0 && !edit->hasSelectedText() && index > 0) {
            FocusOctet(index - 1, true);
            return true;
        }
        break;
    case Qt::Key_Left:
        if (edit->cursorPosition() == 0 && index > 0) {
            FocusOctet(index - 1, true);
            return true;
        }
        break;
    case Qt::Key_Right:
        // Moving right selects the next octet's text, as FocusOctet does with atEnd false.
        if (edit->cursorPosition() == edit->text().size() && index + 1 < kOctets) {
            FocusOctet(index + 1, false);
            return true;
        }
        break;
    default: break;
    }
    return QFrame::eventFilter(watched, event);
}

// Receives presses that land outside the four edits: the dots, the frame and the margins.
void IPv4AddressEdit::mousePressEvent(QMouseEvent* event)
{
    if (!focusInside_ || (wholeSelected_ && !clickedSinceEntered_)) {
        // Entering by this click (or the first click since): the whole address selected.
        if (!focusInside_)
            edits_[0]->setFocus(Qt::MouseFocusReason);
        SelectWholeAddress();
        clickedSinceEntered_ = true;
        event->accept();
        return;
    }
    wholeSelected_ = false;
    // A click on the field between the numbers (a dot, the frame, the margins) goes to
    // the nearest octet, as a click anywhere in a line edit does; else the focus stayed
    // where it was and what the user typed next went there.
    const int x = qRound(event->position().x());
    // Each edit's distance is horizontal only and is 0 inside its box. Ties keep the lower index
    // because of the strict <, so a click exactly midway between octets 0 and 1 goes to octet 0.
    int nearest = 0;
    int best = std::numeric_limits<int>::max();
    for (int i = 0; i < kOctets; ++i) {
        const QRect box = edits_[static_cast<std::size_t>(i)]->geometry();
        const int distance = x < box.left() ? box.left() - x : x > box.right() ? x - box.right() : 0;
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    FocusOctet(nearest, true);
    event->accept();
}

void IPv4AddressEdit::changeEvent(QEvent* event)
{
    // A disabled field greys its background like a disabled line edit.
    if (event->type() == QEvent::EnabledChange)
        setBackgroundRole(isEnabled() ? QPalette::Base : QPalette::Window);
    // The base class still handles every change, this one included.
    QFrame::changeEvent(event);
}

}  // namespace orvane
