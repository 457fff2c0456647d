/*
 * Draws the icons of the alarm kinds with QPainter and builds the popup window and its three
 * buttons. openPopups finds the open popups among the visible top-level widgets, which is what
 * "&Chiudi Tutti" walks. PopupNotifier opens one popup for each notice. It plays the sound through
 * one QSoundEffect, made the first time a file is there.
 */
#include "alarms/alarmpopup.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSoundEffect>
#include <QUrl>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

// Paints on a transparent, antialiased 32×32 pixmap, so only the drawn shape is visible on any
// background.
QPixmap drawnIcon(alarms::AlarmKind kind) {
    using K = alarms::AlarmKind;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A block arrow: the head spans x 3–29 and the shaft x 11–21. Up has its tip at (16,3) and the
    // shaft ending at y 29. Down is the mirror, with its tip at (16,29). The outline is the fill
    // colour darkened.
    const auto arrow = [&p](bool up, const QColor& colour) {
        QPainterPath path;
        if (up) {
            path.moveTo(16, 3);
            path.lineTo(29, 17);
            path.lineTo(21, 17);
            path.lineTo(21, 29);
            path.lineTo(11, 29);
            path.lineTo(11, 17);
            path.lineTo(3, 17);
        } else {
            path.moveTo(16, 29);
            path.lineTo(29, 15);
            path.lineTo(21, 15);
            path.lineTo(21, 3);
            path.lineTo(11, 3);
            path.lineTo(11, 15);
            path.lineTo(3, 15);
        }
        path.closeSubpath();
        p.setPen(QPen(colour.darker(150), 1.5));
        p.setBrush(colour);
        p.drawPath(path);
    };
    // There is no default case, so a kind not listed here leaves the pixmap fully transparent.
    switch (kind) {
    case K::StopLoss: {
        // The shield's top edge runs from (16,2) to (28,7), then two curves meet at the point
        // (16,30). A white bar across its middle marks the stop.
        QPainterPath shield;
        shield.moveTo(16, 2);
        shield.lineTo(28, 7);
        shield.cubicTo(28, 19, 22, 26, 16, 30);
        shield.cubicTo(10, 26, 4, 19, 4, 7);
        shield.closeSubpath();
        p.setPen(QPen(QColor(120, 0, 0), 1.5));
        p.setBrush(QColor(220, 40, 40));
        p.drawPath(shield);
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(QPointF(11, 16), QPointF(21, 16));
        break;
    }
    case K::TakeProfit:
        // A dark pole at x 8, with a green rectangle hanging from near its top as the flag.
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.drawLine(QPointF(8, 3), QPointF(8, 30));
        p.setPen(QPen(QColor(0, 110, 0), 1.5));
        p.setBrush(QColor(40, 180, 60));
        p.drawRect(QRectF(9, 4, 18, 12));
        break;
    case K::TrendlineDown:
    case K::TrendlineUp: {
        // A dark line rising (up) or falling (down), crossed by a round-capped stroke: green and
        // upward for the up break, orange and downward for the down break.
        const bool up = kind == K::TrendlineUp;
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.drawLine(QPointF(2, up ? 26 : 6), QPointF(30, up ? 14 : 26));
        p.setPen(QPen(up ? QColor(0, 150, 0) : QColor(230, 120, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, up ? 28 : 4), QPointF(22, up ? 6 : 30));
        break;
    }
    case K::SystemSell: arrow(false, QColor(230, 60, 40)); break;
    case K::SystemBuy: arrow(true, QColor(40, 90, 220)); break;
    }
    return pixmap;
}

}  // namespace

QIcon AlarmPopup::kindIcon(alarms::AlarmKind kind) { return QIcon(drawnIcon(kind)); }

// The popup has no parent, so it is its own top-level window, with only a title, a close button
// and a fixed-size hint.
AlarmPopup::AlarmPopup(const alarms::AlarmNotice& notice, std::function<void(std::int32_t)> openChart)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_security(notice.securityRN), m_kind(notice.kind) {
    setObjectName("popupAllarme");
    // Closing deletes the popup, so a closed alarm no longer counts among the open popups.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(notice.caption);
    setWindowIcon(kindIcon(notice.kind));

    auto* icon = new QLabel(this);
    icon->setPixmap(drawnIcon(notice.kind));
    icon->setAlignment(Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);  // a security's name is never read as markup
    m_text->setText(notice.text);
    m_text->setWordWrap(true);
    m_text->setFrameShape(QFrame::Box);
    m_text->setMargin(8);
    m_text->setMinimumWidth(340);
    m_text->setAutoFillBackground(true);
    // The white background shows only because auto-fill was turned on just above.
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
    m_text->setPalette(palette);

    m_chart = new QPushButton(QStringLiteral("&Grafico"), this);
    m_chart->setToolTip(QStringLiteral("Apri il grafico"));
    m_close = new QPushButton(QStringLiteral("&Chiudi"), this);
    m_close->setToolTip(QStringLiteral("Chiudi la finestra di Allarme"));
    m_closeAll = new QPushButton(QStringLiteral("&Chiudi Tutti"), this);
    // "&Chiudi Tutti" is the default button, so Enter closes every alarm window, not just this
    // one.
    m_closeAll->setDefault(true);
    m_closeAll->setAutoDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_chart);
    buttons->addWidget(m_close);
    buttons->addWidget(m_closeAll);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // The callback is moved into the click handler. A security of 0 or an empty callback just
    // closes the window.
    connect(m_chart, &QPushButton::clicked, this, [this, openChart = std::move(openChart)] {
        if (m_security != 0 && openChart) openChart(m_security);
        close();
    });
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_closeAll, &QPushButton::clicked, this, [] { closeAll(); });

    // The size is fixed to the laid-out content, and the window is centred on the primary screen's
    // free area. With no screen it keeps its default position.
    adjustSize();
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

std::vector<AlarmPopup*> AlarmPopup::openPopups() {
    std::vector<AlarmPopup*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* popup = qobject_cast<AlarmPopup*>(w); popup && popup->isVisible()) out.push_back(popup);
    }
    return out;
}

void AlarmPopup::closeAll() {
    // Guarded pointers are collected first, so a popup that is destroyed while the others close is
    // skipped, not touched.
    std::vector<QPointer<AlarmPopup>> open;
    for (AlarmPopup* p : openPopups()) open.emplace_back(p);
    for (const QPointer<AlarmPopup>& p : open)
        if (p) p->close();
}

PopupNotifier::PopupNotifier(std::function<void(std::int32_t)> openChart, QString soundFile, QObject* parent)
    : QObject(parent), m_openChart(std::move(openChart)), m_soundFile(std::move(soundFile)) {}

void PopupNotifier::notify(const alarms::AlarmNotice& notice) {
    // The popup opens even when there is no sound to play.
    auto* popup = new AlarmPopup(notice, m_openChart);
    popup->show();
    if (m_soundFile.isEmpty() || !QFileInfo(m_soundFile).isFile()) return;
    // The effect is built once, from the path given at construction, and then reused for every
    // later popup.
    auto* effect = qobject_cast<QSoundEffect*>(m_sound);
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setSource(QUrl::fromLocalFile(m_soundFile));
        m_sound = effect;
    }
    effect->play();  // no device, or a file it cannot read: nothing is heard and nothing is said
    // Counts the starts of playback; whether anything was heard is not known here.
    ++m_played;
}

}  // namespace kalviren::gui
