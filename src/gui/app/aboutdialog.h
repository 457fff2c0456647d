#pragma once
// "Informazioni su Kalviren ...": title, version, description, and the system information.

#include "widgets/prompter.h"

#include <QDialog>

class QPushButton;

namespace kalviren::gui {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(Prompter& prompter, QWidget* parent = nullptr);

    QPushButton* okButton() const { return m_ok; }
    QPushButton* systemInfoButton() const { return m_systemInfo; }

    // The facts shown by "&System Info...": system, libraries and folders in use.
    static QString systemInformation();

private:
    QPushButton* m_ok;
    QPushButton* m_systemInfo;
};

}  // namespace kalviren::gui
