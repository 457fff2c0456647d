// Arrows are filled triangles (green up, red down) or a grey bar; the verdict set is outlined so the
// two sets differ side by side. The chart button is a small candle chart on a framed ground. Marks
// are triangles like the chart's: buys point up, sells down; the preferred set is filled, the other
// outlined; the primary marks are larger and carry a bar under (buy) or over (sell) the triangle.

#include "render/deskpictures.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPolygonF>

namespace kalviren::render {

namespace {

const QColor kUp(0, 150, 0);
const QColor kDown(210, 0, 0);
const QColor kLevel(110, 110, 110);
const QColor kSecondaryBuy(0, 170, 0);
const QColor kSecondarySell(230, 110, 0);
const QColor kPrimaryBuy(0, 0, 230);
const QColor kPrimarySell(220, 0, 0);

QPolygonF triangle(double s, bool up, double inset) {
    const double l = inset, r = s - inset, top = inset + 1, bottom = s - inset - 1;
    QPolygonF t;
    if (up)
        t << QPointF(s / 2, top) << QPointF(r, bottom) << QPointF(l, bottom);
    else
        t << QPointF(s / 2, bottom) << QPointF(l, top) << QPointF(r, top);
    return t;
}

void drawTriangle(QPainter& p, double s, bool up, double inset, const QColor& colour, bool filled) {
    p.setPen(QPen(colour.darker(130), s / 12.0 + 0.5));
    p.setBrush(filled ? QBrush(colour) : QBrush(Qt::white));
    p.drawPolygon(triangle(s, up, inset));
}

void drawLevel(QPainter& p, double s, bool outlined) {
    p.setPen(outlined ? QPen(kLevel.darker(130), s / 12.0 + 0.5) : Qt::NoPen);
    p.setBrush(outlined ? QBrush(Qt::white) : QBrush(kLevel));
    p.drawRect(QRectF(s * 0.2, s * 0.4, s * 0.6, s * 0.2));
}

void drawChart(QPainter& p, double s) {
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(QColor(255, 255, 230));
    p.drawRect(QRectF(0.5, 0.5, s - 1, s - 1));
    // Three candles climbing to the right: x, wick top, body top, body bottom, wick bottom (fractions).
    const double candles[3][5] = {{0.27, 0.45, 0.55, 0.75, 0.85}, {0.50, 0.30, 0.40, 0.60, 0.70}, {0.73, 0.15, 0.22, 0.45, 0.55}};
    const double w = s / 6.0;
    for (const auto& c : candles) {
        const double x = s * c[0];
        p.setPen(QPen(QColor(0, 0, 128), 1));
        p.drawLine(QPointF(x, s * c[1]), QPointF(x, s * c[4]));
        p.setBrush(c[0] > 0.6 ? kDown : kUp);
        p.drawRect(QRectF(x - w / 2, s * c[2], w, s * (c[3] - c[2])));
    }
}

void drawPrimary(QPainter& p, double s, bool buy) {
    const QColor colour = buy ? kPrimaryBuy : kPrimarySell;
    drawTriangle(p, s, buy, s * 0.12, colour, true);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const double y = buy ? s * 0.86 : s * 0.02;
    p.drawRect(QRectF(s * 0.15, y, s * 0.7, s * 0.12));
}

QImage draw(DeskPicture kind, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    switch (kind) {
    case DeskPicture::ValueUp: drawTriangle(p, s, true, s * 0.15, kUp, true); break;
    case DeskPicture::ValueDown: drawTriangle(p, s, false, s * 0.15, kDown, true); break;
    case DeskPicture::ValueLevel: drawLevel(p, s, false); break;
    case DeskPicture::VerdictUp: drawTriangle(p, s, true, s * 0.2, kUp, false); break;
    case DeskPicture::VerdictDown: drawTriangle(p, s, false, s * 0.2, kDown, false); break;
    case DeskPicture::VerdictLevel: drawLevel(p, s, true); break;
    case DeskPicture::Chart: drawChart(p, s); break;
    case DeskPicture::SecondaryBuyPreferred: drawTriangle(p, s, true, s * 0.2, kSecondaryBuy, true); break;
    case DeskPicture::SecondarySellPreferred: drawTriangle(p, s, false, s * 0.2, kSecondarySell, true); break;
    case DeskPicture::SecondaryBuy: drawTriangle(p, s, true, s * 0.2, kSecondaryBuy, false); break;
    case DeskPicture::SecondarySell: drawTriangle(p, s, false, s * 0.2, kSecondarySell, false); break;
    case DeskPicture::PrimaryBuy: drawPrimary(p, s, true); break;
    case DeskPicture::PrimarySell: drawPrimary(p, s, false); break;
    }
    return image;
}

}  // namespace

QImage deskPicture(DeskPicture kind, int size) {
    static QMutex mutex;
    static QHash<int, QImage> kept;
    const int key = static_cast<int>(kind) * 1024 + size;
    QMutexLocker lock(&mutex);
    auto it = kept.find(key);
    if (it == kept.end()) it = kept.insert(key, draw(kind, size));
    return *it;
}

DeskPicture trendPicture(double change, bool verdict) {
    if (change > 0) return verdict ? DeskPicture::VerdictUp : DeskPicture::ValueUp;
    if (change < 0) return verdict ? DeskPicture::VerdictDown : DeskPicture::ValueDown;
    return verdict ? DeskPicture::VerdictLevel : DeskPicture::ValueLevel;
}

}  // namespace kalviren::render
