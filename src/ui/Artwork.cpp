/*
 * Draws the status, command, tree, toolbar and application images in code, with QPainter on
 * pixmaps filled transparent. Private helpers each draw one shape (badge, camera, folder, arrow,
 * chip, key, gear, globe) at fixed coordinates on a 16-unit grid, with antialiasing. The public
 * functions pick a picture by index or command id and combine these helpers. Watermark and
 * ApplicationIcon scale the grid by size/16 onto larger pixmaps. An index that no case handles
 * yields a blank pixmap, or a null icon from ToolbarIcon.
 */
#include "ui/Artwork.h"

#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "views/CommandIds.h"
#include "views/DeviceTreeNode.h"
#include "views/ReportColumns.h"

namespace orvane::artwork {

namespace {

// A new QPixmap's contents are undefined, so it is filled transparent first; the defaults give the
// square image size.
QPixmap Blank(int width = kImageSize, int height = kImageSize)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Set on every painter here. Shapes sit on half-unit coordinates, so a 1-wide outline at 1.5 is
// centred on a pixel row.
void Antialias(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// A round badge with a shine, the base of the status images.
void Badge(QPainter& p, const QColor& light, const QColor& dark)
{
    // The gradient runs light to dark from (6,5) with radius 9, which puts the shine in the upper
    // left of the circle spanning 1.5 to 14.5.
    QRadialGradient fill(QPointF(6, 5), 9);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    p.setPen(QPen(dark.darker(140), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
}

QPen WhitePen(double width)
{
    QPen pen(Qt::white, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A small camera body seen from the front-left, the base of several images.
void Camera(QPainter& p, const QColor& body, double x, double y, double scale = 1.0)
{
    // save and restore keep the translate and scale from reaching later drawing. The body is 10 by
    // 6 units with the lens on its right, so at scale 0.75 it shrinks to about 7.5 by 4.5.
    p.save();
    p.translate(x, y);
    p.scale(scale, scale);
    p.setPen(QPen(body.darker(160), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(0.5, 2.5, 10, 6), 1.5, 1.5);
    p.setBrush(QColor(40, 40, 48));
    p.drawEllipse(QRectF(8, 3.5, 4.5, 4));
    p.setBrush(QColor(110, 170, 240));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(9.2, 4.6, 2, 1.8));
    p.restore();
}

// All points are fractions of r, so the same folder fits both the 16-unit images and the stretched
// watermark. The back with its tab is drawn first, and the front flap over it.
void Folder(QPainter& p, const QRectF& r, bool open)
{
    const QColor back(226, 178, 66);
    const QColor front(250, 210, 100);
    p.setPen(QPen(QColor(160, 115, 30), 1));
    p.setBrush(back);
    QPainterPath tab;
    tab.moveTo(r.left(), r.top() + r.height() * 0.15);
    tab.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.15);
    tab.lineTo(r.left() + r.width() * 0.48, r.top() + r.height() * 0.28);
    tab.lineTo(r.right(), r.top() + r.height() * 0.28);
    tab.lineTo(r.right(), r.bottom());
    tab.lineTo(r.left(), r.bottom());
    tab.closeSubpath();
    p.drawPath(tab);
    p.setBrush(front);
    QPainterPath flap;
    // The open flap slants: its top edge starts 14% in, reaches 6% of the width past r's right
    // side, and sits at 45% of the height instead of 40%. For r = (1.5, 2.5, 13, 11), the closed
    // flap's top is at y 6.9 and the open one's at 6.45.
    if (open) {
        flap.moveTo(r.left() + r.width() * 0.14, r.top() + r.height() * 0.45);
        flap.lineTo(r.right() + r.width() * 0.06, r.top() + r.height() * 0.45);
        flap.lineTo(r.right() - r.width() * 0.08, r.bottom());
        flap.lineTo(r.left(), r.bottom());
    } else {
        flap.moveTo(r.left(), r.top() + r.height() * 0.40);
        flap.lineTo(r.right(), r.top() + r.height() * 0.40);
        flap.lineTo(r.right(), r.bottom());
        flap.lineTo(r.left(), r.bottom());
    }
    flap.closeSubpath();
    p.drawPath(flap);
}

// An upward arrow: a head 10 wide and 5 tall with its tip at (cx, top), on a 4-wide shaft down to
// bottom. With cx 8, top 0.5 and bottom 9, the head spans y 0.5 to 5.5 and the shaft ends just
// above the chip's top at 9.5.
void Arrow(QPainter& p, const QColor& color, double cx, double top, double bottom)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath arrow;
    arrow.moveTo(cx, top);
    arrow.lineTo(cx + 5, top + 5);
    arrow.lineTo(cx + 2, top + 5);
    arrow.lineTo(cx + 2, bottom);
    arrow.lineTo(cx - 2, bottom);
    arrow.lineTo(cx - 2, top + 5);
    arrow.lineTo(cx - 5, top + 5);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

// A 9-by-5 body at the foot of the image, with pins at x 5, 7, 9 and 11 below it, which leaves the
// space above for an arrow.
void Chip(QPainter& p)
{
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(90, 96, 104));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
    p.setPen(QPen(QColor(170, 170, 170), 1));
    for (int x = 5; x <= 11; x += 2)
        p.drawLine(QPointF(x, 15.5), QPointF(x, 14.6));
}

// A ring, a shaft running right and two teeth below its end, then a white hole in the ring.
void Key(QPainter& p, const QColor& color)
{
    p.setPen(QPen(color.darker(150), 1));
    p.setBrush(color);
    p.drawEllipse(QRectF(1.5, 4.5, 6, 6));
    p.drawRect(QRectF(7, 6.5, 7.5, 2));
    p.drawRect(QRectF(11.5, 8, 1.5, 2.5));
    p.drawRect(QRectF(13, 8, 1.5, 3));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(3.2, 6.2, 2.4, 2.4));
}

// Walks 16 points at steps of pi/8 (22.5 degrees), alternating between outer and 0.72 of it, which
// gives 8 teeth; with outer 4.2 the roots lie at 3.024. The added circle of radius 0.3 times outer
// (1.26 here) becomes a hole under the odd-even fill.
void Gear(QPainter& p, const QPointF& c, double outer, const QColor& color)
{
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const double angle = i * 3.14159265358979 / teeth;
        const double r = (i % 2 == 0) ? outer : outer * 0.72;
        const QPointF point(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    gear.addEllipse(c, outer * 0.3, outer * 0.3);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(color.darker(150), 0.8));
    p.setBrush(color);
    p.drawPath(gear);
}

// The same round base and shading as Badge, in blue, with one meridian ellipse and three parallels
// drawn over it unfilled.
void Globe(QPainter& p)
{
    QRadialGradient fill(QPointF(6, 5), 9);
    fill.setColorAt(0, QColor(140, 200, 255));
    fill.setColorAt(1, QColor(30, 100, 200));
    p.setPen(QPen(QColor(20, 70, 150), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(230, 245, 255), 0.8));
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    p.drawLine(QPointF(2.5, 4.8), QPointF(13.5, 4.8));
    p.drawLine(QPointF(2.5, 11.2), QPointF(13.5, 11.2));
}

}  // namespace

// Picks the picture for a status_image constant. Qt arc angles are in sixteenths of a degree, so
// 160 * 16 means 160 degrees.
QPixmap StatusImage(int index)
{
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    Antialias(p);
    switch (index) {
    case status_image::kNotChecked: {
        Badge(p, QColor(235, 235, 235), QColor(150, 150, 150));
        p.setPen(WhitePen(1.6));
        p.setPen(QPen(QColor(90, 90, 90), 1.6, Qt::SolidLine, Qt::RoundCap));
        // An arc from 160 degrees sweeping 250 degrees clockwise forms the hook of a question
        // mark; the short line and the point below it finish the mark.
        p.drawArc(QRectF(5.5, 4, 5, 4.5), 160 * 16, -250 * 16);
        p.drawLine(QPointF(8, 8.6), QPointF(8, 9.6));
        p.drawPoint(QPointF(8, 12));
        break;
    }
    case status_image::kConnected: {
        Badge(p, QColor(150, 235, 130), QColor(30, 150, 40));
        p.setPen(WhitePen(2));
        p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5)}));
        break;
    }
    case status_image::kConnectionFailed: {
        Badge(p, QColor(255, 150, 140), QColor(200, 30, 30));
        p.setPen(WhitePen(2));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    }
    case status_image::kNeedLogin: {
        Badge(p, QColor(255, 230, 130), QColor(220, 150, 20));
        // a padlock
        p.setPen(QPen(QColor(90, 60, 10), 1.3));
        p.setBrush(Qt::NoBrush);
        // The shackle is the upper half of a 5-by-6 ellipse, from 0 to 180 degrees, with short
        // legs down to the body at y 7.5.
        p.drawArc(QRectF(5.5, 3.5, 5, 6), 0, 180 * 16);
        p.drawLine(QPointF(5.5, 6.5), QPointF(5.5, 7.5));
        p.drawLine(QPointF(10.5, 6.5), QPointF(10.5, 7.5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 60, 10));
        p.drawRoundedRect(QRectF(4.5, 7.5, 7, 5), 1, 1);
        break;
    }
    default: break;
    }
    return pixmap;
}

// Indexes 0 to 6 are fixed positions. TreeCommandImage reuses 0, 3 and 6, so reordering here also
// changes the tree's images.
QPixmap CommandImage(int index)
{
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    Antialias(p);
    switch (index) {
    case 0:  // remote setup: a camera with a gear
        Camera(p, QColor(200, 205, 215), 0, 0);
        Gear(p, QPointF(11, 11.5), 4.2, QColor(120, 130, 150));
        break;
    case 1: {  // quick view: a monitor with a picture
        p.setPen(QPen(QColor(50, 50, 60), 1));
        p.setBrush(QColor(70, 80, 95));
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 1, 1);
        QLinearGradient sky(0, 3, 0, 11);
        sky.setColorAt(0, QColor(120, 190, 255));
        sky.setColorAt(1, QColor(60, 160, 80));
        p.setPen(Qt::NoPen);
        p.setBrush(sky);
        p.drawRect(QRectF(3, 4, 10, 6));
        p.setBrush(QColor(70, 80, 95));
        p.drawRect(QRectF(6.5, 11.5, 3, 2));
        p.drawRect(QRectF(4.5, 13.5, 7, 1.5));
        break;
    }
    case 2: {  // assign IP: "IP" on a network plug
        p.setPen(QPen(QColor(20, 80, 160), 1));
        p.setBrush(QColor(60, 130, 220));
        p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2, 2);
        QFont font;
        // A pixel size rather than a point size keeps the text at 8 pixels on every screen, so it
        // fits the 9-unit plate.
        font.setPixelSize(8);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(1.5, 3.5, 13, 9), Qt::AlignCenter, QStringLiteral("IP"));
        p.setPen(QPen(QColor(20, 80, 160), 1.5));
        p.drawLine(QPointF(5, 12.5), QPointF(5, 15));
        p.drawLine(QPointF(11, 12.5), QPointF(11, 15));
        break;
    }
    case 3:  // upgrade firmware: a green arrow over a chip
        Chip(p);
        Arrow(p, QColor(40, 170, 60), 8, 0.5, 9);
        break;
    case 4:  // log in
        Key(p, QColor(240, 195, 60));
        break;
    case 5:  // open web page
        Globe(p);
        break;
    case 6:  // emergency upgrade: a red arrow over a chip
        Chip(p);
        Arrow(p, QColor(215, 40, 40), 8, 0.5, 9);
        break;
    default: break;
    }
    return pixmap;
}

// Maps the tree's command indexes onto command images; any other index gets a blank pixmap with
// nothing drawn.
QPixmap TreeCommandImage(int index)
{
    switch (index) {
    case 0: return CommandImage(0);  // quick setup
    case 1: return CommandImage(3);  // upgrade firmware
    case 2: return CommandImage(6);  // emergency upgrade
    default: return Blank();
    }
}

// Picks the picture for a tree_image constant; several of the camera pictures reuse Camera at
// different offsets and scales.
QPixmap TreeImage(int index)
{
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    Antialias(p);
    switch (index) {
    case tree_image::kGroup: Folder(p, QRectF(1.5, 2.5, 13, 11), false); break;
    case tree_image::kGroupSelected: Folder(p, QRectF(1.5, 2.5, 13, 11), true); break;
    case tree_image::kAllDevices: {  // three cameras on a network
        p.setPen(QPen(QColor(90, 110, 140), 1));
        p.drawLine(QPointF(2, 14.5), QPointF(14, 14.5));
        p.drawLine(QPointF(8, 14.5), QPointF(8, 11));
        Camera(p, QColor(190, 200, 215), 0, -1, 0.75);
        Camera(p, QColor(190, 200, 215), 7, 2.5, 0.75);
        Camera(p, QColor(170, 185, 205), 1, 5.5, 0.75);
        break;
    }
    case tree_image::kOnvif: {  // a blue badge with an "O"
        p.setPen(QPen(QColor(10, 70, 140), 1));
        p.setBrush(QColor(30, 120, 210));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
        break;
    }
    case tree_image::kDevice: Camera(p, QColor(205, 210, 220), 1, 2.5, 1.1); break;
    case tree_image::kBox: {  // a box camera on its bracket
        p.setPen(QPen(QColor(90, 90, 90), 1.2));
        p.drawLine(QPointF(5, 10), QPointF(5, 14.5));
        p.drawLine(QPointF(2, 14.5), QPointF(8, 14.5));
        Camera(p, QColor(225, 225, 230), 0.5, 1, 1.25);
        break;
    }
    case tree_image::kAIO: {  // a bullet camera with its sun shield
        p.setPen(QPen(QColor(110, 110, 110), 1));
        p.setBrush(QColor(240, 240, 240));
        p.drawRoundedRect(QRectF(1.5, 5.5, 11, 5), 2.5, 2.5);
        p.setBrush(QColor(200, 200, 205));
        p.drawRect(QRectF(1, 3.5, 13, 2));
        p.setBrush(QColor(30, 30, 40));
        p.drawEllipse(QRectF(11, 6, 4, 4));
        p.drawLine(QPointF(6, 10.5), QPointF(6, 14.5));
        break;
    }
    case tree_image::kDome: {  // a dome seen from the side
        p.setPen(QPen(QColor(110, 110, 110), 1));
        p.setBrush(QColor(235, 235, 240));
        p.drawRect(QRectF(1.5, 3.5, 13, 3));
        QRadialGradient glass(QPointF(7, 8), 7);
        glass.setColorAt(0, QColor(110, 120, 140));
        glass.setColorAt(1, QColor(30, 35, 45));
        p.setBrush(glass);
        // Qt counts angles counter-clockwise from three o'clock, so a chord starting at 180
        // degrees and spanning 180 is the lower half of the ellipse. Its flat side lies at y 6.5,
        // the bottom of the mounting plate, so the dome hangs below the plate.
        p.drawChord(QRectF(3, 0.5, 10, 12), 180 * 16, 180 * 16);
        p.setBrush(QColor(150, 200, 255));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(7, 8, 2, 2));
        break;
    }
    case tree_image::kServer: {  // a recorder: a rack box with lights
        p.setPen(QPen(QColor(40, 40, 50), 1));
        QLinearGradient body(0, 4, 0, 12);
        body.setColorAt(0, QColor(110, 115, 125));
        body.setColorAt(1, QColor(55, 58, 66));
        p.setBrush(body);
        p.drawRoundedRect(QRectF(0.5, 4.5, 15, 8), 1, 1);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(80, 230, 90));
        p.drawEllipse(QRectF(2.5, 7, 2, 2));
        p.setBrush(QColor(255, 180, 40));
        p.drawEllipse(QRectF(5.5, 7, 2, 2));
        p.setBrush(QColor(30, 30, 35));
        p.drawRect(QRectF(9, 7, 5, 2.5));
        break;
    }
    default: break;
    }
    return pixmap;
}

QPixmap Watermark()
{
    QPixmap pixmap = Blank(kWatermarkWidth, kWatermarkHeight);
    QPainter p(&pixmap);
    Antialias(p);
    // The folder fills the picture; the wrench lies across its front.
    p.save();
    // The folder is drawn on the 16-unit grid and stretched by kWatermarkWidth/16 and
    // kWatermarkHeight/16; restore then returns to plain pixels for the wrench.
    p.scale(kWatermarkWidth / 16.0, kWatermarkHeight / 16.0);
    Folder(p, QRectF(0.8, 1.2, 14.4, 13.6), false);
    p.restore();

    p.save();
    // The wrench is placed in plain pixels at (64, 66) and turned 40 degrees counter-clockwise, so
    // its size does not follow the watermark's size.
    p.translate(64, 66);
    p.rotate(-40);
    QLinearGradient steel(0, -9, 0, 9);
    steel.setColorAt(0, QColor(225, 228, 235));
    steel.setColorAt(0.5, QColor(160, 166, 178));
    steel.setColorAt(1, QColor(105, 110, 122));
    p.setPen(QPen(QColor(70, 74, 84), 2));
    p.setBrush(steel);
    QPainterPath wrench;
    wrench.addRoundedRect(QRectF(-36, -6, 60, 12), 5, 5);
    wrench.addEllipse(QPointF(30, 0), 16, 16);
    // simplified merges the handle and the head into one outline, so no seam is stroked where they
    // overlap. Subtracting the 20-by-14 rectangle from x 30 to 50 then cuts the open jaw into the
    // right side of the head.
    wrench = wrench.simplified();
    QPainterPath jaw;
    jaw.addRect(QRectF(30, -7, 20, 14));
    wrench = wrench.subtracted(jaw);
    p.drawPath(wrench);
    p.setBrush(QColor(70, 74, 84));
    p.drawEllipse(QPointF(-28, 0), 3, 3);
    p.restore();
    return pixmap;
}

// Only the three discovery commands have icons; any other id returns a null QIcon without building
// anything from the pixmap.
QIcon ToolbarIcon(int commandId)
{
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    Antialias(p);
    switch (commandId) {
    case cmd::kStartDiscovery: {  // a magnifier over a green play mark
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 170, 60));
        p.drawPolygon(QPolygonF({QPointF(1.5, 1.5), QPointF(9.5, 6), QPointF(1.5, 10.5)}));
        p.setPen(QPen(QColor(50, 60, 80), 1.6));
        p.setBrush(QColor(200, 230, 255, 200));
        p.drawEllipse(QRectF(6.5, 6.5, 6, 6));
        p.drawLine(QPointF(11.5, 11.5), QPointF(14.5, 14.5));
        break;
    }
    case cmd::kStopDiscovery: {
        p.setPen(QPen(QColor(140, 20, 20), 1));
        QLinearGradient fill(0, 2, 0, 14);
        fill.setColorAt(0, QColor(250, 110, 100));
        fill.setColorAt(1, QColor(200, 30, 30));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        break;
    }
    case cmd::kRefresh: {  // two chasing arrows
        QPen pen(QColor(30, 110, 200), 2);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Two 150-degree arcs, starting at 30 and at 210 degrees, leave 30-degree gaps at the
        // upper right and the lower left. The two triangles sit in those gaps as arrowheads.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 150 * 16);
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 210 * 16, 150 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 110, 200));
        p.drawPolygon(QPolygonF({QPointF(13.5, 3), QPointF(14.5, 8.5), QPointF(9.5, 6.5)}));
        p.drawPolygon(QPolygonF({QPointF(2.5, 13), QPointF(1.5, 7.5), QPointF(6.5, 9.5)}));
        break;
    }
    default: return {};
    }
    // Painting is ended before the pixmap is handed to QIcon.
    p.end();
    return QIcon(pixmap);
}

QIcon ApplicationIcon()
{
    QIcon icon;
    // Each size is drawn afresh on the 16-unit grid scaled by size/16 (3 for 48) rather than
    // scaling one bitmap, and all three pixmaps go into the one icon.
    for (int size : {16, 32, 48}) {
        QPixmap pixmap = Blank(size, size);
        QPainter p(&pixmap);
        Antialias(p);
        p.scale(size / 16.0, size / 16.0);
        QRadialGradient ring(QPointF(6, 6), 10);
        ring.setColorAt(0, QColor(90, 150, 230));
        ring.setColorAt(1, QColor(20, 60, 140));
        p.setPen(QPen(QColor(15, 40, 90), 0.8));
        p.setBrush(ring);
        p.drawEllipse(QRectF(0.8, 0.8, 14.4, 14.4));
        p.setBrush(QColor(20, 22, 30));
        p.drawEllipse(QRectF(4, 4, 8, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 190, 255));
        p.drawEllipse(QRectF(5.6, 5.2, 2.6, 2.4));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace orvane::artwork
