/*
 * Builds the about window: a bold title at 1.8 times the font size taken from app::appTitle(), the
 * version from the KALVIREN_VERSION_* build macros and a wrapped description. Below them sit two
 * buttons. OK accepts the dialog, and System Info shows systemInformation() through the given
 * Prompter. The Prompter must outlive the dialog, because the button's lambda keeps a reference to
 * it.
 */
#include "app/aboutdialog.h"

#include "app/appstate.h"
#include "app/programdir.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include <sqlite3.h>

namespace kalviren::gui {

AboutDialog::AboutDialog(Prompter& prompter, QWidget* parent) : QDialog(parent) {
    setObjectName("frmAbout");
    setWindowTitle("Informazioni su Kalviren ...");
    // Removes the context-help button from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(app::appTitle(), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Versione %1.%2.%3")
                                     .arg(KALVIREN_VERSION_MAJOR)
                                     .arg(KALVIREN_VERSION_MINOR)
                                     .arg(KALVIREN_VERSION_PATCH),
                                 this));
    auto* description = new QLabel("Sistema per l'Analisi Tecnica e la Gestione Avanzata dei Portafogli di Titoli e "
                                   "Fondi Comuni di Investimento",
                                   this);
    description->setWordWrap(true);
    layout->addWidget(description);
    layout->addSpacing(12);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton("&OK", this);
    m_ok->setToolTip("Chiudi la finestra e torna al Programma");
    m_ok->setDefault(true);
    m_systemInfo = new QPushButton("&System Info...", this);
    m_systemInfo->setToolTip("Apri la Finestra delle Informazioni di Sistema");
    buttons->addWidget(m_ok);
    buttons->addWidget(m_systemInfo);
    layout->addLayout(buttons);
    setMinimumWidth(440);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_systemInfo, &QPushButton::clicked, this, [this, &prompter] {
        prompter.message(this, Prompter::Icon::Information, "Informazioni di Sistema", systemInformation());
    });
}

// Assembled anew on each call, one fact per line: QSysInfo's system, kernel and CPU data, the
// running Qt and SQLite library versions, and app::defaultProgramDir().
QString AboutDialog::systemInformation() {
    return QStringLiteral("Sistema operativo: %1\nKernel: %2 %3\nArchitettura: %4\nQt: %5\nSQLite: %6\n"
                          "Cartella del programma: %7")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
             QSysInfo::currentCpuArchitecture(), QString::fromLatin1(qVersion()),
             QString::fromLatin1(sqlite3_libversion()), app::defaultProgramDir());
}

}  // namespace kalviren::gui
