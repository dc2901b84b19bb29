#include "MorveltApp/Ui/Updates/UpdateDialog.h"

#include <QPushButton>
#include <QUrl>

#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/About/AboutWindow.h"
#include "MorveltApp/Ui/Common/AppIcons.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {

UpdateDialog::~UpdateDialog() { delete box_.data(); }

void UpdateDialog::showUpdateOutcome(const app::UpdateOutcome& outcome) {
  delete box_.data();
  auto* box = new QMessageBox();
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(QString::fromStdString(l10n::localized(app::textDomain, "Software Update")));
  box->setWindowIcon(AppIcons::applicationIcon());
  box->setIcon(outcome.kind == app::UpdateOutcome::Case::failed ? QMessageBox::Warning : QMessageBox::Information);
  box->setText(QString::fromStdString(outcome.message()));
  box->setStandardButtons(QMessageBox::Close);
  if (outcome.kind == app::UpdateOutcome::Case::available) {
    const QUrl page(QString::fromStdString(outcome.page), QUrl::StrictMode);
    auto* open = box->addButton(QString::fromStdString(l10n::localized(app::textDomain, "Open the Release Page")),
                                QMessageBox::AcceptRole);
    box->setInformativeText(page.toDisplayString());
    QObject::connect(open, &QPushButton::clicked, open, [page] { AboutWindow::openInBrowser(page); });
  }
  box->setModal(false);
  box_ = box;
  box->show();
  box->raise();
  box->activateWindow();
}

}  // namespace morvelt::ui
