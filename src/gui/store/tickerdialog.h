#pragma once
// "Selezione del Titolo per l'assegnazione del Ticker ...": the lists of Yahoo codes of the program
// folder ("TickerYT.cfg" for securities, "TickerYF.cfg" for funds), a search on the names, and the
// chosen code handed to whoever opened it (the archive window's Ticker 3). Owned by its opener,
// kept and hidden between uses.

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kalviren::gui {

class TickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TickerDialog(const QString& programDir, QWidget* parent = nullptr);

    // Selects the first option and loads its list; call before each showing.
    void prepare();

    QRadioButton* securitiesOption() const { return m_securities; }
    QRadioButton* fundsOption() const { return m_funds; }
    QListWidget* list() const { return m_list; }
    QLineEdit* searchEntry() const { return m_search; }
    QPushButton* findButton() const { return m_find; }
    QPushButton* findNextButton() const { return m_findNext; }
    QPushButton* selectButton() const { return m_select; }
    QPushButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    // The code of the chosen line: the line from its 26th character on, trimmed.
    void tickerChosen(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadList(const QString& fileName);
    void onFind();
    void onFindNext();
    void choose();

    QString m_programDir;
    QStringList m_lines;
    int m_found = 0;  // the line the last search stopped on

    QRadioButton* m_securities;
    QRadioButton* m_funds;
    QListWidget* m_list;
    QLineEdit* m_search;
    QPushButton* m_find;
    QPushButton* m_findNext;
    QPushButton* m_select;
    QPushButton* m_cancel;
};

}  // namespace kalviren::gui
