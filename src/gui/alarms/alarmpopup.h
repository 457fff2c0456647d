#pragma once
// "Allarmi e Segnalazioni ...": the small window that announces one fired alarm. Each alarm opens a
// window of its own (several stay open together), top-level and centred on the screen, with the
// icon of its kind, the sentence in dark red on white as plain text, and "&Grafico", "&Chiudi" and
// "&Chiudi Tutti". PopupNotifier is the AlarmNotifier the tests are given: it opens one per notice.

#include "alarms/alarmnotifier.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QIcon;
class QLabel;
class QPushButton;

namespace kalviren::gui {

class AlarmPopup : public QWidget {
    Q_OBJECT
public:
    // `openChart` opens the analysis chart on a security ("&Grafico").
    AlarmPopup(const alarms::AlarmNotice& notice, std::function<void(std::int32_t)> openChart);

    std::int32_t security() const { return m_security; }
    alarms::AlarmKind kind() const { return m_kind; }
    QLabel* textLabel() const { return m_text; }
    QPushButton* chartButton() const { return m_chart; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* closeAllButton() const { return m_closeAll; }

    // The 32×32 picture of each kind: shield for the stop loss, flag for the take profit, a line
    // broken downwards or upwards, the system's sell and buy arrows.
    static QIcon kindIcon(alarms::AlarmKind kind);
    // Every popup open now.
    static std::vector<AlarmPopup*> openPopups();
    // "&Chiudi Tutti": closes every open alarm window.
    static void closeAll();

private:
    std::int32_t m_security = 0;
    alarms::AlarmKind m_kind;
    QLabel* m_text = nullptr;
    QPushButton* m_chart = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_closeAll = nullptr;
};

class PopupNotifier : public QObject, public alarms::AlarmNotifier {
    Q_OBJECT
public:
    // `soundFile` is played once for each popup ("ding.wav" of the program folder); a file that is
    // missing or cannot be played, or a machine without sound, leaves the popups silent.
    PopupNotifier(std::function<void(std::int32_t)> openChart, QString soundFile, QObject* parent = nullptr);
    void notify(const alarms::AlarmNotice& notice) override;

    // How many times the sound was started (a file was there to play).
    int soundsPlayed() const { return m_played; }

private:
    std::function<void(std::int32_t)> m_openChart;
    QString m_soundFile;
    QObject* m_sound = nullptr;  // the sound effect, made at the first popup that has a file to play
    int m_played = 0;
};

}  // namespace kalviren::gui
